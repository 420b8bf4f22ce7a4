// What the command interpreter prints for "chcp", as the code page is read from it.
// Property: without the echo of chcp there is no code page; with it, the code
// page is digits only, at most 15 of them.
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "netshoutput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output = fuzzBytes(data, size);
    QByteArray codePage;
    const bool echoed = NetshOutput::parseCodePage(output, &codePage);
    fuzzCheck(echoed == output.contains("chcp"), "a code page is read only after the echo of chcp");
    fuzzCheck(codePage.size() <= 15, "a code page has at most 15 digits");
    for (const char c : codePage)
        fuzzCheck(c >= '0' && c <= '9', "a code page is digits only");
    return 0;
}
