/*
 * Holds one connection's errors in arrival order, with a fixed cap and an overflow marker.
 */
#include "remote/error_queue.h"

#include <utility>

namespace remote {

void ErrorQueue::push(Error error) {
    if (errors_.size() < kCapacity) {
        errors_.push_back(std::move(error));
        return;
    }
    // Size stays at kCapacity; a later overflow rewrites the marker with a new one.
    errors_.back() = Error{kQueueOverflow, {}};
}

Error ErrorQueue::pop() {
    if (errors_.empty()) return Error{};
    Error oldest = std::move(errors_.front());
    errors_.pop_front();
    return oldest;
}

}  // namespace remote
