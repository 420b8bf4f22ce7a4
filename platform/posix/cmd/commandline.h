#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <string>
#include <vector>

// How the command interpreter stand-in reads a command line, apart from
// running it, so that the program and its fuzz test share it.

using Words = std::vector<std::string>;

// Splits a line into commands joined by "&&", each a list of words. False, with
// the reason in error, for what this stand-in does not run as the real one would,
// and for a line that holds a control character other than a tab.
bool parseLine(const std::string &line, std::vector<Words> *commands, std::string *error);

// The code page that "chcp N" asks for, as chcp shows it; false, with the
// reason in error, when the words are not "chcp" or "chcp N" with 1 <= N <= 65535.
// An empty codePage with true: "chcp" alone, which only shows the page.
bool requestedCodePage(const Words &words, std::string *codePage, std::string *error);

#endif // COMMANDLINE_H
