// A device log file as File > Load Device and Undo read it: the bytes go into
// a record file, which a device list loads and a device's window reads back.
// Properties: Load Device lists at most one device, and only the MAC text and
// device address the record's first two fields name; Undo takes a record only
// when it names the device's own MAC and three valid parameters.
#include "addresstext.h"
#include "announcement.h"
#include "commissioningplan.h"
#include "devicelist.h"
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "ipparameters.h"
#include "sensor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

namespace {

const QString deviceMac = QStringLiteral("00:11:22:33:44:55");
const QString recordName = QStringLiteral("001122334455.log");

// The folder of the records; the working folder only while a device reads
// its record, so that the fuzzer's own relative paths keep their meaning.
const QDir &recordFolder()
{
    // Never destroyed: the harness runs until the process ends.
    static const QTemporaryDir *const folder = new QTemporaryDir;
    static const QDir dir(folder->path());
    return dir;
}

bool writeRecord(const QByteArray &bytes)
{
    QFile record(recordFolder().filePath(recordName));
    return record.open(QIODevice::WriteOnly | QIODevice::Truncate) && record.write(bytes) == bytes.size();
}

// The record's text as both readers see it: read in text mode, which drops
// every carriage return, and decoded in the locale's encoding.
QString recordText(const QByteArray &bytes)
{
    return QTextCodec::codecForLocale()->toUnicode(QByteArray(bytes).replace('\r', QByteArray()));
}

// The record's fields as Load Device splits them: at single blanks.
QStringList fields(const QByteArray &bytes)
{
    return recordText(bytes).trimmed().split(QLatin1Char(' '));
}

void checkLoad(const QByteArray &bytes)
{
    const CommissioningPlan plan;
    DeviceList list(plan);
    list.loadRecord(recordFolder().filePath(recordName));
    const QList<Sensor *> &devices = list.devices();
    fuzzCheck(devices.size() <= 1, "a record lists at most one device");
    if (devices.isEmpty())
        return;
    const QStringList parts = fields(bytes);
    fuzzCheck(AddressText::isMacText(devices.at(0)->getMac()) && devices.at(0)->getMac() == parts.value(0).toLower(),
              "a loaded device has the record's MAC text, in lower case");
    fuzzCheck(isDeviceAddress(devices.at(0)->getIp()) && devices.at(0)->getIp() == parts.value(1),
              "a loaded device has the record's device address, as written");
}

void checkUndo(const QByteArray &bytes)
{
    Sensor sensor(deviceMac, nullptr);
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(recordFolder().path());
    const bool taken = sensor.readLoggedConfig(QStringLiteral(".log"));
    QDir::setCurrent(workingFolder);
    if (!taken)
        return;
    const QStringList parts = recordText(bytes).split(QLatin1Char(' '));
    fuzzCheck(parts.size() > 3 && parts.at(0) == deviceMac, "Undo takes only a record of the device's own MAC");
    fuzzCheck(IpParameters::parse(parts.at(1), parts.at(2), parts.at(3), {}, nullptr).isEmpty(),
              "Undo takes only valid parameters");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    startQuietApplication<QApplication>(argc, argv);
    if (!recordFolder().exists())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    if (!writeRecord(bytes))
        std::abort();
    checkLoad(bytes);
    checkUndo(bytes);
    return 0;
}
