/*
 * Takes a non-blocking exclusive flock on a per-board file and keeps the descriptor until
 * destruction, a move-assignment or a later successful take closes it. Keys are sanitised into
 * file names, and defaultFolder() picks the folder.
 */
#include "link/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace boardlink {
namespace {

std::string fileNamePart(const std::string& key) {
    // An empty key becomes "unnamed" and long keys are cut to 128 characters, so "ttyUSB0/x" gives
    // "ttyUSB0_x".
    std::string out = key.empty() ? "unnamed" : key.substr(0, 128);
    for (char& c : out) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return out;
}

}  // namespace

BoardLock::~BoardLock() {
    if (fd_ >= 0) ::close(fd_);
}

BoardLock::BoardLock(BoardLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

BoardLock& BoardLock::operator=(BoardLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

BoardLock::Outcome BoardLock::take(const std::string& key, const std::string& folder, std::string& whyNot) {
    const std::string path = folder + "/currentsense-board-" + fileNamePart(key) + ".lock";
    // Read-only is enough for flock, and works on a file another user made.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        whyNot = "cannot open the lock file " + path + " (" + std::strerror(errno) + ")";
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close() can change it; only EWOULDBLOCK, another holder, counts as
        // InUse.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome::InUse;
        whyNot = "cannot lock " + path + " (" + std::strerror(error) + ")";
        return Outcome::Failed;
    }
    // The old lock is dropped only after the new one is taken, so a failed take keeps it.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Outcome::Taken;
}

std::string BoardLock::defaultFolder() {
    // Each folder must be writable and searchable; a relative or unset XDG_RUNTIME_DIR is skipped.
    if (::access("/run/lock", W_OK | X_OK) == 0) return "/run/lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && ::access(runtime, W_OK | X_OK) == 0) return runtime;
    return "/tmp";
}

std::string BoardLock::inUseText(const std::string& board) {
    return "the board " + board + " is in use by another program";
}

}  // namespace boardlink
