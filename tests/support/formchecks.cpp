/*
 * Helpers that check a form's slot bindings and its German texts. untranslatedTexts() asks
 * shownText() for what each object displays and looks that text up in the translator it is given.
 * It needs no installed translation, whereas ScopedGermanTranslation installs one for the whole
 * application.
 */
#include "formchecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>

namespace {

QStringList &collectedWarnings()
{
    // Static because the message handler is a plain function pointer and its lambda can capture
    // nothing.
    static QStringList warnings;
    return warnings;
}

} // namespace

QStringList slotBindingWarnings(const std::function<void()> &build)
{
    collectedWarnings().clear();
    // While build runs, messages that do not match are dropped, since the previous handler is not
    // called.
    const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtWarningMsg && message.contains(QLatin1String("connectSlotsByName")))
                    collectedWarnings() << message;
            });
    build();
    qInstallMessageHandler(previous);
    return collectedWarnings();
}

ScopedGermanTranslation::ScopedGermanTranslation(const QString &folder)
{
    // Stays false if loading or installing fails, and the destructor then removes nothing.
    installed = translator.load(QStringLiteral("de"), folder) && QCoreApplication::installTranslator(&translator);
}

ScopedGermanTranslation::~ScopedGermanTranslation()
{
    if (installed)
        QCoreApplication::removeTranslator(&translator);
}

QString shownText(const QObject *object)
{
    // A menu is a window of its own (a pop-up): its title is what it shows.
    if (const auto *menu = qobject_cast<const QMenu *>(object))
        return menu->title();
    // Comes before the label and button checks, so a widget that is itself a window yields its
    // title.
    if (const auto *widget = qobject_cast<const QWidget *>(object); widget && widget->isWindow())
        return widget->windowTitle();
    if (const auto *label = qobject_cast<const QLabel *>(object))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(object))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(object))
        return group->title();
    if (const auto *action = qobject_cast<const QAction *>(object))
        return action->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(object))
        return field->placeholderText();
    // An empty text makes untranslatedTexts() skip the object.
    return QString();
}

QStringList untranslatedTexts(const QObject *form, const QList<const char *> &contexts, const QTranslator &german)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QStringList untranslated;
    const QList<QObject *> objects = form->findChildren<QObject *>();
    for (const QObject *object : objects) {
        const QString text = shownText(object);
        // The shown text itself is the lookup key, so the form must still display its source
        // texts; one already in German would normally be reported.
        const QByteArray source = text.toUtf8();
        const bool translated = std::any_of(contexts.cbegin(), contexts.cend(), [&](const char *context) {
            return !german.translate(context, source.constData()).isEmpty();
        });
        // Works on a copy because remove() edits in place. "<b>Start</b>" leaves "Start" and is
        // checked, while "<img src='a.png'>" leaves nothing and is skipped.
        if (!object->objectName().isEmpty() && !QString(text).remove(markup).trimmed().isEmpty() && !translated)
            untranslated << object->objectName() + QStringLiteral(": ") + text;
    }
    return untranslated;
}
