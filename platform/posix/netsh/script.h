#ifndef SCRIPT_H
#define SCRIPT_H

#include <map>
#include <optional>
#include <string>
#include <vector>

// How the netsh stand-in reads a script and checks the parameters of its
// commands, apart from carrying them out, so that the program and its fuzz
// test share it. Nothing here touches the system.

using Words = std::vector<std::string>;
using Parameters = std::map<std::string, std::string>;

// "add|delete|set address" with its parameters (keys in lower case, address= as addr=).
struct AddressCommand
{
    std::string verb;
    Parameters values;
    // The bare word dhcp of "set address name=X dhcp".
    bool dhcp = false;
};

// Reads a script line by line, keeping the pushd/popd contexts.
class ScriptReader
{
public:
    // One line without its line end. False, with the reason in error, for a
    // line that is not understood; true without a command for a blank line,
    // a comment, pushd and popd.
    bool read(const std::string &line, std::optional<AddressCommand> *command, std::string *error);

private:
    std::vector<Words> contexts;
};

// Splits a script line into words at blanks. A double-quoted part may hold
// blanks; it must open a word or follow "=", and end it.
bool splitWords(const std::string &line, Words *words, std::string *error);

// The prefix length of a dotted mask; -1 for anything else, a mask whose ones
// do not run contiguously from the left included.
int prefixLengthOf(const std::string &mask);

// The parameters of each command, checked; false with the reason in error.
// name= is checked against the system's interfaces by the caller.
bool checkAddAddress(const Parameters &values, std::string *address, int *prefixLength, std::string *error);
bool checkDeleteAddress(const Parameters &values, std::string *address, std::string *error);
bool checkSetDhcp(const Parameters &values, bool dhcp, std::string *error);

#endif // SCRIPT_H
