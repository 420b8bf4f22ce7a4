#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Installs the texts for the language of locale: Qt's own (message box
// buttons, the option parser's words; qt_de.qm as windeployqt and Debian
// ship it) from the folder "translations" in the working folder, else from
// Qt's own folder; then Miralto's from the working folder (de_DE.qm, then de.qm).
// Whatever is missing stays English. The translators belong to application.
inline void installTranslations(QCoreApplication *application, const QLocale &locale = QLocale::system())
{
    const QString folder = QDir::currentPath() + QLatin1String("/translations");
    auto *qtTexts = new QTranslator(application);
    if (qtTexts->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        qtTexts->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    auto *miraltoTexts = new QTranslator(application);
    if (miraltoTexts->load(locale.name(), folder))
        QCoreApplication::installTranslator(miraltoTexts);
}

#endif // TRANSLATIONS_H
