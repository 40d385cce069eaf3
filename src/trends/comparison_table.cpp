/*
 * Fills a table that compares two recordings circuit by circuit. refresh computes each recording's
 * statistics over the whole of it or over a shared elapsed range, then gives a row to every
 * circuit present in either. Figure cells are written through setFigure, which stores the number
 * as Qt::UserRole and shows a dash for NaN. rowOf finds a circuit's row from the number stored in
 * its name cell.
 */
#include "trends/comparison_table.h"

#include <QHeaderView>
#include <cmath>

#include "lookback/recording_statistics.h"
#include "trends/circuit_style.h"
#include "trends/figure_texts.h"

namespace trends {
namespace {

// The statistics of the rows within `range` of the recording's start, or of
// all of them; none when no row lies there.
record::Statistics statisticsWithin(const lookback::Recording& r, std::optional<ElapsedRange> range) {
    // An empty recording has no first row to count elapsed time from, so it returns before
    // utcMs.front() is read.
    if (r.rows() == 0) return record::Statistics{};
    if (!range) return lookback::statisticsOver(r, 0, r.rows() - 1);
    const int64_t start = r.utcMs.front();
    const auto bound = [start](double seconds) {
        lookback::TimeBound b;
        b.utc = true;
        // Elapsed seconds are counted from this recording's own first row. With a start of 1000000
        // ms, 2.5 s becomes 1002500 ms, so each recording is measured from its own beginning.
        b.utcMs = start + std::llround(seconds * 1000.0);
        return b;
    };
    const std::optional<lookback::RowRange> rows = lookback::rowsBetween(r, bound(range->from), bound(range->to));
    // When no row lies between the bounds, the default statistics make every circuit absent.
    return rows ? lookback::statisticsOver(r, rows->first, rows->last) : record::Statistics{};
}

}  // namespace

ComparisonTable::ComparisonTable(QWidget* parent) : QTableWidget(0, kColumns, parent) {
    setObjectName(QStringLiteral("comparisonTable"));
    setHorizontalHeaderLabels({tr("Circuit"), tr("Mean I"), tr("Reference"), tr("Difference"), tr("Mean V"),
                               tr("Reference"), tr("Difference"), tr("Charge"), tr("Reference"), tr("Difference")});
    verticalHeader()->hide();
    // Rows as close as the statistics table's above it.
    verticalHeader()->setMinimumSectionSize(1);
    // Each row is one text line plus 6 pixels tall, and refresh uses the same size to fix the
    // table's height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setToolTip(
        tr("The recording against the reference: the difference is the recording's figure less the "
           "reference's"));
}

void ComparisonTable::refresh(const lookback::Recording& recording, const lookback::Recording& reference,
                              std::optional<ElapsedRange> range) {
    const record::Statistics mine = statisticsWithin(recording, range);
    const record::Statistics theirs = statisticsWithin(reference, range);
    int rows = 0;
    // Rows are counted first so the table is sized before it is filled. A circuit needs statistics
    // in only one recording to get a row.
    for (int c = 1; c <= measure::kCircuitCount; ++c) rows += mine.has(c) || theirs.has(c) ? 1 : 0;
    setRowCount(rows);
    int row = 0;
    for (int c = 1; c <= measure::kCircuitCount; ++c) {
        if (!mine.has(c) && !theirs.has(c)) continue;
        const measure::Circuit& table = measure::kCircuits[c - 1];
        auto* name = new QTableWidgetItem(circuitName(c));
        name->setData(Qt::DecorationRole, circuitColour(c));
        // rowOf looks the row up by this number.
        name->setData(Qt::UserRole, c);
        setItem(row, kCircuit, name);
        // A circuit absent from one side gets default statistics, and the lambda below judges
        // those by their n.
        const record::CircuitStatistics a = mine.has(c) ? mine.circuit(c) : record::CircuitStatistics{};
        const record::CircuitStatistics b = theirs.has(c) ? theirs.circuit(c) : record::CircuitStatistics{};
        // Fills three adjacent columns starting at first: the recording's mean, the reference's
        // mean and their difference. A side with n == 0 gives NaN, shown as a dash, and the
        // difference needs samples on both sides.
        const auto means = [&](int first, const record::Summary& x, const record::Summary& y, measure::Pattern p,
                               measure::Unit u) {
            const double none = std::nan("");
            setFigure(row, first, x.n > 0 ? x.mean : none, levelText(x.mean, p, u));
            setFigure(row, first + 1, y.n > 0 ? y.mean : none, levelText(y.mean, p, u));
            setFigure(row, first + 2, x.n > 0 && y.n > 0 ? x.mean - y.mean : none, levelText(x.mean - y.mean, p, u));
        };
        means(kCurrent, a.current, b.current, table.currentPattern, measure::Unit::Amperes);
        means(kVoltage, a.voltage, b.voltage, table.voltagePattern, measure::Unit::Volts);
        setFigure(row, kCharge, a.chargeAh, chargeText(a.chargeAh));
        setFigure(row, kReferenceCharge, b.chargeAh, chargeText(b.chargeAh));
        setFigure(row, kChargeDifference, a.chargeAh - b.chargeAh, chargeText(a.chargeAh - b.chargeAh));
        ++row;
    }
    // As tall as its rows: the height is the plots'.
    setFixedHeight(horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() +
                   2 * frameWidth());
}

void ComparisonTable::setFigure(int row, int column, double value, const QString& text) {
    // NaN shows as a dash whatever text was formed, while the value is still stored as UserRole.
    auto* cell = new QTableWidgetItem(std::isnan(value) ? QStringLiteral("—") : text);
    cell->setData(Qt::UserRole, value);
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setItem(row, column, cell);
}

int ComparisonTable::rowOf(int circuit) const {
    // This is a linear search over at most kCircuitCount rows.
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row, kCircuit)->data(Qt::UserRole).toInt() == circuit) return row;
    }
    return -1;
}

}  // namespace trends
