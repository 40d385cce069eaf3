#include "trends/trace_decimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "record/history.h"

namespace trends {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaN32 = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// What one pixel column has gathered so far, per circuit and quantity.
struct TraceDecimator::Column {
    int64_t number = 0;
    double centre = 0;
    bool open = false;
    struct Quantity {
        float min = 0;
        float max = 0;
        uint32_t finite = 0;
        uint32_t nonFinite = 0;
        double onlyKey = 0;  // the sample's own time while finite == 1
    };
    std::array<std::array<Quantity, 2>, measure::kCircuitCount> q{};
    std::array<bool, measure::kCircuitCount> touched{};
    std::array<SegmentKey, measure::kCircuitCount> firstSegment{};
    std::array<SegmentKey, measure::kCircuitCount> lastSegment{};

    void touch(int c, SegmentKey segment) {
        if (!touched[c]) firstSegment[c] = segment;
        touched[c] = true;
        lastSegment[c] = segment;
    }
    void add(int c, int k, float value, double key) {
        Quantity& x = q[c][k];
        if (!std::isfinite(value)) {
            ++x.nonFinite;
            return;
        }
        if (x.finite == 0) {
            x.min = value;
            x.max = value;
            x.onlyKey = key;
        } else {
            x.min = std::min(x.min, value);
            x.max = std::max(x.max, value);
        }
        ++x.finite;
    }
};

void TraceDecimator::foldSample(std::size_t index, Column& column) const {
    const record::Sample& s = history_.at(index);
    const SegmentKey segment = segmentOf(s);
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        if (!s.isChosen(c + 1)) continue;
        column.touch(c, segment);
        // A missing value breaks the line as OVER or ---- does: nothing was read.
        column.add(c, 0, s.isCurrentMissing(c + 1) ? kNaN32 : s.current[c], s.utcSeconds);
        column.add(c, 1, s.isVoltageMissing(c + 1) ? kNaN32 : s.voltage[c], s.utcSeconds);
    }
}

void TraceDecimator::foldBlock(const BlockSummary& block, Column& column) {
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        if (((block.chosen >> c) & 1U) == 0) continue;
        column.touch(c, block.segment);
        for (int k = 0; k < 2; ++k) {
            Column::Quantity& x = column.q[c][k];
            const uint16_t n = block.finite[c][k];
            x.nonFinite += static_cast<uint32_t>(BlockSummaries::kBlockSize - n);
            if (n == 0) continue;
            if (x.finite == 0) {
                x.min = block.min[c][k];
                x.max = block.max[c][k];
                x.onlyKey = column.centre;  // the block's own times are not kept
            } else {
                x.min = std::min(x.min, block.min[c][k]);
                x.max = std::max(x.max, block.max[c][k]);
            }
            x.finite += n;
        }
    }
}

bool TraceDecimator::allPresent(const BlockSummary& block) {
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        if (((block.chosen >> c) & 1U) == 0) continue;
        if (block.finite[c][0] != BlockSummaries::kBlockSize || block.finite[c][1] != BlockSummaries::kBlockSize) {
            return false;
        }
    }
    return true;
}

// What foldSample does for each sample of [from, to), for samples of one
// block that allPresent() vouches for: one segment, one choice of circuits,
// every value finite and read, so no value needs looking at on its own.
void TraceDecimator::foldRun(const BlockSummary& block, std::size_t from, std::size_t to, Column& column) const {
    std::array<float, measure::kCircuitCount> lowCurrent = history_.at(from).current;
    std::array<float, measure::kCircuitCount> highCurrent = lowCurrent;
    std::array<float, measure::kCircuitCount> lowVoltage = history_.at(from).voltage;
    std::array<float, measure::kCircuitCount> highVoltage = lowVoltage;
    for (std::size_t i = from + 1; i < to; ++i) {
        const record::Sample& s = history_.at(i);
        for (int c = 0; c < measure::kCircuitCount; ++c) {
            lowCurrent[c] = std::min(lowCurrent[c], s.current[c]);
            highCurrent[c] = std::max(highCurrent[c], s.current[c]);
            lowVoltage[c] = std::min(lowVoltage[c], s.voltage[c]);
            highVoltage[c] = std::max(highVoltage[c], s.voltage[c]);
        }
    }
    const double firstKey = history_.at(from).utcSeconds;
    const auto n = static_cast<uint32_t>(to - from);
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        if (((block.chosen >> c) & 1U) == 0) continue;
        column.touch(c, block.segment);
        const float low[2] = {lowCurrent[c], lowVoltage[c]};
        const float high[2] = {highCurrent[c], highVoltage[c]};
        for (int k = 0; k < 2; ++k) {
            Column::Quantity& x = column.q[c][k];
            if (x.finite == 0) {
                x.min = low[k];
                x.max = high[k];
                x.onlyKey = firstKey;
            } else {
                x.min = std::min(x.min, low[k]);
                x.max = std::max(x.max, high[k]);
            }
            x.finite += n;
        }
    }
}

void TraceDecimator::flush(Column& column, TraceSet& out) {
    if (!column.open) return;
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        if (!column.touched[c]) continue;
        const bool newSegment = drawn_[c] && column.firstSegment[c] != lastSegment_[c];
        for (int k = 0; k < 2; ++k) {
            Trace& trace = out.traces[c][k];
            const Column::Quantity& x = column.q[c][k];
            if (x.finite == 0) {
                // Only OVER or ---- here: nothing to draw, and no line across.
                breakOwed_[c][k] = true;
                continue;
            }
            // A column that also held OVER or ---- is cut off on both sides:
            // where in the column they fell is not known.
            const bool broken = x.nonFinite > 0;
            const double key = x.finite == 1 ? x.onlyKey : column.centre;
            if ((newSegment || broken || breakOwed_[c][k]) && !trace.empty()) trace.push_back({key, kNaN});
            breakOwed_[c][k] = broken;
            // The end nearer the line's last point first: a dense trace is a
            // band of strokes from min to max, and a line across the band from
            // one column to the next would only paint its pixels again.
            const double last = trace.empty() ? kNaN : trace.back().value;
            const bool maxFirst = std::abs(last - x.max) < std::abs(last - x.min);
            trace.push_back({key, maxFirst ? x.max : x.min});
            if (x.max != x.min) trace.push_back({key, maxFirst ? x.min : x.max});
        }
        drawn_[c] = true;
        lastSegment_[c] = column.lastSegment[c];
    }
    column = Column{};
}

bool TraceDecimator::Source::operator==(const Source& o) const {
    return window.from == o.window.from && window.to == o.window.to && columns == o.columns && appended == o.appended &&
           size == o.size && oldestUtc == o.oldestUtc && newestUtc == o.newestUtc;
}

// The history's count of appends alone would miss a history cleared and
// filled again to the same count; its two ends' times would not.
TraceDecimator::Source TraceDecimator::sourceOf(TimeWindow window, int columns) const {
    Source s;
    s.window = window;
    s.columns = std::max(columns, 1);
    s.appended = history_.appended();
    s.size = history_.size();
    if (!history_.empty()) {
        s.oldestUtc = history_.at(0).utcSeconds;
        s.newestUtc = history_.newest().utcSeconds;
    }
    return s;
}

bool TraceDecimator::upToDate(TimeWindow window, int columns) const {
    return haveLast_ && last_ == sourceOf(window, columns);
}

void TraceDecimator::decimate(TimeWindow window, int columns, TraceSet& out) {
    last_ = sourceOf(window, columns);
    haveLast_ = true;
    for (auto& perCircuit : out.traces) {
        for (Trace& t : perCircuit) t.clear();
    }
    drawn_ = {};
    breakOwed_ = {};
    blocks_.update(history_);
    if (history_.empty() || !(window.to > window.from)) return;

    columns = std::max(columns, 1);
    const double width = (window.to - window.from) / columns;
    std::size_t begin = history_.lowerBound(window.from);
    std::size_t end = history_.lowerBound(window.to);
    if (begin > 0) --begin;
    if (end < history_.size()) ++end;

    const auto columnOf = [&](double utc) { return static_cast<int64_t>(std::floor((utc - window.from) / width)); };
    Column column;
    const auto enter = [&](int64_t number) {
        if (column.open && column.number == number) return;
        flush(column, out);
        column.open = true;
        column.number = number;
        column.centre = window.from + (static_cast<double>(number) + 0.5) * width;
    };

    for (std::size_t i = begin; i < end;) {
        const BlockSummary* block =
            (i + BlockSummaries::kBlockSize <= end) ? blocks_.completeBlockAt(history_, i) : nullptr;
        if (block != nullptr) {
            const int64_t first = columnOf(block->firstUtc);
            if (first == columnOf(block->lastUtc)) {
                enter(first);
                foldBlock(*block, column);
                i += BlockSummaries::kBlockSize;
                continue;
            }
            if (allPresent(*block)) {
                // A block across a column edge: its samples go in runs, one
                // per column, as they would one by one.
                const std::size_t blockEnd = i + BlockSummaries::kBlockSize;
                while (i < blockEnd) {
                    const int64_t number = columnOf(history_.at(i).utcSeconds);
                    // Times only grow: the run ends where the next column begins.
                    std::size_t runEnd = i + 1;
                    for (std::size_t high = blockEnd; runEnd < high;) {
                        const std::size_t middle = runEnd + (high - runEnd) / 2;
                        if (columnOf(history_.at(middle).utcSeconds) == number) {
                            runEnd = middle + 1;
                        } else {
                            high = middle;
                        }
                    }
                    enter(number);
                    foldRun(*block, i, runEnd, column);
                    i = runEnd;
                }
                continue;
            }
        }
        enter(columnOf(history_.at(i).utcSeconds));
        foldSample(i, column);
        ++i;
    }
    flush(column, out);
}

}  // namespace trends
