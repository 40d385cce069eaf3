#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "remote/error_queue.h"
#include "remote/file_folder.h"
#include "remote/header_pattern.h"
#include "remote/instrument.h"
#include "remote/parser.h"
#include "remote/reply_text.h"

namespace remote {

// What one connection keeps between its commands.
struct Client {
    ErrorQueue errors;
    // The header path the next command of the same line is relative to
    // ("MEAS:CURR?;VOLT?" asks MEAS:VOLT?). Empty at the start of a line.
    std::vector<Node> path;
};

// A MEASure query waiting for the next complete cycle.
struct Measurement {
    Quantity quantity = Quantity::Current;
    uint8_t circuits = 0;
};

// What a command did: a reply line for a query, an error for the client's
// queue, or a measurement to answer when the next cycle is complete.
struct Outcome {
    std::optional<std::string> reply;
    std::optional<Error> error;
    std::optional<Measurement> wait;
};

// The command table and what every command does, for all connections of
// one server: they act on one instrument.
class Commands {
public:
    Commands(Instrument& instrument, FileFolder folder, std::string version);
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    Outcome execute(const Command& command, Client& client);
    // The reply to a waiting measurement once `cycle` has completed.
    Outcome measured(const Measurement& measurement, const record::Cycle& cycle) const;
    // Every completed cycle, to know when its run began.
    void cycleCompleted(const record::Cycle& cycle);

    // The parts a command handler works with.
    struct Context;
    struct Call;
    using Handler = Outcome (*)(Context& context, const Call& call);

private:
    struct Entry {
        HeaderPattern pattern;
        Handler handler;
        std::size_t minParameters;
        std::size_t maxParameters;
    };
    const Entry* find(const Command& command, int& suffix, bool& otherForm) const;

    std::vector<Entry> table_;
    std::unique_ptr<Context> context_;
};

}  // namespace remote
