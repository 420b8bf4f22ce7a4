#ifndef MESSAGES_H
#define MESSAGES_H

#include <QCoreApplication>
#include <QObject>

// The message convention: every module that reports to the technician has the
// signal sigMessageToUpperLayer(int level, QString text), connected to its
// owner's slot messageFromLowerLayer(int, QString), up to the main window,
// which shows each message in a box. The level travels as an int.
// Kept on purpose: see docs/architecture.md.
enum MessageLevel : int { MessageError = 0, MessageWarning = 1, MessageInfo = 2 };

// The words that start a message of this level, in the window's box and on the
// command line alike.
inline QString messagePrefix(int level)
{
    switch (level) {
    case MessageError:
        return QCoreApplication::translate("MainWindow", "ERROR: ", "Text on ERROR pop ups");
    case MessageWarning:
        return QCoreApplication::translate("MainWindow", "WARNING: ", "Text on WARNING pop ups");
    default:
        return QCoreApplication::translate("MainWindow", "INFO: ", "Text on INFO pop ups");
    }
}

// Connects a module's messages to its owner; nothing when it has none.
inline void forwardMessagesTo(QObject *module, QObject *owner)
{
    if (owner)
        QObject::connect(module, SIGNAL(sigMessageToUpperLayer(int, QString)), owner,
                         SLOT(messageFromLowerLayer(int, QString)));
}

#endif // MESSAGES_H
