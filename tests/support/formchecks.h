#ifndef FORMCHECKS_H
#define FORMCHECKS_H

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>

class QObject;

// What the form tests of the windows share.

// The warnings of connectSlotsByName while build runs: one for every
// on_<name>_<signal> slot of a form that it could not bind.
QStringList slotBindingWarnings(const std::function<void()> &build);

// The German translation in the folder, installed for the life of this object.
class ScopedGermanTranslation
{
public:
    explicit ScopedGermanTranslation(const QString &folder);
    ~ScopedGermanTranslation();
    ScopedGermanTranslation(const ScopedGermanTranslation &) = delete;
    ScopedGermanTranslation &operator=(const ScopedGermanTranslation &) = delete;

    bool isInstalled() const { return installed; }

private:
    QTranslator translator;
    bool installed = false;
};

// The text a form shows on an object: a menu's title, a window's title, a
// label's, button's or check box's text, a group box's title, an action's
// text, a line edit's placeholder.
QString shownText(const QObject *object);

// The texts that the named objects inside form show without a German
// translation in any of contexts (the form's, and the class's that sets
// texts of its own), each as "objectName: text". A rich text without words
// (a picture) has nothing to translate.
QStringList untranslatedTexts(const QObject *form, const QList<const char *> &contexts, const QTranslator &german);

#endif // FORMCHECKS_H
