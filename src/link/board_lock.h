#pragma once

#include <string>

namespace boardlink {

// An advisory lock on one board, held for as long as the object lives, so that
// two programs never drive one board. It is an flock on a file named after the
// board, in /run/lock (shared by all users) or else $XDG_RUNTIME_DIR; the
// kernel lets it go when the process ends, however it ends.
class BoardLock {
public:
    enum class Outcome { Taken, InUse, Failed };

    BoardLock() = default;
    ~BoardLock();
    BoardLock(BoardLock&& other) noexcept;
    BoardLock& operator=(BoardLock&& other) noexcept;
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    // Tries once, never waits. `key` names the board ("FT4ABCD", "ttyUSB0");
    // characters other than letters, digits, '-' and '_' become '_' in the
    // file name, so a key can never point outside `folder`. Failed: `whyNot`
    // says why (the folder cannot be written, ...).
    Outcome take(const std::string& key, const std::string& folder, std::string& whyNot);
    bool held() const { return fd_ >= 0; }

    // /run/lock where it can be written, else $XDG_RUNTIME_DIR, else /tmp.
    static std::string defaultFolder();
    // The one line a user sees when the lock is held elsewhere.
    static std::string inUseText(const std::string& board);

private:
    int fd_ = -1;
};

}  // namespace boardlink
