/*
 * Turns script lines into address commands and checks their parameters. ScriptReader::read splits
 * a line into words, puts the words of the current pushd context in front and, when the result is
 * an address command, stores its parameters in a map by key. The check functions take that map
 * afterwards, so a command that was read is not yet one that may be run. The context stack lives
 * on between calls, so one reader must get the lines in script order. Command words and keys are
 * compared in lower case, while values keep their case.
 */
#include "script.h"

#include "standincommon.h"

#include <arpa/inet.h>

#include <cstdint>

namespace {

bool parseIpv4(const std::string &text, in_addr *address)
{
    // inet_pton takes only the full four-part form, so a short address such as 10.1 is refused.
    return inet_pton(AF_INET, text.c_str(), address) == 1;
}

bool onlyKeys(const Parameters &values, const Words &allowed, std::string *error)
{
    for (const auto &value : values) {
        bool known = false;
        for (const std::string &key : allowed)
            known = known || value.first == key;
        if (!known) {
            *error = "parameter " + value.first + " is not supported here";
            return false;
        }
    }
    return true;
}

// The address, checked; empty when it is missing or no IPv4 address.
std::string addressArgument(const Parameters &values, std::string *error)
{
    const auto found = values.find("addr");
    in_addr address {};
    if (found == values.end() || !parseIpv4(found->second, &address)) {
        *error = "addr= needs an IPv4 address in dotted decimal";
        return std::string();
    }
    return found->second;
}

bool readAddressCommand(const std::string &verb, const Words &parameters, AddressCommand *command, std::string *error)
{
    if (verb != "add" && verb != "delete" && verb != "set") {
        *error = "unknown command " + verb + " address";
        return false;
    }
    command->verb = verb;
    for (const std::string &parameter : parameters) {
        // The first "=" divides key from value, so a value may hold more of them: name=a=b gives
        // the value a=b.
        const std::size_t equals = parameter.find('=');
        if (equals == std::string::npos) {
            if (lowerCase(parameter) != "dhcp") {
                *error = "unknown parameter " + parameter;
                return false;
            }
            command->dhcp = true;
            continue;
        }
        std::string key = lowerCase(parameter.substr(0, equals));
        // Renamed before the insertion, so that addr= and address= in one command count as the
        // same key given twice.
        if (key == "address")
            key = "addr";
        if (!command->values.emplace(key, parameter.substr(equals + 1)).second) {
            *error = "parameter " + key + " given twice";
            return false;
        }
    }
    return true;
}

} // namespace

bool splitWords(const std::string &line, Words *words, std::string *error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        std::string word;
        while (i < line.size() && !isBlank(line[i])) {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            if (!word.empty() && word.back() != '=') {
                *error = "a double quote in the middle of a word";
                return false;
            }
            const std::size_t closing = line.find('"', i + 1);
            if (closing == std::string::npos) {
                *error = "a double quote is not closed";
                return false;
            }
            word += line.substr(i + 1, closing - i - 1);
            i = closing + 1;
            if (i < line.size() && !isBlank(line[i])) {
                *error = "text right after a closing double quote";
                return false;
            }
        }
        // Reached for an empty pair of quotes too, which gives an empty word.
        words->push_back(word);
    }
    return true;
}

int prefixLengthOf(const std::string &mask)
{
    in_addr address {};
    if (!parseIpv4(mask, &address))
        return -1;
    const std::uint32_t bits = ntohl(address.s_addr);
    const std::uint32_t hostBits = ~bits;
    if ((hostBits & (hostBits + 1)) != 0)
        return -1;
    int length = 0;
    for (std::uint32_t rest = bits; rest != 0; rest <<= 1)
        ++length;
    return length;
}

bool ScriptReader::read(const std::string &line, std::optional<AddressCommand> *command, std::string *error)
{
    // Cleared first, so that a command left from the line before cannot be run again.
    command->reset();
    const std::string control = controlCharacterProblem(line);
    if (!control.empty()) {
        *error = "the line holds " + control;
        return false;
    }
    Words words;
    if (!splitWords(line, &words, error))
        return false;
    if (words.empty() || words.front().rfind('#', 0) == 0)
        return true;
    const std::string first = lowerCase(words.front());
    if (first == "pushd") {
        // Each entry holds the whole path, so a nested pushd starts from a copy and popd only has
        // to drop the last entry.
        Words context = contexts.empty() ? Words() : contexts.back();
        for (std::size_t i = 1; i < words.size(); ++i)
            context.push_back(lowerCase(words[i]));
        contexts.push_back(context);
        return true;
    }
    if (first == "popd") {
        if (contexts.empty()) {
            *error = "popd without pushd";
            return false;
        }
        contexts.pop_back();
        return true;
    }
    // Inside "pushd interface ip", the line "add address ..." becomes "interface ip add address
    // ...", the same as when written out without a context.
    Words full = contexts.empty() ? Words() : contexts.back();
    for (const std::string &word : words)
        full.push_back(word);
    if (full.size() >= 4 && lowerCase(full[0]) == "interface" && lowerCase(full[1]) == "ip" &&
        lowerCase(full[3]) == "address") {
        // Filled apart from the result, so a command refused halfway never reaches the caller.
        AddressCommand read;
        if (!readAddressCommand(lowerCase(full[2]), Words(full.begin() + 4, full.end()), &read, error))
            return false;
        *command = read;
        return true;
    }
    *error = "The following command was not found: " + line;
    return false;
}

bool checkAddAddress(const Parameters &values, std::string *address, int *prefixLength, std::string *error)
{
    if (!onlyKeys(values, {"name", "addr", "mask", "store"}, error))
        return false;
    *address = addressArgument(values, error);
    if (address->empty())
        return false;
    const auto mask = values.find("mask");
    *prefixLength = mask == values.end() ? -1 : prefixLengthOf(mask->second);
    if (*prefixLength < 0) {
        *error = "mask= needs a dotted mask whose ones run contiguously from the left";
        return false;
    }
    // Addresses that ip adds never outlive a restart, which is what store=active asks.
    const auto store = values.find("store");
    if (store != values.end() && lowerCase(store->second) != "active") {
        *error = "only store=active is supported: addresses added here are not kept across a restart";
        return false;
    }
    return true;
}

bool checkDeleteAddress(const Parameters &values, std::string *address, std::string *error)
{
    if (!onlyKeys(values, {"name", "addr"}, error))
        return false;
    *address = addressArgument(values, error);
    return !address->empty();
}

bool checkSetDhcp(const Parameters &values, bool dhcp, std::string *error)
{
    const auto source = values.find("source");
    const bool sourceDhcp = source != values.end() && lowerCase(source->second) == "dhcp";
    // Tested before the keys, so source=static with an address gets this message, not one about an
    // unsupported parameter. It is refused even beside the bare word dhcp.
    if ((!dhcp && !sourceDhcp) || (source != values.end() && !sourceDhcp)) {
        *error = "only set address name=... dhcp is supported by this stand-in";
        return false;
    }
    return onlyKeys(values, {"name", "source"}, error);
}
