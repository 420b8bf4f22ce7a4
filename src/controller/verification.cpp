/*
 * Follows a written device through its reboot to an outcome. Arming checks the parameters, makes
 * sure the scan runs and stores what is expected; the next announcement either ends in a mismatch
 * or queues a read-back, which runs later from the event loop. Each read-back compares the three
 * addresses read with those written, and both paths report through finish. Waits that are cut
 * short are closed by endWaits instead. Devices are looked up by MAC at each stage, since a list
 * position may not hold across turns of the event loop.
 */
#include "verification.h"

#include "addresstext.h"
#include "commissioning.h"
#include "commissioningreport.h"
#include "ipparameters.h"
#include "messages.h"
#include "sensor.h"

#include <QDebug>
#include <QStringList>

namespace {

// Written and read parameters share this order, so the two halves of a log line can be compared
// directly.
QString parametersText(const QHostAddress &ip, const QHostAddress &mask, const QHostAddress &gateway)
{
    return ip.toString() + QLatin1Char(' ') + mask.toString() + QLatin1Char(' ') + gateway.toString();
}

} // namespace

// The hooks are copied, but commissioning and devices are plain pointers this class does not
// delete: both must outlive it. All four hooks are called without a check for being set.
Verification::Verification(Commissioning *commissioning, DeviceList *devices, const Hooks &hooks, QObject *parent)
    : QObject(parent)
    , commissioning(commissioning)
    , devices(devices)
    , hooks(hooks)
{ }

// True when the device now waits for its reboot. The MAC text is taken as the
// capture prints it, in lower case.
bool Verification::arm(const QString &macText, const QString &ip, const QString &mask, const QString &gateway)
{
    const QString mac = macText.toLower();
    IpParameters written;
    QString problem = IpParameters::parse(ip, mask, gateway, {}, &written);
    // Checked after the parameters, so a bad MAC replaces whatever problem they had.
    if (!AddressText::isMacText(mac))
        problem = tr("\"%1\" is not a MAC address: six pairs of hexadecimal digits separated by colons.")
                          .arg(macText.left(40));
    if (!problem.isEmpty()) {
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("Cannot verify the device %1: %2").arg(macText.left(40), problem));
        return false;
    }
    // Remembered before the restart, because afterwards scanning() can no longer tell who started
    // the scan. The restart comes before awaitReboot so that a scan that fails to start leaves no
    // wait behind, and its signals go out once the wait is in place.
    const bool scanRestarted = !hooks.scanning();
    if (scanRestarted && !restartScanFor(mac))
        return false;
    // A later write replaces what an earlier one waited for.
    commissioning->awaitReboot(mac, Expected {written.ip, written.mask, written.gateway});
    qDebug() << "[CONTROLLER] Waiting for the reboot of" << mac << ":"
             << parametersText(written.ip, written.mask, written.gateway);
    const int position = devices->positionOf(mac);
    // A device without an entry in the list is still awaited; it just has no mark to show.
    if (position >= 0) {
        devices->setMark(position, Mark::WaitingForReboot);
        devices->show(position);
    }
    if (scanRestarted) {
        emit sigScanStarted();
        emit sigMessageToUpperLayer(
                MessageInfo,
                tr("Scanning started again to verify %1 after its reboot, please reboot the device").arg(mac));
    }
    return true;
}

// After Apply the technician reboots the device: the scan must run to see it;
// the caller tells the technician once the device waits.
bool Verification::restartScanFor(const QString &mac)
{
    if (!hooks.scanReady()) {
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("The device %1 cannot be verified after its reboot: no interface is chosen "
                                       "for the scan. Choose the interface, press SCAN and reboot the device.")
                                            .arg(mac));
        return false;
    }
    // Nothing is announced from here when the start fails; arm just returns false.
    return hooks.startScan();
}

// The device's first announcement after the write; its repeats find nothing armed.
void Verification::takeAnnouncement(const QString &mac, const QString &ip)
{
    const Expected expected = commissioning->takeAwaited(mac);
    // Compared as addresses, not as texts. A mismatch here ends the verification without a
    // read-back.
    if (QHostAddress(ip) != expected.ip) {
        finish(mac, Mark::Mismatch, tr("the device announced %1").arg(ip), expected, QLatin1String("announced ") + ip);
        return;
    }
    const int position = devices->positionOf(mac);
    devices->setMark(position, Mark::Verifying);
    devices->show(position);
    commissioning->queueReadBack(mac, expected);
    // The queued call lets the handling of the capture line return before the read begins. The
    // slot is found by its name at run time, so renaming it means changing this string too.
    QMetaObject::invokeMethod(this, "readBackNext", Qt::QueuedConnection);
}

// A read shows a progress dialog with an event loop of its own, in which
// further announcements may queue read-backs: the running turn takes them.
void Verification::readBackNext()
{
    if (readingBack)
        return;
    readingBack = true;
    QPair<QString, Expected> next;
    // The queue is asked again after each read, so with A being read and B announced meanwhile,
    // the nested call returns at once and this loop reads B next. A queued call that comes later
    // finds the queue empty and does nothing.
    while (commissioning->takeReadBack(&next))
        readBack(next.first, next.second);
    readingBack = false;
}

void Verification::readBack(const QString &mac, const Expected &expected)
{
    Sensor *sensor = devices->at(devices->positionOf(mac));
    if (!sensor)
        return;
    // The device announced the written address; its mask is the best guess
    // for the PC's temporary address until the read tells.
    sensor->setIpParameters(expected.ip.toString(), expected.mask.toString(), expected.gateway.toString());
    // A failed read is NotVerified rather than Mismatch: nothing was learned about the device's
    // parameters.
    if (!hooks.readDevice(sensor)) {
        const QString reason =
                sensor->readProblemText().isEmpty() ? tr("the device could not be read") : sensor->readProblemText();
        finish(mac, Mark::NotVerified, tr("not verified: %1").arg(reason), expected, QLatin1String("reason ") + reason);
        return;
    }
    // The sensor was given the expected values above, so the comparison means something only if
    // readDevice, when it returns true, has replaced them with what the device reported.
    const QHostAddress ip(sensor->getIp());
    const QHostAddress mask(sensor->getMask());
    const QHostAddress gateway(sensor->getGateway());
    const QString found = QLatin1String("read ") + parametersText(ip, mask, gateway);
    if (ip == expected.ip && mask == expected.mask && gateway == expected.gateway)
        finish(mac, Mark::Verified, QString(), expected, found);
    else
        finish(mac, Mark::Mismatch,
               tr("the device reports %1 %2 %3").arg(ip.toString(), mask.toString(), gateway.toString()), expected,
               found);
}

// Without a list entry there is no sensor to log through, and the call ends with no outcome told.
// Otherwise the list is updated first and sigDeviceVerified comes last, so its receivers find the
// mark and the report already in place.
void Verification::finish(const QString &mac, Mark mark, const QString &detail, const Expected &expected,
                          const QString &found)
{
    const int position = devices->positionOf(mac);
    Sensor *sensor = devices->at(position);
    if (!sensor)
        return;
    devices->setMark(position, mark, detail);
    devices->show(position);
    qDebug() << "[CONTROLLER] Verification :" << devices->entryText(position);
    const QString outcome = mark == Mark::Verified ? QStringLiteral("verified")
            : mark == Mark::Mismatch               ? QStringLiteral("mismatch")
                                                   : QStringLiteral("failed");
    if (!sensor->logVerification(outcome,
                                 QLatin1String("written ") +
                                         parametersText(expected.ip, expected.mask, expected.gateway) +
                                         QLatin1Char(' ') + found))
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("The verification of %1 could not be recorded in its file %2.verify in the "
                                       "working folder.")
                                            .arg(mac, QString(mac).remove(QLatin1Char(':'))));
    // The report tells a mismatch from a device that could not be checked.
    commissioning->report()->recordVerification(mac, mark == Mark::Verified,
                                                mark == Mark::Mismatch ? tr("mismatch: %1").arg(detail) : detail);
    emit sigDeviceVerified(mac, mark == Mark::Verified, detail);
}

// The reason is inserted after "not verified:" and also in the middle of a sentence, so it has to
// be a clause that reads well in both places.
void Verification::endWaits(const QString &why)
{
    if (!commissioning->awaitsReboots())
        return;
    const QStringList macs = commissioning->endWaits();
    for (const QString &mac : qAsConst(macs)) {
        const int position = devices->positionOf(mac);
        if (position < 0)
            continue;
        devices->setMark(position, Mark::ScanRequired);
        devices->show(position);
    }
    // Runs over all the MACs, so devices skipped above for want of a list entry still reach the
    // report.
    for (const QString &mac : qAsConst(macs))
        commissioning->report()->recordVerification(mac, false, tr("not verified: %1").arg(why));
    qDebug() << "[CONTROLLER] Verification waits ended :" << macs;
    emit sigMessageToUpperLayer(MessageInfo,
                                tr("The new parameters of %1 are not verified: %2 before the device announced "
                                   "itself after its reboot.")
                                        .arg(macs.join(QLatin1String(", ")), why));
}
