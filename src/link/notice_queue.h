#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "link/controller_link.h"

namespace boardlink {

// Where a collect target keeps the worker's notices until its own thread
// takes them: values under a std::mutex, so that the hand-off is ordered by
// a lock the thread checkers see, whatever wakes the receiving thread.
class NoticeQueue {
public:
    void push(CollectNotice notice) {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(std::move(notice));
    }
    std::optional<CollectNotice> pop() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (notices_.empty()) return std::nullopt;
        CollectNotice notice = std::move(notices_.front());
        notices_.pop_front();
        return notice;
    }

private:
    std::mutex mutex_;
    std::deque<CollectNotice> notices_;
};

}  // namespace boardlink
