#include "commissioningplan.h"

#include "addresstext.h"
#include "ipparameters.h"

#include <QStringList>
#include <QTextCodec>

#include <algorithm>

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");
// Columns of a row: MAC, IP, mask, gateway and the optional name.
constexpr int requiredColumns = 4;
constexpr int allColumns = 5;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Characters that would break the device list's one-line entries or hide
// what a name says: control characters, line and paragraph separators,
// invisible format characters.
bool isUnprintable(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The separator the header uses: the first comma or semicolon outside quotes;
// a null character when it uses none.
QChar headerSeparator(const QString &line)
{
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';')))
            return c;
    }
    return QChar();
}

void dropTrailingEmptyCells(QStringList *cells, int keep)
{
    while (cells->size() > keep && cells->constLast().isEmpty())
        cells->removeLast();
}

// One line into its cells, each without the blanks around it. A quoted cell
// ends at its closing quote, and a doubled quote inside stands for one.
bool splitCells(const QString &line, QChar separator, QStringList *cells, QString *problem)
{
    const int size = line.size();
    int at = 0;
    for (;;) {
        while (at < size && isBlank(line.at(at)))
            ++at;
        QString cell;
        if (at < size && line.at(at) == QLatin1Char('"')) {
            bool closed = false;
            for (++at; at < size; ++at) {
                if (line.at(at) != QLatin1Char('"')) {
                    cell += line.at(at);
                } else if (at + 1 < size && line.at(at + 1) == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++at;
                } else {
                    closed = true;
                    ++at;
                    break;
                }
            }
            if (!closed) {
                *problem = CommissioningPlan::tr("A quoted cell is not closed on its line.");
                return false;
            }
            while (at < size && isBlank(line.at(at)))
                ++at;
            if (at < size && line.at(at) != separator) {
                *problem = CommissioningPlan::tr("Text follows the closing quote of a cell.");
                return false;
            }
        } else {
            int end = separator.isNull() ? -1 : line.indexOf(separator, at);
            if (end < 0)
                end = size;
            cell = line.mid(at, end - at);
            at = end;
        }
        cells->append(cell.trimmed());
        if (at >= size)
            return true;
        ++at;
    }
}

} // namespace

QString CommissioningPlan::normalisedMac(const QString &mac)
{
    QString text = mac.toLower();
    text.replace(QLatin1Char('-'), QLatin1Char(':'));
    return text;
}

bool CommissioningPlan::parse(const QByteArray &csv, CommissioningPlan *plan, QString *problem,
                              const QList<QHostAddress> &pcAddresses)
{
    const auto refuse = [problem](int line, const QString &what) {
        *problem = tr("Line %1: %2").arg(line).arg(what);
        return false;
    };
    if (csv.size() > maxBytes)
        return refuse(1 + csv.left(maxBytes).count('\n'),
                      tr("The plan goes on past %1 bytes; a plan of a cabinet is far smaller.").arg(maxBytes));

    const QByteArray text = csv.startsWith(byteOrderMark) ? csv.mid(byteOrderMark.size()) : csv;
    // A plan without a line feed ends its lines with a carriage return alone,
    // as older spreadsheets on the Mac save it.
    QList<QByteArray> lines = text.split(text.contains('\n') ? '\n' : '\r');
    // A line end ends the last line; it does not begin another.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    const QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    CommissioningPlan parsed;
    QChar separator;
    bool headerSeen = false;
    QHash<QString, int> lineOfIp;
    int lineNumber = 0;
    for (QByteArray bytes : lines) {
        ++lineNumber;
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Strictly: every byte sequence valid and complete, and a byte order
        // mark inside the plan kept as a character (fromUtf8 would drop it).
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString line = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars != 0 || state.remainingChars != 0)
            return refuse(lineNumber, tr("The line is not valid UTF-8 text. Save the plan as CSV in UTF-8 encoding."));
        if (line.trimmed().isEmpty())
            continue;
        QString cellProblem;
        QStringList cells;
        if (!headerSeen) {
            separator = headerSeparator(line);
            if (!splitCells(line, separator, &cells, &cellProblem))
                return refuse(lineNumber, cellProblem);
            const QString first = cells.constFirst();
            if (first.isEmpty() || AddressText::isMacText(normalisedMac(first)))
                return refuse(lineNumber,
                              tr("The plan has no header row. Its first row names the columns, such as "
                                 "MAC;IP;Mask;Gateway;Name."));
            dropTrailingEmptyCells(&cells, 1);
            if (cells.size() < requiredColumns || cells.size() > allColumns)
                return refuse(lineNumber,
                              tr("The header row names %1 columns, separated by a comma or a semicolon; a plan has "
                                 "the columns MAC, IP, mask, gateway and an optional name, in this order.")
                                      .arg(cells.size()));
            headerSeen = true;
            continue;
        }
        if (!splitCells(line, separator, &cells, &cellProblem))
            return refuse(lineNumber, cellProblem);
        // A row of empty cells is how spreadsheets write an empty row.
        if (std::all_of(cells.cbegin(), cells.cend(), [](const QString &cell) { return cell.isEmpty(); }))
            continue;
        dropTrailingEmptyCells(&cells, requiredColumns);
        if (cells.size() < requiredColumns || cells.size() > allColumns)
            return refuse(lineNumber,
                          tr("The row has %1 cells; a row holds MAC, IP, mask, gateway and an optional name.")
                                  .arg(cells.size()));
        for (const QString &cell : qAsConst(cells)) {
            if (std::any_of(cell.cbegin(), cell.cend(), isUnprintable))
                return refuse(lineNumber, tr("A cell holds a control character or a line break."));
        }
        if (parsed.rows.size() >= maxDevices)
            return refuse(lineNumber, tr("The plan lists more than %1 devices.").arg(maxDevices));

        PlannedDevice device;
        device.line = lineNumber;
        device.mac = normalisedMac(cells.at(0));
        if (!device.mac.isEmpty() && !AddressText::isMacText(device.mac))
            return refuse(lineNumber,
                          tr("\"%1\" is not a MAC address: six pairs of hexadecimal digits separated by colons, or "
                             "an empty cell for the next new device.")
                                  .arg(cells.at(0).left(40)));
        IpParameters values;
        const QString invalid = IpParameters::parse(cells.at(1), cells.at(2), cells.at(3), pcAddresses, &values);
        if (!invalid.isEmpty())
            return refuse(lineNumber, invalid);
        device.ip = values.ip.toString();
        device.mask = values.mask.toString();
        device.gateway = values.gateway.toString();
        device.name = cells.value(4);
        if (device.name.size() > maxNameLength)
            return refuse(lineNumber, tr("The name is longer than %1 characters.").arg(maxNameLength));
        if (!device.mac.isEmpty()) {
            const auto planned = parsed.rowByMac.constFind(device.mac);
            if (planned != parsed.rowByMac.constEnd())
                return refuse(lineNumber,
                              tr("The MAC address %1 is already planned in line %2.")
                                      .arg(device.mac)
                                      .arg(parsed.rows.at(planned.value()).line));
            parsed.rowByMac.insert(device.mac, parsed.rows.size());
        }
        const auto sameIp = lineOfIp.constFind(device.ip);
        if (sameIp != lineOfIp.constEnd())
            return refuse(lineNumber,
                          tr("The IP address %1 is already planned in line %2.").arg(device.ip).arg(sameIp.value()));
        lineOfIp.insert(device.ip, lineNumber);
        parsed.rows.append(device);
    }
    if (!headerSeen)
        return refuse(lineNumber, tr("The plan is empty: it needs a header row and one row per device."));
    if (parsed.rows.isEmpty())
        return refuse(lineNumber, tr("The plan lists no device: add one row per device below the header row."));
    parsed.holders.resize(parsed.rows.size());
    *plan = parsed;
    return true;
}

const PlannedDevice *CommissioningPlan::assign(const QString &mac)
{
    const QString key = normalisedMac(mac);
    if (key.isEmpty())
        return nullptr;
    const auto own = rowByMac.constFind(key);
    if (own != rowByMac.constEnd()) {
        holders[own.value()] = mac;
        return &rows.at(own.value());
    }
    while (nextFree < rows.size() && (!rows.at(nextFree).mac.isEmpty() || !holders.at(nextFree).isEmpty()))
        ++nextFree;
    if (nextFree >= rows.size())
        return nullptr;
    rowByMac.insert(key, nextFree);
    holders[nextFree] = mac;
    return &rows.at(nextFree++);
}

const PlannedDevice *CommissioningPlan::rowOf(const QString &mac) const
{
    const int index = rowByMac.value(normalisedMac(mac), -1);
    // A row naming a MAC belongs to its device even before assign() saw it;
    // a MAC-less one only once it was given away.
    return index >= 0 ? &rows.at(index) : nullptr;
}

QString CommissioningPlan::holderOf(int index) const
{
    if (index < 0 || index >= rows.size())
        return QString();
    return holders.at(index).isEmpty() ? rows.at(index).mac : holders.at(index);
}
