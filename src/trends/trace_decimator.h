#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "measure/circuits.h"
#include "trends/block_summaries.h"

namespace record {
class History;
}

namespace trends {

enum class Quantity { Current = 0, Voltage = 1 };

struct TracePoint {
    double key;    // UTC seconds since 1970
    double value;  // NaN: the line breaks here
};
using Trace = std::vector<TracePoint>;

// The twelve traces of a view: per circuit its load current and voltage.
struct TraceSet {
    std::array<std::array<Trace, 2>, measure::kCircuitCount> traces;

    Trace& of(int circuit, Quantity q) { return traces[circuit - 1][static_cast<int>(q)]; }
    const Trace& of(int circuit, Quantity q) const { return traces[circuit - 1][static_cast<int>(q)]; }
};

// The part of the time axis in view, in UTC seconds.
struct TimeWindow {
    double from = 0;
    double to = 0;
};

// Turns the history into traces fit for drawing: each pixel column of the
// view gets at most its minimum and maximum per trace (the one nearer the
// previous column's last point first), so a trace never has more than about
// two points per column however long the history is, and no peak is lost.
// A column holding one sample keeps that sample's own time and value.
// Samples of different segments (a PAUSE or RESET between them) and
// non-finite readouts break the line.
class TraceDecimator {
public:
    explicit TraceDecimator(const record::History& history) : history_(history) {}

    // Fills `out` for the samples in `window` plus the nearest one on either
    // side (so lines run to the edges), reusing its storage. `columns` is the
    // width of the view in pixels.
    void decimate(TimeWindow window, int columns, TraceSet& out);

    // Whether the traces of the last decimate() still stand for `window` and
    // `columns`: the same view of a history that has not changed since.
    bool upToDate(TimeWindow window, int columns) const;

private:
    // What the last traces were made from.
    struct Source {
        TimeWindow window;
        int columns = 0;
        uint64_t appended = 0;
        std::size_t size = 0;
        double oldestUtc = 0;
        double newestUtc = 0;
        bool operator==(const Source& o) const;
    };
    Source sourceOf(TimeWindow window, int columns) const;

    struct Column;
    void foldSample(std::size_t index, Column& column) const;
    static void foldBlock(const BlockSummary& block, Column& column);
    static bool allPresent(const BlockSummary& block);
    void foldRun(const BlockSummary& block, std::size_t from, std::size_t to, Column& column) const;
    void flush(Column& column, TraceSet& out);

    const record::History& history_;
    BlockSummaries blocks_;
    Source last_;
    bool haveLast_ = false;
    // Per circuit: the segment of the last point drawn, and whether a break
    // is owed before the next point of each quantity.
    std::array<SegmentKey, measure::kCircuitCount> lastSegment_{};
    std::array<bool, measure::kCircuitCount> drawn_{};
    std::array<std::array<bool, 2>, measure::kCircuitCount> breakOwed_{};
};

}  // namespace trends
