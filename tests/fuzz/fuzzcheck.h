#ifndef FUZZCHECK_H
#define FUZZCHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// What every fuzz harness here shares. A harness defines LLVMFuzzerTestOneInput
// (and may define LLVMFuzzerInitialize); libFuzzer drives it in the fuzz build
// (MIRALTO_FUZZ), runcases.cpp feeds it the stored inputs in the normal build.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// A property that every input must keep. A broken one is a finding: it is
// named on standard error and the process aborts, which libFuzzer records as
// a crash with its input and the regression runner as a failed test.
inline void fuzzCheck(bool kept, const char *property)
{
    if (kept)
        return;
    std::fprintf(stderr, "FUZZ FINDING: %s\n", property);
    std::abort();
}

// Whether a text holds no control character (C0 or DEL), a tab aside where
// tabAllowed: what the stand-ins hand on must be free of them.
inline bool isPlainText(const std::string &text, bool tabAllowed = true)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !(tabAllowed && c == '\t')) || byte == 0x7f)
            return false;
    }
    return true;
}

#endif // FUZZCHECK_H
