#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "measure/circuits.h"
#include "record/cycle.h"

namespace record {

// One cycle as history keeps it: 64 bytes, so that a million fit in 64 MB.
// The inputs and colours are left out (colours follow from the values and
// the limit table).
struct Sample {
    double utcSeconds = 0;  // seconds since 1970-01-01T00:00:00Z
    uint32_t run = 0;
    uint8_t stretch = 0;         // Cycle::stretch, truncated: only changes matter
    uint8_t chosen = 0;          // Cycle::chosen
    uint8_t currentMissing = 0;  // bit n-1: circuit n's current is missing (Load::currentMissing)
    uint8_t voltageMissing = 0;  // likewise its voltage
    std::array<float, measure::kCircuitCount> current{};
    std::array<float, measure::kCircuitCount> voltage{};

    bool isChosen(int circuit) const { return hasBit(chosen, circuit); }
    bool isCurrentMissing(int circuit) const { return hasBit(currentMissing, circuit); }
    bool isVoltageMissing(int circuit) const { return hasBit(voltageMissing, circuit); }

private:
    static bool hasBit(uint8_t mask, int circuit) {
        return circuit >= 1 && circuit <= measure::kCircuitCount && ((mask >> (circuit - 1)) & 1U) != 0;
    }
};
static_assert(sizeof(Sample) == 64, "a million samples are meant to fit in 64 MB");

// The newest cycles, oldest first, in a ring of fixed capacity: appending is
// O(1) and allocates nothing once the ring has grown to its capacity; when it
// is full the oldest sample gives way. Window's thread only.
class History {
public:
    // About two weeks at one cycle every 1.3 s.
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

    explicit History(std::size_t capacity = kDefaultCapacity);

    void append(const Cycle& cycle);
    void append(const Sample& sample);
    void clear();

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // 0 is the oldest sample held, size() - 1 the newest.
    const Sample& at(std::size_t index) const;
    const Sample& newest() const { return at(size_ - 1); }
    // Every sample ever appended (not reset by the ring giving way; reset by
    // clear()), so that a view can tell how many are new since it last looked.
    uint64_t appended() const { return appended_; }

    // The index of the first sample whose utcSeconds is not below `utcSeconds`
    // (size() if none): samples are appended in time order.
    std::size_t lowerBound(double utcSeconds) const;

private:
    std::size_t capacity_;
    std::vector<Sample> ring_;
    std::size_t head_ = 0;  // index in ring_ of the oldest sample
    std::size_t size_ = 0;
    uint64_t appended_ = 0;
};

Sample toSample(const Cycle& cycle);

}  // namespace record
