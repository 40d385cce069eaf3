#include "serve.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_log.h"
#include "pseudo_terminal.h"

namespace evk21sim {
namespace {

// How long the line must be quiet before a command's padding counts as ended.
constexpr long kPauseNs = 20L * 1000 * 1000;

// Sends what fits; a controller whose host never reads loses its replies.
void sendReply(int fd, const char* data, std::size_t n, CommandLog* log) {
    while (n > 0) {
        const ssize_t sent = write(fd, data, n);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            if (log) log->note("reply of " + std::to_string(n) + " bytes lost: nobody reads");
            return;
        }
        data += sent;
        n -= static_cast<std::size_t>(sent);
    }
}

// Reads what the host wrote and answers it. False when the line failed.
bool answerHost(PseudoTerminal& pty, boardlink::sim::SimulatedBoard& board, CommandLog* log) {
    char buffer[4096];
    const ssize_t n = read(pty.master(), buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return true;
    if (log) log->received(buffer, static_cast<std::size_t>(n));
    board.hostWrites(buffer, static_cast<std::size_t>(n));
    if (!board.present()) {
        pty.hangUp();
        if (log) {
            log->pause();
            log->note("controller gone: pseudo-terminal closed");
        }
        return true;
    }
    std::size_t replied = 0;
    while ((replied = board.hostReads(buffer, sizeof buffer)) > 0) sendReply(pty.master(), buffer, replied, log);
    return true;
}

}  // namespace

int serve(PseudoTerminal& pty, boardlink::sim::SimulatedBoard& board, CommandLog* log,
          const volatile std::sig_atomic_t& stopRequested, const sigset_t& waitMask) {
    while (stopRequested == 0) {
        pollfd line{pty.master(), POLLIN, 0};
        const timespec pause{0, kPauseNs};
        const bool timed = log && log->commandOpen();
        // Once the controller is gone nothing is polled: the wait is for the stop alone.
        const int ready = ppoll(&line, pty.isOpen() ? 1 : 0, timed ? &pause : nullptr, &waitMask);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "evk21-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (ready == 0) {
            if (log) log->pause();
            continue;
        }
        if (line.revents & POLLIN) {
            if (!answerHost(pty, board, log)) {
                std::fprintf(stderr, "evk21-sim: read: %s\n", std::strerror(errno));
                return 1;
            }
        } else if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Not expected while the serial end is held open; fail rather than spin.
            std::fprintf(stderr, "evk21-sim: the pseudo-terminal failed\n");
            return 1;
        }
    }
    if (log) log->pause();
    return 0;
}

}  // namespace evk21sim
