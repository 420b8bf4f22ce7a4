#ifndef CODEPAGECASES_H
#define CODEPAGECASES_H

#include <array>

// Which bytes a command text becomes in a console code page, or that the code
// page cannot express it. Checked twice: on Linux through the portable
// encoder, and under Wine through the Win32 one (no Qt here).

struct CodePageCase
{
    const char *name;
    unsigned int codePage;
    const char16_t *text;
    // Null: the code page cannot express the text and it is refused.
    const char *bytes;
};

// clang-format off
inline const std::array<CodePageCase, 11> codePageCases = {{
    {"850: German user folder", 850, u"cd \"C:\\Users\\J\u00fcrgen M\u00f6ller\"", "cd \"C:\\Users\\J\x81" "rgen M\x94" "ller\""},
    {"850: umlauts and sharp s", 850, u"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df", "\x8e\x99\x9a\x84\x94\x81\xe1"},
    {"850: euro sign refused", 850, u"Preis 5 \u20ac", nullptr},
    {"850: no best-fit look-alike", 850, u"\u0100rger", nullptr},
    {"850: empty text", 850, u"", ""},
    {"437: accents and sharp s", 437, u"Caf\u00e9 \u00df \u00e4", "Caf\x82 \xe1 \x84"},
    {"437: o with stroke refused", 437, u"K\u00f8benhavn", nullptr},
    {"65001: every character", 65001, u"J\u00fcrgen \u20ac \u65e5\u672c", "J\xc3\xbcrgen \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac"},
    {"65001: unpaired surrogate refused", 65001, u"a\xd800z", nullptr},
    {"1252: euro sign", 1252, u"\u20ac", "\x80"},
    {"code page that does not exist", 12345, u"abc", nullptr},
}};
// clang-format on

#endif // CODEPAGECASES_H
