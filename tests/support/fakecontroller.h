#ifndef FAKECONTROLLER_H
#define FAKECONTROLLER_H

#include <QObject>
#include <QStringList>

// Stands in for the Controller on the other side of a device window: records
// every request and message in the order they arrive and answers a network
// change request at once, as the Controller does.
class FakeController : public QObject
{
    Q_OBJECT

public:
    enum class Answer { None, Ready, Refused };

    explicit FakeController(Answer answer = Answer::None, QObject *parent = nullptr);

    // Events in arrival order: "change IP MASK", "restore", "changed MAC" and
    // "message LEVEL TEXT [visible|hidden, cursor|no cursor]", the bracket
    // telling how the sending window and the override cursor stood.
    QStringList events;
    // Every write's end, "MAC IP MASK GATEWAY [FAILURE]", apart from the events.
    QStringList writeEnds;
    Answer answer;

signals:
    void sigControllerNetworkReady(bool success);

public slots:
    void sensorEventRequestNetworkChange(const QString &ip, const QString &mask);
    void sensorEventRequestNetworkRestore();
    void sensorEventConfigChanged(const QString &mac);
    void sensorEventWriteEnded(const QString &mac, const QString &ip, const QString &mask, const QString &gateway,
                               const QString &failure);
    void messageFromLowerLayer(int level, const QString &error);
};

#endif // FAKECONTROLLER_H
