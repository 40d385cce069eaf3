/*
 * Keeps per-block min/max summaries in step with the history. update reads only the samples
 * appended since its last call, and fold adds each one to the block its absolute index falls in.
 * completeBlockAt turns a ring index back into that absolute numbering. Blocks are numbered by
 * absolute index divided by kBlockSize, so the ring giving way at its old end never renumbers
 * them.
 */
#include "trends/block_summaries.h"

#include <algorithm>
#include <cmath>

#include "record/history.h"

namespace trends {

namespace {

// Each circuit and quantity counts its own finite values. The first one seeds both min and max, so
// the zero-initialised arrays never take part. A count below folded shows that values were
// skipped.
void foldValue(BlockSummary& b, int c, int q, float v) {
    if (!std::isfinite(v)) return;
    auto& n = b.finite[c][q];
    if (n == 0) {
        b.min[c][q] = v;
        b.max[c][q] = v;
    } else {
        b.min[c][q] = std::min(b.min[c][q], v);
        b.max[c][q] = std::max(b.max[c][q], v);
    }
    ++n;
}

}  // namespace

void BlockSummaries::reset() {
    blocks_.clear();
    firstBlock_ = 0;
    seen_ = 0;
}

void BlockSummaries::update(const record::History& history) {
    const uint64_t appended = history.appended();
    if (appended < seen_) reset();  // the history was cleared
    // This is the absolute index of history.at(0). For example, appended 200 and size 150 give
    // oldest 50, and the loop starts at the later of that and seen_.
    const uint64_t oldest = appended - history.size();
    for (uint64_t a = std::max(seen_, oldest); a < appended; ++a) {
        fold(a, history.at(static_cast<std::size_t>(a - oldest)));
    }
    seen_ = appended;
    // A block whose first samples have given way no longer summarises what
    // the history holds.
    while (!blocks_.empty() && firstBlock_ * kBlockSize < oldest) {
        blocks_.pop_front();
        ++firstBlock_;
    }
}

void BlockSummaries::fold(uint64_t absoluteIndex, const record::Sample& sample) {
    const uint64_t blockNumber = absoluteIndex / kBlockSize;
    // A block number past the one after the last kept block means samples were skipped, so the
    // kept blocks cannot be continued.
    if (blocks_.empty() || blockNumber >= firstBlock_ + blocks_.size() + 1) {
        // Nothing to continue from: start afresh at this block.
        blocks_.clear();
        firstBlock_ = blockNumber;
    }
    if (blockNumber == firstBlock_ + blocks_.size()) {
        BlockSummary fresh;
        fresh.firstUtc = sample.utcSeconds;
        fresh.segment = segmentOf(sample);
        fresh.chosen = sample.chosen;
        // Only a block begun at its first index can reach folded == kBlockSize with exactly its
        // own samples.
        fresh.fromStart = absoluteIndex % kBlockSize == 0;
        blocks_.push_back(fresh);
    }
    BlockSummary& b = blocks_.back();
    b.lastUtc = sample.utcSeconds;
    if (segmentOf(sample) != b.segment || sample.chosen != b.chosen) b.uniform = false;
    ++b.folded;
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        if (!sample.isChosen(c + 1)) continue;
        // A missing value counts as not finite: the block shows a break.
        if (!sample.isCurrentMissing(c + 1)) foldValue(b, c, 0, sample.current[c]);
        if (!sample.isVoltageMissing(c + 1)) foldValue(b, c, 1, sample.voltage[c]);
    }
}

const BlockSummary* BlockSummaries::completeBlockAt(const record::History& history, std::size_t index) const {
    // With appended 200 and size 150, index 14 is absolute 64, which starts block 1.
    const uint64_t absoluteIndex = history.appended() - history.size() + index;
    if (absoluteIndex % kBlockSize != 0) return nullptr;
    const uint64_t blockNumber = absoluteIndex / kBlockSize;
    if (blockNumber < firstBlock_ || blockNumber >= firstBlock_ + blocks_.size()) return nullptr;
    const BlockSummary& b = blocks_[static_cast<std::size_t>(blockNumber - firstBlock_)];
    const bool complete = b.fromStart && b.folded == kBlockSize;
    return complete && b.uniform ? &b : nullptr;
}

}  // namespace trends
