#ifndef WIN32_CONSOLE_H
#define WIN32_CONSOLE_H

#include <string>

namespace win32 {

// Writes the text to the file descriptor when it is a console, as UTF-16, so
// that every character shows whatever the console's code page; false, with
// nothing written, when it is not a console.
bool writeConsole(int fileDescriptor, const std::wstring &text);

// The text in the code page a console shows bytes in: the console's output
// code page, or the system's OEM code page when the program has no console.
// A character that code page lacks becomes a question mark.
std::string consoleCodePageBytes(const std::wstring &text);

} // namespace win32

#endif // WIN32_CONSOLE_H
