#ifndef MESSAGERECEIVER_H
#define MESSAGERECEIVER_H

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

// Stands in for the owner of a module that reports to the user: it has the slot
// messageFromLowerLayer(int, QString) that modules connect to by name, and keeps
// every (level, text) it receives. A widget, so that widget modules can take it as
// their parent too.
class MessageReceiver : public QWidget
{
    Q_OBJECT

public:
    using Message = QPair<int, QString>;

    QList<Message> messages;

public slots:
    void messageFromLowerLayer(int level, const QString &error) { messages << Message(level, error); }
};

#endif // MESSAGERECEIVER_H
