#pragma once

#include <cstddef>
#include <deque>

#include "remote/scpi_error.h"

namespace remote {

// One connection's errors, oldest first. When it is full the newest entry
// gives way to -350 (queue overflow), so a client that never reads its
// errors costs a fixed amount of memory and still learns that some were lost.
class ErrorQueue {
public:
    static constexpr std::size_t kCapacity = 16;

    void push(Error error);
    // The oldest error, or 0 "No error" when there is none.
    Error pop();
    void clear() { errors_.clear(); }
    std::size_t size() const { return errors_.size(); }

private:
    std::deque<Error> errors_;
};

}  // namespace remote
