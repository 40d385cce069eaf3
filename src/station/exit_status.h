#pragma once

#include <string>
#include <utility>

namespace station {

// How a program's run ended, whichever program ran it.
enum class Failure {
    None,          // the window was closed; the duration ran out or a stop signal came
    NoThread,      // the system refused the worker thread
    Usage,         // an option, a value or a file given that cannot be used
    NoBoard,       // no board identified itself, or another program drives it
    BoardStopped,  // the board stopped answering (more than five failed replies in a row)
    CannotRecord,  // the recording of the command line cannot be made, or a write to it failed
    AlarmFired,    // an alarm fired and --fail-on-alarm was given
};

enum class Program { Window, Logger };

// The one table from failures to exit statuses: README's table of exit
// statuses is checked against it (scripts/check-exit-statuses.py reads the
// rows between the markers), so a change here shows there.
struct ExitRow {
    Failure failure;
    int window;  // -1: the window program never ends so
    int logger;
    const char* meaning;
};

// clang-format off
// exit-statuses
inline constexpr ExitRow kExitStatuses[] = {
    {Failure::None,         0,  0, "the window was closed; the duration ran out or a stop signal came"},
    {Failure::NoThread,    -1,  1, "the system refused a thread for the acquisition worker"},
    {Failure::Usage,        2,  2, "usage error: an option, a value or a file that cannot be used"},
    {Failure::NoBoard,      1,  3, "no board identified itself, or another program drives it"},
    {Failure::BoardStopped, 1,  4, "the board stopped answering (the rows up to then are kept)"},
    {Failure::CannotRecord, 5,  5, "the recording of --record cannot be made, or a write to it failed"},
    {Failure::AlarmFired,  -1,  6, "an alarm fired and --fail-on-alarm was given"},
};
// exit-statuses
// clang-format on

constexpr int exitStatus(Failure failure, Program program) {
    for (const ExitRow& row : kExitStatuses) {
        if (row.failure == failure) return program == Program::Window ? row.window : row.logger;
    }
    return 1;
}

// What an operation of the run gives back: done, or the failure with one line
// for the user (without the program's name).
struct Result {
    Failure failure = Failure::None;
    std::string problem;

    bool ok() const { return failure == Failure::None; }
    static Result done() { return {}; }
    static Result failed(Failure failure, std::string problem) { return {failure, std::move(problem)}; }
};

}  // namespace station
