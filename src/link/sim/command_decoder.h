#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace boardlink::sim {

// One command as the controller understands it.
struct Command {
    enum class Kind { Identify, Scan };
    Kind kind = Kind::Identify;
    int channelByte = 0;  // Scan only: the two hex digits as a number, e.g. 0xB8
    std::string text;     // the command's characters, without padding
};

// What a channel byte selects on the converter: one input against ground, or
// the difference of an input pair (first minus second).
struct ChannelSelection {
    bool differential = false;
    int first = 0;   // input number 0..15
    int second = 0;  // differential only
};

// High digit B: single input n, low digit n/2 (+8 when n is odd).
// High digit A: the pair 2m, 2m+1, low digit m. Anything else selects nothing.
bool decodeChannelByte(int channelByte, ChannelSelection& out);

// Turns the byte stream the host writes into commands. Blanks, NUL, CR and LF
// between commands are padding; an unknown byte is dropped. A command split
// across writes is held until it is complete.
class CommandDecoder {
public:
    std::vector<Command> feed(const char* data, std::size_t n);

private:
    std::string pending_;
};

}  // namespace boardlink::sim
