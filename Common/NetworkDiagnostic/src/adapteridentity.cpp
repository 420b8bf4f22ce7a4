/*
 * Finds the number under which the capture program lists one of the PC's interfaces. The name from
 * captureName() is what captureNumber() looks for in the listing, line by line; the first match
 * wins and 0 means none.
 */
#include "adapteridentity.h"

#include <QList>
#include <QNetworkInterface>

#ifdef Q_OS_WIN
#include "win32/adapteridentity.h"
#endif

namespace {

// More digits than any capture device number can have; also keeps toInt() in range.
const int maxNumberDigits = 6;

} // namespace

QString AdapterIdentity::captureName(const QNetworkInterface &netInterface)
{
#ifdef Q_OS_WIN
    return QString::fromStdString(win32::adapterGuid(static_cast<unsigned long>(netInterface.index())));
#else
    return netInterface.name();
#endif
}

int AdapterIdentity::captureNumber(const QByteArray &listing, const QString &captureName)
{
    // An empty name would equal the empty device of a line such as "3." and wrongly give 3.
    if (captureName.isEmpty())
        return 0;
    const QString driverDevice = QLatin1String("\\Device\\NPF_") + captureName;
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray &line : lines) {
        int digits = 0;
        while (digits < line.size() && line.at(digits) >= '0' && line.at(digits) <= '9')
            ++digits;
        if (digits == 0 || digits > maxNumberDigits || line.size() <= digits || line.at(digits) != '.')
            continue;
        QByteArray device = line.mid(digits + 1);
        const int blank = device.indexOf(' ');
        // Whatever follows the first blank is description; without a blank, trimmed() still drops
        // the carriage return that splitting at '\n' leaves.
        if (blank >= 0)
            device.truncate(blank);
        const QString deviceName = QString::fromUtf8(device.trimmed());
        if (deviceName == captureName || deviceName.compare(driverDevice, Qt::CaseInsensitive) == 0)
            return line.left(digits).toInt();
    }
    return 0;
}
