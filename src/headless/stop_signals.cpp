/*
 * Delivers SIGINT and SIGTERM through Qt's event loop. The constructor blocks both signals and
 * opens a nonblocking signalfd for them. listen watches that descriptor with a QSocketNotifier
 * whose activation runs readPending, and readPending drains the descriptor, passing each signal
 * number to the stored handler.
 */
#include "headless/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace headless {
namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopSignals::StopSignals() {
    const sigset_t set = stopSignals();
    if (const int e = pthread_sigmask(SIG_BLOCK, &set, nullptr); e != 0) {
        throw std::system_error(e, std::generic_category(), "cannot block SIGINT and SIGTERM");
    }
    // SFD_NONBLOCK lets readPending's loop stop once the descriptor is empty instead of blocking
    // the event loop.
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot read SIGINT and SIGTERM");
}

StopSignals::~StopSignals() {
    // The notifier goes first, so nothing watches the descriptor once it is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void StopSignals::listen(std::function<void(int)> handler) {
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readPending(); });
}

void StopSignals::stopListening() {
    notifier_.reset();
    handler_ = nullptr;
}

void StopSignals::readPending() {
    signalfd_siginfo info{};
    // Each read takes one whole signalfd_siginfo. The loop ends at the first short or failed read,
    // which is EAGAIN once the queue is empty. Signals read while no handler is set are dropped.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (handler_) handler_(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace headless
