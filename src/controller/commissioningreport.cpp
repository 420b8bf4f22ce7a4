/*
 * Keeps a growing list of device writes and turns it into CSV. Rows are only appended, so an index
 * told by sigRowAdded stays valid; a later verification fills one cell of an existing row or adds
 * a row. Both lookups by MAC walk from the newest row back, and save() writes whatever toCsv()
 * makes of the rows at that moment.
 */
#include "commissioningreport.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

// The header names the columns for scripts as well as people, so it stays
// the same in every language.
const char *const header = "Time,MAC,Name,IP before,Mask before,Gateway before,IP written,Mask written,"
                           "Gateway written,Verification,Failure";

// RFC 4180: a cell with a comma, a quote or a line break is quoted, its
// quotes doubled.
QByteArray csvCell(const QString &text)
{
    QString cell = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Goes before the quoting, so that the apostrophe lands inside the quotes: =A,B becomes
    // "'=A,B".
    if (!cell.isEmpty() && formulaStarts.contains(cell.at(0)))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')) ||
        cell.contains(QLatin1Char('\r'))) {
        // Doubled before the enclosing quotes are added, which must stay single.
        cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell.toUtf8();
}

} // namespace

CommissioningReport::CommissioningReport(QObject *parent)
    : QObject(parent)
{ }

void CommissioningReport::addRow(const Row &row)
{
    reportRows.append(row);
    // Emitted after the append, so a slot can already read the row at this index.
    emit sigRowAdded(reportRows.size() - 1);
}

QString CommissioningReport::latestFailureOf(const QString &mac) const
{
    const auto newest = std::find_if(reportRows.crbegin(), reportRows.crend(), [&mac](const Row &row) {
        // A verification's own row has neither.
        return row.mac == mac && (!row.ipWritten.isEmpty() || !row.failure.isEmpty());
    });
    return newest == reportRows.crend() ? QString() : newest->failure;
}

void CommissioningReport::recordVerification(const QString &mac, bool matches, const QString &detail)
{
    // A match wins over any detail, and the result is not left empty, so a write that got one is
    // not filled a second time.
    const QString result = matches ? tr("verified") : detail.isEmpty() ? tr("mismatch") : detail;
    for (auto row = reportRows.rbegin(); row != reportRows.rend(); ++row) {
        if (row->mac.compare(mac, Qt::CaseInsensitive) != 0)
            continue;
        // Only the newest write can be what the device took after its reboot.
        if (row->failure.isEmpty() && !row->ipWritten.isEmpty() && row->verification.isEmpty()) {
            row->verification = result;
            return;
        }
        // Stops at the device's newest row even when an older write is still unverified: after a
        // success and then a failed write, the result gets its own row.
        break;
    }
    Row row;
    row.time = QDateTime::currentDateTime();
    row.mac = mac;
    row.verification = result;
    reportRows.append(row);
}

QByteArray CommissioningReport::toCsv() const
{
    const QByteArray lineEnd("\r\n");
    QByteArray csv = QByteArray(header) + lineEnd;
    for (const Row &row : reportRows) {
        // The order must match the columns of header. Converting to a fixed offset makes the ISO
        // text carry it, such as +02:00, which a plain local time would leave out.
        const QStringList cells {row.time.toOffsetFromUtc(row.time.offsetFromUtc()).toString(Qt::ISODate),
                                 row.mac,
                                 row.name,
                                 row.ipBefore,
                                 row.maskBefore,
                                 row.gatewayBefore,
                                 row.ipWritten,
                                 row.maskWritten,
                                 row.gatewayWritten,
                                 row.verification,
                                 row.failure};
        QList<QByteArray> line;
        for (const QString &cell : cells)
            line << csvCell(cell);
        csv += line.join(',') + lineEnd;
    }
    return csv;
}

bool CommissioningReport::save(const QString &path, QString *problem) const
{
    QSaveFile file(path);
    const QByteArray csv = toCsv();
    // commit() is reached only after every byte was written; otherwise QSaveFile drops its
    // temporary file and the old report stays.
    if (file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size() && file.commit())
        return true;
    *problem = tr("The report could not be written to %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}
