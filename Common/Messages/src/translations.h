#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Installs the texts for the language of locale: Qt's own (message box
// buttons, the option parser's words; qt_de.qm as Windows packages and Debian
// ship it) from the folder "translations" in the working folder, else beside
// the program, else from Qt's own folder; then Miralto's (de_DE.qm, then
// de.qm) from the working folder, else beside the program. Whatever is
// missing stays English. The translators belong to application.
inline void installTranslations(QCoreApplication *application, const QLocale &locale = QLocale::system())
{
    const QStringList folders {QDir::currentPath() + QLatin1String("/translations"),
                               QCoreApplication::applicationDirPath() + QLatin1String("/translations"),
                               QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
    auto *qtTexts = new QTranslator(application);
    for (const QString &folder : folders) {
        if (qtTexts->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(qtTexts);
            break;
        }
    }
    auto *miraltoTexts = new QTranslator(application);
    for (const QString &folder : folders.mid(0, 2)) {
        if (miraltoTexts->load(locale.name(), folder)) {
            QCoreApplication::installTranslator(miraltoTexts);
            break;
        }
    }
}

#endif // TRANSLATIONS_H
