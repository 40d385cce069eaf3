#include "record/history.h"

#include "record/csv_text.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace record {

namespace {

// The ring grows in steps like a vector would, but never past its capacity:
// a ring of 10^6 holds 10^6 samples, not the next power of two.
constexpr std::size_t kFirstReserve = 1024;

}  // namespace

History::History(std::size_t capacity) : capacity_(capacity) {
    if (capacity == 0) throw std::invalid_argument("History needs a capacity of at least one sample");
}

void History::append(const Cycle& cycle) { append(toSample(cycle)); }

void History::append(const Sample& sample) {
    ++appended_;
    if (size_ < capacity_) {
        if (ring_.size() == ring_.capacity()) {
            ring_.reserve(std::min(capacity_, std::max(kFirstReserve, 2 * ring_.capacity())));
        }
        ring_.push_back(sample);  // before the ring is full, head_ is 0
        ++size_;
        return;
    }
    ring_[head_] = sample;
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
}

// Keeps the memory: a history that has grown once does not allocate again.
void History::clear() {
    ring_.clear();
    head_ = 0;
    size_ = 0;
    appended_ = 0;
}

const Sample& History::at(std::size_t index) const {
    assert(index < size_);
    const std::size_t slot = head_ + index;
    return ring_[slot < capacity_ ? slot : slot - capacity_];
}

std::size_t History::lowerBound(double utcSeconds) const {
    std::size_t first = 0;
    std::size_t count = size_;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (at(first + half).utcSeconds < utcSeconds) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

Sample toSample(const Cycle& cycle) {
    Sample s;
    // Whole milliseconds, as a recording writes them: a span exported from
    // history then shows the very times the live recording showed.
    s.utcSeconds = static_cast<double>(utcMilliseconds(cycle.utc)) / 1000.0;
    s.run = cycle.run;
    s.stretch = static_cast<uint8_t>(cycle.stretch);
    s.chosen = cycle.chosen;
    for (int circuit = 1; circuit <= measure::kCircuitCount; ++circuit) {
        if (!cycle.isChosen(circuit)) continue;
        const auto i = static_cast<std::size_t>(circuit - 1);
        const Load& load = cycle.loads[i];
        const auto bit = static_cast<uint8_t>(1U << i);
        // A missing value keeps no number: nothing can mistake it for one.
        s.current[i] = load.currentMissing ? 0.0f : load.current;
        s.voltage[i] = load.voltageMissing ? 0.0f : load.voltage;
        if (load.currentMissing) s.currentMissing |= bit;
        if (load.voltageMissing) s.voltageMissing |= bit;
    }
    return s;
}

}  // namespace record
