#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "measure/circuits.h"
#include "trends/segment.h"

namespace record {
class History;
}

namespace trends {

// Min/max of a fixed run of consecutive history samples, kept up to date as
// cycles arrive, so that drawing a long history reads one summary per block
// instead of every sample.
struct BlockSummary {
    double firstUtc = 0;
    double lastUtc = 0;
    SegmentKey segment = 0;
    uint8_t chosen = 0;
    // False once the block holds samples of two segments or two choices of
    // circuits: such a block is drawn sample by sample.
    bool uniform = true;
    // True when the block's first sample is the first of its block index: a
    // block picked up in the middle (the history gave way, or a view was
    // attached late) never becomes complete.
    bool fromStart = false;
    uint16_t folded = 0;
    // [circuit-1][0 current, 1 voltage]; finite values only.
    std::array<std::array<float, 2>, measure::kCircuitCount> min{};
    std::array<std::array<float, 2>, measure::kCircuitCount> max{};
    std::array<std::array<uint16_t, 2>, measure::kCircuitCount> finite{};
};

// Summaries of blocks of kBlockSize samples, aligned to the history's append
// count so that they stay valid while the ring gives way at its old end.
class BlockSummaries {
public:
    static constexpr std::size_t kBlockSize = 64;

    // Folds in whatever the history gained since the last call; drops blocks
    // the history no longer holds completely. O(new samples).
    void update(const record::History& history);

    // The summary of the block that starts at history index `index`, if that
    // index begins a block, the block is complete and uniform; else nullptr.
    const BlockSummary* completeBlockAt(const record::History& history, std::size_t index) const;

private:
    void reset();
    void fold(uint64_t absoluteIndex, const record::Sample& sample);

    std::deque<BlockSummary> blocks_;
    uint64_t firstBlock_ = 0;  // block number of blocks_.front()
    uint64_t seen_ = 0;        // history.appended() at the last update
};

}  // namespace trends
