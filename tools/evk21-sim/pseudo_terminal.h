#pragma once

#include <string>

namespace evk21sim {

// A pseudo-terminal pair: the simulator serves the master, the program under
// test opens the serial end by its path. The simulator holds the serial end
// open itself, so that a client's last close neither hangs the master up nor
// lets the path disappear between a close and the next open.
class PseudoTerminal {
public:
    // Throws std::system_error when no pair can be had.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    const std::string& clientPath() const { return clientPath_; }
    bool isOpen() const { return master_ >= 0; }

    // The controller is gone: its end closes, a client's open descriptor is
    // hung up (reads end, writes fail) and new opens of the path fail.
    void hangUp();

private:
    void releaseNumber();

    int master_ = -1;
    int heldClient_ = -1;
    std::string clientPath_;
};

}  // namespace evk21sim
