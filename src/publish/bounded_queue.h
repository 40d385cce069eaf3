#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace publish {

// Items waiting for a network that may be away, oldest first. Full, it makes
// room by dropping the oldest and counts them: the newest readings are the
// ones a lab looks at first when the network comes back. Pushing takes one
// short lock and never waits for the reader, so the collect path can push.
// Each item keeps a number that grows by one per push, so a reader that sent
// a copy can later remove exactly what it sent, whatever was dropped meanwhile.
template <typename T>
class BoundedQueue {
public:
    struct Entry {
        uint64_t number;
        T value;
    };

    explicit BoundedQueue(std::size_t limit) : limit_(limit == 0 ? 1 : limit) {}

    void push(const T& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (entries_.size() >= limit_) {
            entries_.pop_front();
            ++dropped_;
        }
        entries_.push_back({next_++, value});
    }

    // Takes the oldest item out; false when there is none.
    bool pop(T& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (entries_.empty()) return false;
        value = std::move(entries_.front().value);
        entries_.pop_front();
        return true;
    }

    // Copies of up to `count` oldest items, left in the queue.
    std::vector<Entry> peek(std::size_t count) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t n = count < entries_.size() ? count : entries_.size();
        return std::vector<Entry>(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // Removes the items numbered up to `number` that are still there.
    void removeThrough(uint64_t number) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!entries_.empty() && entries_.front().number <= number) entries_.pop_front();
    }

    // Counts the items still waiting as dropped and removes them (at an end
    // that could not deliver them).
    std::size_t dropAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t n = entries_.size();
        dropped_ += n;
        entries_.clear();
        return n;
    }

    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }
    uint64_t dropped() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }
    std::size_t limit() const { return limit_; }

private:
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    const std::size_t limit_;
    uint64_t next_ = 1;
    uint64_t dropped_ = 0;
};

}  // namespace publish
