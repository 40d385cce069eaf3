// evk21-sim: the EVK21 board's USB controller on a pseudo-terminal, answering
// the controller's protocol from the same board model the program's built-in
// simulation uses.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "command_log.h"
#include "link/sim/simulated_board.h"
#include "options.h"
#include "pseudo_terminal.h"
#include "serve.h"

namespace {

// Written only by the signal handler. serve reads it by reference on each pass of its loop.
volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) { g_stop = 1; }

// Blocks the stop signals everywhere but inside the loop's wait, which gets
// the mask that lets them through.
sigset_t blockStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigset_t previous;
    // The stop signals are blocked before their handlers are installed, so one arriving now waits
    // until the loop's wait lets it in.
    sigprocmask(SIG_BLOCK, &stops, &previous);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // With SIGPIPE ignored, a write nobody can receive returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // The returned mask is the caller's old mask with the stop signals removed. ppoll uses it only
    // while waiting, so a stop is delivered only inside the wait.
    sigdelset(&previous, SIGINT);
    sigdelset(&previous, SIGTERM);
    return previous;
}

void configure(boardlink::sim::SimulatedBoard& board, const evk21sim::Options& options) {
    board.setFaults(options.faults);
    if (options.jumperGain) board.setJumperGain(*options.jumperGain);
    if (options.noiseCodes) board.setNoiseCodes(*options.noiseCodes);
    if (options.frozenSeconds) {
        const double seconds = *options.frozenSeconds;
        // A constant clock holds the board at the given time on every query.
        board.setClock([seconds] { return seconds; });
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        // stderr is skipped because "-" reuses it rather than opening a file.
        if (f && f != stderr) std::fclose(f);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "evk21-sim";
    const evk21sim::Options options =
        evk21sim::parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (options.action == evk21sim::Options::Action::Help) {
        std::fputs(evk21sim::usageText(program).c_str(), stdout);
        return 0;
    }
    if (options.action == evk21sim::Options::Action::Error) {
        std::fprintf(stderr, "evk21-sim: %s\n", options.error.c_str());
        return 2;
    }

    std::unique_ptr<std::FILE, FileCloser> logFile;
    if (options.logPath == "-") {
        logFile.reset(stderr);
    } else if (!options.logPath.empty()) {
        // The "e" mode flag opens the file close-on-exec, in the glibc manner.
        logFile.reset(std::fopen(options.logPath.c_str(), "we"));
        if (!logFile) {
            std::fprintf(stderr, "evk21-sim: %s: %s\n", options.logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::unique_ptr<evk21sim::CommandLog> log;
    if (logFile) log = std::make_unique<evk21sim::CommandLog>(logFile.get());

    boardlink::sim::SimulatedBoard board;
    board.setWritesKept(0);  // only tests look at them
    configure(board, options);
    // log is declared before board, so it outlives the board and the observer's reference stays
    // valid.
    if (log) board.setCommandObserver([&log](const boardlink::sim::Command& c) { log->decoded(c); });

    const sigset_t waitMask = blockStopSignals();
    try {
        evk21sim::PseudoTerminal pty;
        // The serial end's path is the first and only stdout line; it is flushed so a reading
        // script gets it at once.
        std::printf("%s\n", pty.clientPath().c_str());
        std::fflush(stdout);
        return evk21sim::serve(pty, board, log.get(), g_stop, waitMask);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "evk21-sim: %s\n", e.what());
        return 1;
    }
}
