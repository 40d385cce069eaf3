#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "link/sim/command_decoder.h"

namespace evk21sim {

// One line per command the host sent: seconds since start when it arrived, the
// bytes the host sent for it and its text. A command's bytes are its text and
// the padding after it, up to the next command or a pause on the line, so a
// scan command written as a 256-byte buffer shows as 256 bytes.
class CommandLog {
public:
    explicit CommandLog(std::FILE* out);

    // Every byte read from the line, in order, before the board decodes it.
    void received(const char* data, std::size_t n);
    // A command the board decoded from the bytes received so far.
    void decoded(const boardlink::sim::Command& command);
    // The line has been quiet: the open command has all its bytes.
    void pause();
    // Whether a command waits for its padding to end.
    bool commandOpen() const { return open_; }
    // A line about the simulator itself.
    void note(const std::string& text);

private:
    double now() const;
    void finishOpen(std::size_t frameBytes);

    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    std::string unframed_;  // from the open command's first byte (or the last finished one's end)
    bool open_ = false;
    std::string openText_;
    double openAt_ = 0;
};

}  // namespace evk21sim
