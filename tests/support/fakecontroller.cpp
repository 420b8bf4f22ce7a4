/*
 * Turns each call of a slot into one line of text, so that a test can compare whole sequences of
 * calls. Write ends go to a list of their own, and only a network change request can trigger a
 * signal in return.
 */
#include "fakecontroller.h"

#include <QGuiApplication>
#include <QWidget>

FakeController::FakeController(Answer answer, QObject *parent)
    : QObject(parent)
    , answer(answer)
{ }

void FakeController::sensorEventRequestNetworkChange(const QString &ip, const QString &mask)
{
    // Recorded before the signal goes out, so whatever a directly connected receiver requests in
    // response lands after this entry.
    events << QStringLiteral("change %1 %2").arg(ip, mask);
    if (answer != Answer::None)
        emit sigControllerNetworkReady(answer == Answer::Ready);
}

void FakeController::sensorEventRequestNetworkRestore()
{
    events << QStringLiteral("restore");
}

void FakeController::sensorEventConfigChanged(const QString &mac)
{
    events << QStringLiteral("changed %1").arg(mac);
}

void FakeController::sensorEventWriteEnded(const QString &mac, const QString &ip, const QString &mask,
                                           const QString &gateway, const QString &failure)
{
    writeEnds << QStringLiteral("%1 %2 %3 %4 [%5]").arg(mac, ip, mask, gateway, failure);
}

void FakeController::messageFromLowerLayer(int level, const QString &error)
{
    const auto *window = qobject_cast<const QWidget *>(sender());
    const bool visible = window && window->isVisible();
    const bool cursor = QGuiApplication::overrideCursor() != nullptr;
    // The three texts go in with one arg() call, so a %1 inside error stays as it is.
    events << QStringLiteral("message %1 %2 [%3, %4]")
                      .arg(level)
                      .arg(error, visible ? QStringLiteral("visible") : QStringLiteral("hidden"),
                           cursor ? QStringLiteral("cursor") : QStringLiteral("no cursor"));
}
