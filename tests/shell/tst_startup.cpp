// Start-up: the German translation as the build stages it, the locale's
// fallback to the language alone, and the real program starting in a working
// folder with and without translations, and refusing a folder in which
// another Miralto is at work.
#include "controller.h"
#include "mainwindow.h"
#include "translations.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLockFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

const QString stagedTranslations = QStringLiteral(MIRALTO_RUN_DIR "/translations");

struct Message
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    bool finished = true;
};

// Every message of a Qt Linguist file.
QList<Message> readMessages(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = Message {context, QString(), QString(), QString(), true};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            message.translation = xml.readElementText();
            messages << message;
        }
    }
    return messages;
}

// Starts the staged program in folder as the technician starts it, on the
// offscreen platform, its output and errors merged.
// With a launcher (setpriv and its options), the program runs through it.
bool startProgram(QProcess &program, const QString &folder,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                  QStringList launcher = QStringList())
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.setProcessChannelMode(QProcess::MergedChannels);
    launcher << QStringLiteral(MIRALTO_PROGRAM);
    program.start(launcher.takeFirst(), launcher);
    return program.waitForStarted(10000);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localeFallsBackToLanguage();
    void windowSpeaksGerman();
    void withoutTranslationWindowSpeaksEnglish();
    void qtTextsSpeakGerman();
    void everyTextTranslated();
    void programStarts_data();
    void programStarts();
    void folderInUse();
    void leftLockInUnwritableFolder();

private:
    QTemporaryDir workingFolder;
};

void TestStartup::initTestCase()
{
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(licences);
    QVERIFY(workingFolder.isValid());
    QVERIFY(QDir::setCurrent(workingFolder.path()));
}

// The build stages de.qm only; the locale de_DE must find it.
void TestStartup::localeFallsBackToLanguage()
{
    QVERIFY(!QFile::exists(stagedTranslations + QStringLiteral("/de_DE.qm")));
    QTranslator translator;
    QVERIFY(translator.load(QLocale(QStringLiteral("de_DE")).name(), stagedTranslations));
    QCOMPARE(translator.filePath(), stagedTranslations + QStringLiteral("/de.qm"));
    QCOMPARE(translator.language(), QStringLiteral("de"));

    QTranslator other;
    QVERIFY(!other.load(QLocale(QStringLiteral("fr_FR")).name(), stagedTranslations));
}

void TestStartup::windowSpeaksGerman()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("de_DE"), stagedTranslations));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    Controller controller;
    MainWindow window(&controller);

    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("label_NetInterfaceSelector"))->text(),
             QStringLiteral("Bitte eine Netzwerkschnittstelle auswählen"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("pushButton_Scan"))->text(), QStringLiteral("SUCHEN"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("pushButton_Exit"))->text(), QStringLiteral("BEENDEN"));
    QCOMPARE(window.findChild<QMenu *>(QStringLiteral("menuFile"))->title(), QStringLiteral("&Datei"));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("actionLoadSensor"))->text(), QStringLiteral("&Gerät laden"));
    // The lower modules' messages and the message prefixes, too.
    QCOMPARE(QCoreApplication::translate("Scan", "Please select one interface"),
             QStringLiteral("Bitte eine Schnittstelle auswählen"));
    QCOMPARE(QCoreApplication::translate("MainWindow", "ERROR: ", "Text on ERROR pop ups"), QStringLiteral("FEHLER: "));
    QCoreApplication::removeTranslator(&translator);
}

void TestStartup::withoutTranslationWindowSpeaksEnglish()
{
    // What the program installs when the working folder has no translations.
    QTranslator translator;
    QVERIFY(!translator.load(QStringLiteral("de_DE"), QDir::currentPath() + QStringLiteral("/translations")));
    QCoreApplication::installTranslator(&translator);
    Controller controller;
    MainWindow window(&controller);

    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("label_NetInterfaceSelector"))->text(),
             QStringLiteral("Please select a network interface"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("pushButton_Scan"))->text(), QStringLiteral("SCAN"));
    QCoreApplication::removeTranslator(&translator);
}

// Qt's own texts (message box buttons, the option parser's words) speak the
// technician's language too: here from Qt's folder, as the working folder has
// no translations.
void TestStartup::qtTextsSpeakGerman()
{
    installTranslations(qApp, QLocale(QStringLiteral("de_DE")));
    const QList<QTranslator *> installed = qApp->findChildren<QTranslator *>();
    const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    const QString unknownOption = QCoreApplication::translate("QCommandLineParser", "Unknown option '%1'.");
    qDeleteAll(installed);
    QCOMPARE(yes, QStringLiteral("&Ja"));
    QCOMPARE(unknownOption, QStringLiteral("Unbekannte Option '%1'."));
}

// Every message in de.ts is translated, keeps its key, and the staged de.qm holds it.
void TestStartup::everyTextTranslated()
{
    const QList<Message> messages = readMessages(QStringLiteral(MIRALTO_SOURCE_DIR "/translations/de.ts"));
    QVERIFY(messages.size() > 50);
    static const QRegularExpression mnemonic(QStringLiteral("(^|[^&])&\\w"));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("de"), stagedTranslations));
    for (const Message &message : messages) {
        const QString where = message.context + QStringLiteral(": ") + message.source;
        QVERIFY2(message.finished, qPrintable(where));
        QVERIFY2(!message.translation.isEmpty(), qPrintable(where));
        // A menu's or button's key (an "&" before a letter) is kept in German.
        QVERIFY2(message.source.contains(mnemonic) == message.translation.contains(mnemonic), qPrintable(where));
        const QByteArray comment = message.comment.toUtf8();
        QCOMPARE(translator.translate(message.context.toUtf8().constData(), message.source.toUtf8().constData(),
                                      comment.isEmpty() ? nullptr : comment.constData()),
                 message.translation);
    }
}

void TestStartup::programStarts_data()
{
    QTest::addColumn<bool>("withTranslations");
    QTest::newRow("no translations folder") << false;
    QTest::newRow("German translation") << true;
}

// The program itself, started as the technician starts it, runs its start-up
// through to the Controller's thread; it is then ended by its process id.
void TestStartup::programStarts()
{
    QFETCH(bool, withTranslations);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (withTranslations) {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("translations")));
        QVERIFY(QFile::copy(stagedTranslations + QStringLiteral("/de.qm"),
                            folder.filePath(QStringLiteral("translations/de.qm"))));
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    QVERIFY(startProgram(program, folder.path(), environment));

    QByteArray output;
    // Without the capture program in the folder, the one beside the program runs.
    const QByteArray reported = "[WINDUMP] Set path : \"" MIRALTO_RUN_DIR "\"";
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains(reported), 20000);
    QVERIFY(output.contains("[CONTROLLER] Thread started !"));
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
}

// While this test holds the folder's lock as a Miralto at work would, the
// program refuses to start (its box waits for the technician) and leaves that
// Miralto's restore.txt alone.
void TestStartup::folderInUse()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QLockFile held(folder.filePath(QStringLiteral("miralto.lock")));
    QVERIFY(held.tryLock(0));
    const QByteArray script = "pushd interface ip \r\ndelete address name=\"lo\" addr=192.168.1.17\r\npopd \r\n";
    QFile restore(folder.filePath(QStringLiteral("restore.txt")));
    QVERIFY(restore.open(QIODevice::WriteOnly));
    QCOMPARE(restore.write(script), script.size());
    restore.close();

    QProcess program;
    QVERIFY(startProgram(program, folder.path()));

    QByteArray output;
    const QByteArray refused =
            "[CONTROLLER] Working folder in use by process " + QByteArray::number(QCoreApplication::applicationPid());
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains(refused), 20000);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(restore.open(QIODevice::ReadOnly));
    QCOMPARE(restore.readAll(), script);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
}

// A Miralto that died left its lock in a folder that another user may read but
// not write: that user cannot remove it, and is told that the folder cannot be
// written, not that a Miralto is at work there.
void TestStartup::leftLockInUnwritableFolder()
{
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFileInfo(setpriv).isExecutable())
        QSKIP("setpriv (util-linux) is needed to run as another user");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::setPermissions(folder.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther));
    QProcess died;
    QVERIFY(startProgram(died, folder.path()));
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += died.readAll()).contains("[CONTROLLER] Thread started !"), 20000);
    died.kill();
    QVERIFY(died.waitForFinished(10000));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("miralto.lock"))));

    QProcess other;
    QVERIFY(startProgram(other, folder.path(), QProcessEnvironment::systemEnvironment(),
                         {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--")}));
    output.clear();
    const QByteArray told = "[CONTROLLER] Working folder cannot be written";
    QTRY_VERIFY_WITH_TIMEOUT((output += other.readAll()).contains(told) || other.state() != QProcess::Running, 20000);
    if (output.startsWith("setpriv:"))
        QSKIP(qPrintable(QStringLiteral("no other user to run as here: ") + QString::fromLocal8Bit(output)));
    QVERIFY2(output.contains(told), output.constData());
    QVERIFY2(!output.contains("in use"), output.constData());
    QCOMPARE(other.state(), QProcess::Running);
    other.kill();
    QVERIFY(other.waitForFinished(10000));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
