#ifndef CAPTUREOPTIONS_H
#define CAPTUREOPTIONS_H

#include <string>
#include <vector>

// The capture stand-in's command line, read apart from the capture so that
// the fuzz tests reach it.
struct Options
{
    bool list = false; // -D
    std::string device; // -i N: a number from the listing, or a name
    std::string file; // -r FILE
    // Every word from the first that is no option on, joined by blanks.
    std::string filter;
};

// False for a command line that is not understood: with the reason in error
// for an argument that holds a control character (a tab is allowed in the
// filter), with an empty error where the usage is to be shown.
bool parseArguments(const std::vector<std::string> &arguments, Options *options, std::string *error);

#endif // CAPTUREOPTIONS_H
