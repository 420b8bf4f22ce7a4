#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

// Installs the first translator that load() fills from one of the folders;
// it then belongs to application.
template<typename Load>
inline void installFirstLoaded(QCoreApplication *application, const QStringList &folders, Load load)
{
    for (const QString &folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        if (load(translator.get(), folder)) {
            QCoreApplication::installTranslator(translator.get());
            translator.release()->setParent(application);
            return;
        }
    }
}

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
    installFirstLoaded(application, folders, [&locale](QTranslator *qtTexts, const QString &folder) {
        return qtTexts->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder);
    });
    installFirstLoaded(application, folders.mid(0, 2), [&locale](QTranslator *miraltoTexts, const QString &folder) {
        return miraltoTexts->load(locale.name(), folder);
    });
}

#endif // TRANSLATIONS_H
