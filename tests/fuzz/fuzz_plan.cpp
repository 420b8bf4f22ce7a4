// A commissioning plan as File > Load Plan reads it.
// Properties: a refused plan names the line of its problem, one that exists;
// an accepted plan holds 1 to 4096 rows in file order, each below the header,
// each with parameters that Apply would write, a MAC text that is empty or
// lower-case with colons, a name of printable text; no MAC and no address is
// planned twice; and a device is given its own row, a new one the first free
// MAC-less row.
#include "addresstext.h"
#include "commissioningplan.h"
#include "fuzzcheck.h"
#include "ipparameters.h"

#include <QSet>

namespace {

bool isLowerMacText(const QString &mac)
{
    return AddressText::isMacText(mac) && mac == mac.toLower();
}

bool isPrintable(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

void checkRefused(const QByteArray &csv, const QString &problem)
{
    const int space = problem.indexOf(QLatin1Char(':'));
    fuzzCheck(problem.startsWith(QLatin1String("Line ")) && space > 5, "a refusal names a line");
    bool ok = false;
    const int line = problem.mid(5, space - 5).toInt(&ok);
    // The lines of the part that was read: at most the size limit, and the
    // line a last line end ends is no line of its own. A plan without a line
    // feed ends its lines with a carriage return alone.
    const char lineEnd = csv.size() <= CommissioningPlan::maxBytes && !csv.contains('\n') ? '\r' : '\n';
    QByteArray read = csv.left(CommissioningPlan::maxBytes);
    if (read.endsWith(lineEnd))
        read.chop(1);
    fuzzCheck(ok && line >= 1 && line <= read.count(lineEnd) + 1, "a refusal names a line of the plan");
    fuzzCheck(problem.size() > space + 2, "a refusal says what is wrong");
}

void checkAccepted(const CommissioningPlan &plan)
{
    const QVector<PlannedDevice> &rows = plan.devices();
    fuzzCheck(!rows.isEmpty() && rows.size() <= CommissioningPlan::maxDevices, "a plan lists 1 to 4096 devices");
    QSet<QString> macs;
    QSet<QString> addresses;
    int lastLine = 1;
    for (const PlannedDevice &row : rows) {
        fuzzCheck(row.line > lastLine, "rows follow the header in file order");
        lastLine = row.line;
        fuzzCheck(IpParameters::parse(row.ip, row.mask, row.gateway, {}, nullptr).isEmpty(),
                  "every row passes the checks of Apply");
        fuzzCheck(row.mac.isEmpty() || isLowerMacText(row.mac), "a MAC is empty or lower-case MAC text");
        fuzzCheck(row.name.size() <= CommissioningPlan::maxNameLength && isPrintable(row.name),
                  "a name is short printable text");
        fuzzCheck(row.mac.isEmpty() || !macs.contains(row.mac), "no MAC is planned twice");
        fuzzCheck(!addresses.contains(row.ip), "no address is planned twice");
        macs.insert(row.mac);
        addresses.insert(row.ip);
    }
}

void checkAssign(CommissioningPlan plan)
{
    const QVector<PlannedDevice> rows = plan.devices();
    const PlannedDevice *firstFree = nullptr;
    for (const PlannedDevice &row : rows) {
        if (row.mac.isEmpty() && !firstFree)
            firstFree = &row;
        if (!row.mac.isEmpty())
            fuzzCheck(plan.assign(row.mac.toUpper())->line == row.line, "a device is given its own row");
    }
    // No row names this MAC: it is no MAC text at all.
    const PlannedDevice *given = plan.assign(QStringLiteral("new device"));
    fuzzCheck(firstFree ? given && given->line == firstFree->line : !given,
              "a new device is given the first free MAC-less row");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the fuzzer's bytes as a file's content
    const QByteArray csv(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CommissioningPlan plan;
    QString problem;
    if (!CommissioningPlan::parse(csv, &plan, &problem)) {
        fuzzCheck(plan.isEmpty(), "a refused plan leaves nothing loaded");
        checkRefused(csv, problem);
        return 0;
    }
    fuzzCheck(problem.isEmpty(), "an accepted plan has no problem");
    checkAccepted(plan);
    checkAssign(plan);
    return 0;
}
