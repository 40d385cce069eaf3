#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "measure/circuits.h"
#include "record/history.h"
#include "record/statistics.h"

namespace record {

// The figures of a stretch of history, per circuit: what Statistics shows for
// a run, for any range of samples.
struct RangeFigures {
    // Index n-1: circuit n, set when the circuit is chosen in any sample of the range.
    std::array<std::optional<CircuitStatistics>, measure::kCircuitCount> circuits{};
    uint64_t cycles = 0;

    bool has(int circuit) const;
    CircuitStatistics circuit(int circuit) const;
};

// The figures a run's Statistics hold, in the same form.
RangeFigures figuresOf(const Statistics& statistics);

// Statistics of any range of a history's samples by the rules of Statistics
// (missing values left out, trapezoids only between samples of one stretch
// of one run), in time that does not grow with the range: samples are folded
// into summaries of aligned blocks as they arrive, and a range is read as a
// few samples at each end and the blocks between. Means and spreads of blocks
// are joined by the pairwise update of Chan et al., so a long range keeps the
// precision of Welford's method rather than that of raw sums of squares.
//
// A range across a new run covers both runs, the gap left out. Window's
// thread only, like the history.
class RangeStatistics {
public:
    // Folds in whatever the history gained since the last call, and forgets
    // what it no longer holds. O(new samples); a cleared or replaced history
    // is folded afresh.
    void update(const History& history);

    // The figures of history samples first..last, both included (indices as
    // History::at takes them). Empty when first > last. Call update() first.
    RangeFigures over(const History& history, std::size_t first, std::size_t last) const;

    // Samples per block, and blocks per superblock.
    static constexpr std::size_t kBlockSize = 64;
    static constexpr std::size_t kBlocksPerSuper = 64;

    // The samples of a stretch of history, and the intervals that lead into
    // each of them from the sample before.
    struct Part {
        std::array<CircuitFigures, measure::kCircuitCount> circuits{};
        uint64_t cycles = 0;

        void addSample(const Sample& sample);
        void addInterval(const Sample& before, const Sample& after);
        void join(const Part& other);
    };

private:
    struct Level {
        std::size_t size = 0;  // samples per part
        std::deque<Part> parts;
        uint64_t first = 0;  // part number of parts.front()
    };
    void reset();
    static Part& partFor(Level& level, uint64_t absolute);
    void fold(uint64_t absolute, const Sample& sample, const Sample* before);
    void forgetBefore(uint64_t absolute);
    const Part* partAt(const Level& level, uint64_t absolute) const;

    std::array<Level, 2> levels_{Level{kBlockSize, {}, 0}, Level{kBlockSize * kBlocksPerSuper, {}, 0}};
    uint64_t seen_ = 0;  // history.appended() at the last update
    bool started_ = false;
};

}  // namespace record
