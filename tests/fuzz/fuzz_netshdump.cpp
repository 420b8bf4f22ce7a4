// netsh's dump as the DHCP decision reads it. The first line of the input is
// the interface's name, the rest the dump.
// Property: an interface that the dump does not name counts as using DHCP.
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "netshoutput.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzzBytes(data, size);
    const int lineFeed = input.indexOf('\n');
    const QString name = QString::fromUtf8(input.left(lineFeed < 0 ? input.size() : lineFeed));
    const QByteArray dump = lineFeed < 0 ? QByteArray() : input.mid(lineFeed + 1);
    const bool dhcp = NetshOutput::dumpShowsDhcp(dump, name);
    if (!dump.contains("name=\"" + name.toUtf8() + '"'))
        fuzzCheck(dhcp, "an interface the dump does not name counts as using DHCP");
    return 0;
}
