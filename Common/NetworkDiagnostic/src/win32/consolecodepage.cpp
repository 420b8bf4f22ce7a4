#include "consolecodepage.h"

#include <windows.h>

namespace win32 {

bool encodeInCodePage(unsigned int codePage, const wchar_t *text, int length, std::string *bytes)
{
    if (length == 0) {
        bytes->clear();
        return true;
    }
    // UTF-8 refuses only unpaired surrogates, and takes no default character;
    // every other code page reports whether it needed one. Code pages that
    // accept neither flag (ISO-2022 and the like) fail the call: refused.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *usedDefaultPointer = utf8 ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr, usedDefaultPointer);
    if (size <= 0 || usedDefault)
        return false;
    std::string encoded(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, flags, text, length, &encoded[0], size, nullptr, usedDefaultPointer) != size ||
        usedDefault)
        return false;
    *bytes = encoded;
    return true;
}

bool decodeFromCodePage(unsigned int codePage, const char *bytes, int length, std::wstring *text)
{
    if (length == 0) {
        text->clear();
        return true;
    }
    const int size = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    if (size <= 0)
        return false;
    std::wstring decoded(static_cast<std::size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, 0, bytes, length, &decoded[0], size) != size)
        return false;
    *text = decoded;
    return true;
}

} // namespace win32
