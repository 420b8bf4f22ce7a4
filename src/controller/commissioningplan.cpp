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

// The plan's lines: without a byte order mark at its start, split at line
// feeds, or at carriage returns in a plan without a line feed (as older
// spreadsheets on the Mac save it). A line end ends the last line; it does
// not begin another.
QList<QByteArray> planLines(const QByteArray &csv)
{
    const QByteArray text = csv.startsWith(byteOrderMark) ? csv.mid(byteOrderMark.size()) : csv;
    QList<QByteArray> lines = text.split(text.contains('\n') ? '\n' : '\r');
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// A line's text without its carriage return; false when it is not UTF-8.
// Strictly: every byte sequence valid and complete, and a byte order mark
// inside the plan kept as a character (fromUtf8 would drop it).
bool decodeLine(QByteArray bytes, QString *line)
{
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    static const QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *line = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// A device row's cells: what is wrong with them, empty when nothing. cells
// is left empty for a row of empty cells.
QString readRowCells(const QString &line, QChar separator, QStringList *cells)
{
    QString problem;
    if (!splitCells(line, separator, cells, &problem))
        return problem;
    if (std::all_of(cells->cbegin(), cells->cend(), [](const QString &cell) { return cell.isEmpty(); })) {
        cells->clear();
        return QString();
    }
    dropTrailingEmptyCells(cells, requiredColumns);
    if (cells->size() < requiredColumns || cells->size() > allColumns)
        return CommissioningPlan::tr("The row has %1 cells; a row holds MAC, IP, mask, gateway and an optional name.")
                .arg(cells->size());
    for (const QString &cell : qAsConst(*cells)) {
        if (std::any_of(cell.cbegin(), cell.cend(), isUnprintable))
            return CommissioningPlan::tr("A cell holds a control character or a line break.");
    }
    return QString();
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

    CommissioningPlan parsed;
    QChar separator;
    bool headerSeen = false;
    QHash<QString, int> lineOfIp;
    int lineNumber = 0;
    for (const QByteArray &bytes : planLines(csv)) {
        ++lineNumber;
        QString line;
        if (!decodeLine(bytes, &line))
            return refuse(lineNumber, tr("The line is not valid UTF-8 text. Save the plan as CSV in UTF-8 encoding."));
        if (line.trimmed().isEmpty())
            continue;
        if (!headerSeen) {
            const QString headerProblem = readHeader(line, &separator);
            if (!headerProblem.isEmpty())
                return refuse(lineNumber, headerProblem);
            headerSeen = true;
            continue;
        }
        QStringList cells;
        QString rowProblem = readRowCells(line, separator, &cells);
        // A row of empty cells is how spreadsheets write an empty row.
        if (rowProblem.isEmpty() && cells.isEmpty())
            continue;
        if (rowProblem.isEmpty() && parsed.rows.size() >= maxDevices)
            rowProblem = tr("The plan lists more than %1 devices.").arg(maxDevices);
        PlannedDevice device;
        device.line = lineNumber;
        if (rowProblem.isEmpty())
            rowProblem = readDevice(cells, pcAddresses, &device);
        if (rowProblem.isEmpty())
            rowProblem = parsed.addRow(device, &lineOfIp);
        if (!rowProblem.isEmpty())
            return refuse(lineNumber, rowProblem);
    }
    if (!headerSeen)
        return refuse(lineNumber, tr("The plan is empty: it needs a header row and one row per device."));
    if (parsed.rows.isEmpty())
        return refuse(lineNumber, tr("The plan lists no device: add one row per device below the header row."));
    parsed.holders.resize(parsed.rows.size());
    *plan = parsed;
    return true;
}

QString CommissioningPlan::readHeader(const QString &line, QChar *separator)
{
    *separator = headerSeparator(line);
    QStringList cells;
    QString problem;
    if (!splitCells(line, *separator, &cells, &problem))
        return problem;
    const QString first = cells.constFirst();
    if (first.isEmpty() || AddressText::isMacText(normalisedMac(first)))
        return tr("The plan has no header row. Its first row names the columns, such as MAC;IP;Mask;Gateway;Name.");
    dropTrailingEmptyCells(&cells, 1);
    if (cells.size() < requiredColumns || cells.size() > allColumns)
        return tr("The header row names %1 columns, separated by a comma or a semicolon; a plan has the columns MAC, "
                  "IP, mask, gateway and an optional name, in this order.")
                .arg(cells.size());
    return QString();
}

QString CommissioningPlan::readDevice(const QStringList &cells, const QList<QHostAddress> &pcAddresses,
                                      PlannedDevice *device)
{
    device->mac = normalisedMac(cells.at(0));
    if (!device->mac.isEmpty() && !AddressText::isMacText(device->mac))
        return tr("\"%1\" is not a MAC address: six pairs of hexadecimal digits separated by colons, or an empty "
                  "cell for the next new device.")
                .arg(cells.at(0).left(40));
    IpParameters values;
    QString invalid = IpParameters::parse(cells.at(1), cells.at(2), cells.at(3), pcAddresses, &values);
    if (!invalid.isEmpty())
        return invalid;
    device->ip = values.ip.toString();
    device->mask = values.mask.toString();
    device->gateway = values.gateway.toString();
    device->name = cells.value(4);
    if (device->name.size() > maxNameLength)
        return tr("The name is longer than %1 characters.").arg(maxNameLength);
    return QString();
}

QString CommissioningPlan::addRow(const PlannedDevice &device, QHash<QString, int> *lineOfIp)
{
    if (!device.mac.isEmpty()) {
        const auto planned = rowByMac.constFind(device.mac);
        if (planned != rowByMac.constEnd())
            return tr("The MAC address %1 is already planned in line %2.")
                    .arg(device.mac)
                    .arg(rows.at(planned.value()).line);
    }
    const auto sameIp = lineOfIp->constFind(device.ip);
    if (sameIp != lineOfIp->constEnd())
        return tr("The IP address %1 is already planned in line %2.").arg(device.ip).arg(sameIp.value());
    if (!device.mac.isEmpty())
        rowByMac.insert(device.mac, rows.size());
    lineOfIp->insert(device.ip, device.line);
    rows.append(device);
    return QString();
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
