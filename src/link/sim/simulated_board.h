#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/sim/board_model.h"
#include "link/sim/command_decoder.h"

namespace boardlink::sim {

// Faults a test or a user can switch on.
struct Faults {
    // What the board answers to "IZ"; empty: no answer at all.
    std::string identification = "QZA4480 EVK21B CURRENT SENSE";
    // Bytes in every reading reply: 7 is right, 0 none, 1..6 short, 8+ long.
    int replyLength = 7;
    // Reading replies that are not hexadecimal.
    bool garbage = false;
    // Drop the reply to every Nth reading command (0: never).
    int dropEvery = 0;
    // The controller disappears once this many reading commands have been
    // received (-1: never): every later open and call fails.
    long goneAfterScans = -1;
};

// The controller's side of the protocol, shared by the in-process simulated
// device and the pseudo-terminal simulator. Thread-safe.
class SimulatedBoard {
public:
    using Clock = std::function<double()>;  // seconds since power-up

    SimulatedBoard();

    // Bytes from the host; any complete commands are answered into the reply queue.
    void hostWrites(const char* data, std::size_t n);
    // Moves up to `n` queued reply bytes to `out`; returns how many.
    std::size_t hostReads(char* out, std::size_t n);
    std::size_t pendingReplyBytes() const;
    void discardPendingReply();

    bool present() const;
    void setFaults(const Faults& faults);
    Faults faults() const;
    void setClock(Clock clock);
    void setJumperGain(double gain);
    void setNoiseCodes(int codes);
    // The latest writes the host made, as received, oldest first (for tests).
    std::vector<std::string> writes() const;
    static constexpr std::size_t kWritesKept = 4096;
    // How many writes writes() keeps. A board serving a program keeps none:
    // 4096 writes of the 256-byte buffer are a megabyte nobody reads.
    void setWritesKept(std::size_t count);
    std::size_t scanCommandsReceived() const;
    // Called for every decoded command (the simulator's log).
    void setCommandObserver(std::function<void(const Command&)> observer);

    // The reading reply text for a code: six upper-case hex digits and CR.
    static std::string readingReply(uint32_t code);

private:
    void answer(const Command& c);
    double inputVolts(const ChannelSelection& sel);

    mutable std::mutex mutex_;
    Faults faults_;
    Clock clock_;
    BoardModel model_;
    CommandDecoder decoder_;
    ChannelSelection selected_;
    // The converter's last result, none before its first conversion.
    std::optional<uint32_t> converted_;
    std::string replyQueue_;
    std::deque<std::string> writes_;
    std::size_t writesKept_ = kWritesKept;
    std::size_t scans_ = 0;
    bool gone_ = false;
    std::function<void(const Command&)> observer_;
};

}  // namespace boardlink::sim
