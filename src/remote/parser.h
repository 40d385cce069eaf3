#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

// ASCII upper case whatever the locale: headers and mnemonics compare in it.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The longest line a client may send, terminator excluded.
constexpr std::size_t kMaxLineLength = 4096;

// One program mnemonic of a header: "CIRCuit3" is CIRCUIT with suffix 3.
struct Node {
    std::string name;  // upper case, without the suffix
    int suffix = -1;   // -1: none given
};

// A channel list "(@1,3:5)" as written: single channels and ranges (first,
// last), not expanded, so that "(@1:2000000000)" costs nothing.
using ChannelRanges = std::vector<std::pair<long, long>>;

struct Parameter {
    enum class Kind { Word, Number, String, ChannelList };
    Kind kind = Kind::Word;
    std::string text;  // Word: upper case; String: unquoted; Number: as written
    double number = 0;
    ChannelRanges channels;
};

struct Command {
    bool common = false;  // "*IDN?": nodes holds one node, the name after the star
    bool rooted = false;  // a leading ':'
    std::vector<Node> nodes;
    bool query = false;
    std::vector<Parameter> parameters;
};

// What a line holds: the commands up to the first one that cannot be read,
// and then a syntax error (code -102) that names where it went wrong. The
// commands before the error are carried out; what follows it is not.
struct ParsedLine {
    std::vector<Command> commands;
    bool syntaxError = false;
    std::string detail;
};

// `line` without its LF; a CR before it is taken off here. Pure: no state,
// no allocation beyond what the line holds.
ParsedLine parseLine(std::string_view line);

}  // namespace remote
