#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace evk21sim {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    try {
        if (grantpt(master_) != 0) fail("grantpt");
        if (unlockpt(master_) != 0) fail("unlockpt");
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0) fail("ptsname");
        clientPath_ = name;

        // Raw both ways: no echo, no CR/LF translation, no signal characters.
        // A pseudo-terminal's settings live on its serial end, so this also
        // holds for a client that does not set them itself.
        termios mode{};
        if (tcgetattr(master_, &mode) != 0) fail("tcgetattr");
        cfmakeraw(&mode);
        if (tcsetattr(master_, TCSANOW, &mode) != 0) fail("tcsetattr");

        heldClient_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (heldClient_ < 0) fail("open serial end");
        // A reply must never stall the loop when nobody reads it.
        const int flags = fcntl(master_, F_GETFL);
        if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
    } catch (...) {
        hangUp();
        releaseNumber();
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    hangUp();
    releaseNumber();
}

// The serial end stays held after the hang-up: a pseudo-terminal's number is
// free for the next one only once both ends are closed, and a client that
// opens the old path must find the gone controller (EIO), not a new
// simulator that happened to get the same number.
void PseudoTerminal::hangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void PseudoTerminal::releaseNumber() {
    if (heldClient_ >= 0) close(heldClient_);
    heldClient_ = -1;
}

}  // namespace evk21sim
