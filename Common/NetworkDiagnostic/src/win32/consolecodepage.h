#ifndef WIN32_CONSOLECODEPAGE_H
#define WIN32_CONSOLECODEPAGE_H

#include <string>

namespace win32 {

// The bytes of a UTF-16 text in a Windows code page (850, 437, 65001, ...).
// False, with bytes untouched, when the code page is unknown or a character
// has no exact counterpart in it: no best-fit look-alike and no default
// character is ever put in its place.
bool encodeInCodePage(unsigned int codePage, const wchar_t *text, int length, std::string *bytes);

// The UTF-16 text of bytes in a Windows code page; a byte sequence the code
// page does not define becomes U+FFFD. False when the code page is unknown.
bool decodeFromCodePage(unsigned int codePage, const char *bytes, int length, std::wstring *text);

} // namespace win32

#endif // WIN32_CONSOLECODEPAGE_H
