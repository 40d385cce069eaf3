/*
 * Shows per-circuit figures as table rows refilled by refresh() through setCell(), which also
 * records in wanted_ the widest text each column has needed. fitColumns() turns those wants into
 * widths that fit the viewport, shrinking the circuit column first. The selection is tracked by
 * circuit number, kept in each circuit cell's UserRole, so it survives rows moving. Signal
 * blocking and selecting_ keep changes made in code from emitting circuitSelected.
 */
#include "trends/statistics_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>

#include "measure/circuits.h"
#include "record/range_statistics.h"
#include "record/statistics.h"
#include "trends/cell_text_delegate.h"
#include "trends/circuit_style.h"
#include "trends/figure_texts.h"

namespace trends {

namespace {

// Min, mean, max and spread of each quantity must stay four adjacent columns in this order, as
// fillRow's levels writes from the first onward.
enum Column {
    kCircuit,
    kCount,
    kCurrentMin,
    kCurrentMean,
    kCurrentMax,
    kCurrentSpread,
    kVoltageMin,
    kVoltageMean,
    kVoltageMax,
    kVoltageSpread,
    kCharge,
    kEnergy,
    kTime,
    kColumnCount
};

// Room around a text within its cell, as the item delegate draws it.
constexpr int kCellPadding = 12;

const char* const kHeaders[kColumnCount] = {"Circuit", "n",     "I min", "I mean", "I max",  "I σ",      "V min",
                                            "V mean",  "V max", "V σ",   "Charge", "Energy", "Acquiring"};

}  // namespace

StatisticsTable::StatisticsTable(QWidget* parent) : QTableWidget(0, kColumnCount, parent) {
    setObjectName(QStringLiteral("statisticsTable"));
    setAccessibleName(tr("Statistics per circuit"));
    QStringList headers;
    for (const char* h : kHeaders) headers << tr(h);
    setHorizontalHeaderLabels(headers);
    verticalHeader()->setVisible(false);
    // Rows as tall as their text needs: more of them fit under the plots.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Widths follow the texts (see setCell), but are not measured afresh on
    // every change as ResizeToContents would: that costs milliseconds a cycle.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    resizeColumnsToContents();
    // wanted_ needs a slot per column before remeasureColumns writes it; with no rows yet, each
    // want becomes the header's size hint.
    wanted_.resize(kColumnCount);
    remeasureColumns();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    // Most figures change every cycle: their texts are drawn from kept glyphs.
    delegate_ = new CellTextDelegate(this);
    setItemDelegate(delegate_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &StatisticsTable::onSelectionChanged);
}

void StatisticsTable::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        cell = new QTableWidgetItem(text);
        if (column != kCircuit) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, column, cell);
    } else if (cell->text() != text) {
        cell->setText(text);
    } else {
        // An unchanged text returns before any measuring, so figures that stay the same cost
        // nothing.
        return;
    }
    // A column only ever widens to fit a new text; measuring the one text is cheap.
    if (column == kCircuit) return;  // sized with the row, swatch included
    const int needed = delegate_->textAdvance(font(), text) + kCellPadding;
    // The text's advance plus padding replaces the want only if wider; wantedGrew_ then asks
    // refresh to refit.
    if (needed > wanted_[column]) {
        wanted_[column] = needed;
        wantedGrew_ = true;
    }
}

void StatisticsTable::remeasureColumns() {
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < kColumnCount; ++column) {
        // Each want starts from the header's hint and rises to every cell's text plus padding; the
        // circuit column takes the view's own hint for it instead, which counts the colour swatch.
        int needed = header->sectionSizeHint(column);
        for (int row = 0; row < rowCount() && column != kCircuit; ++row) {
            const QTableWidgetItem* cell = item(row, column);
            if (cell != nullptr)
                needed = std::max(needed, fontMetrics().horizontalAdvance(cell->text()) + kCellPadding);
        }
        // Wants are replaced here rather than only raised, so columns can also narrow.
        wanted_[column] = column == kCircuit ? std::max(needed, sizeHintForColumn(kCircuit)) : needed;
    }
    fitColumns();
}

// The table never scrolls sideways: when the texts need more than its width,
// the circuits' device names give way first (number and colour stay, the
// whole name is in the tooltip and the legend), then every column alike.
void StatisticsTable::fitColumns() {
    wantedGrew_ = false;
    QVector<int> widths = wanted_;
    const int room = viewport()->width();
    int excess = std::accumulate(widths.begin(), widths.end(), 0) - room;
    // Example: wants totalling 1000 px in an 800 px viewport give an excess of 200. A circuit
    // column of 180 with a floor of 100 gives up 80, leaving 120. Every width is then scaled by
    // 800/920, and rounding down keeps the sum within the room.
    if (excess > 0) {
        const int nameFloor =
            iconSize().width() + fontMetrics().horizontalAdvance(QStringLiteral("6 …")) + 2 * kCellPadding;
        // The cut is 0 when the column is already at or under the floor, and never more than the
        // excess.
        const int cut = std::clamp(widths[kCircuit] - nameFloor, 0, excess);
        widths[kCircuit] -= cut;
        excess -= cut;
    }
    if (excess > 0) {
        const double keep = static_cast<double>(room) / std::accumulate(widths.begin(), widths.end(), 0);
        for (int& width : widths) width = static_cast<int>(width * keep);
    }
    for (int column = 0; column < kColumnCount; ++column) {
        if (columnWidth(column) != widths[column]) setColumnWidth(column, widths[column]);
    }
}

void StatisticsTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    // A new viewport width changes the room, so the columns refit after every resize.
    fitColumns();
}

void StatisticsTable::fillRow(int row, int circuit, const record::CircuitStatistics& s) {
    const measure::Circuit& table = measure::kCircuits[circuit - 1];
    const auto levels = [&](int first, const record::Summary& q, measure::Pattern p, measure::Unit u) {
        // With no values (n is 0), each of the four cells shows a dash.
        const bool any = q.n > 0;
        const QString none = QStringLiteral("—");
        setCell(row, first, any ? levelText(q.min, p, u) : none);
        setCell(row, first + 1, any ? levelText(q.mean, p, u) : none);
        setCell(row, first + 2, any ? levelText(q.max, p, u) : none);
        setCell(row, first + 3, any ? spreadText(q.stddev, p, u) : none);
    };
    setCell(row, kCircuit, circuitName(circuit));
    // The cell exists once setCell has run; UserRole holds the circuit number that circuitAt reads
    // back, and the tooltip holds the whole name that fitColumns may cut.
    item(row, kCircuit)->setData(Qt::DecorationRole, circuitColour(circuit));
    item(row, kCircuit)->setData(Qt::ToolTipRole, circuitName(circuit));
    item(row, kCircuit)->setData(Qt::UserRole, circuit);
    // Values whose reply failed follow the count of those that came.
    const QString missed = missedText(s.current, s.voltage);
    setCell(row, kCount,
            missed.isEmpty() ? countText(s.current) : countText(s.current) + QStringLiteral(" · ") + missed);
    levels(kCurrentMin, s.current, table.currentPattern, measure::Unit::Amperes);
    levels(kVoltageMin, s.voltage, table.voltagePattern, measure::Unit::Volts);
    setCell(row, kCharge, chargeText(s.chargeAh));
    setCell(row, kEnergy, energyText(s.energyWh));
    setCell(row, kTime, durationText(s.acquiringSeconds));
}

// Whole-session statistics become the same range figures, so both fill identical rows.
void StatisticsTable::refresh(const record::Statistics& statistics) { refresh(record::figuresOf(statistics)); }

void StatisticsTable::refresh(const record::RangeFigures& figures) {
    // The selected circuit is remembered before the refill; it is 0 when nothing is selected, even
    // if there is a current row.
    const int selected = currentRow() >= 0 && !selectedItems().isEmpty() ? circuitAt(currentRow()) : 0;
    int rows = 0;
    for (int c = 1; c <= measure::kCircuitCount; ++c) rows += figures.has(c) ? 1 : 0;
    {
        // With the selection model's signals blocked, refilling rows does not reach
        // onSelectionChanged.
        const QSignalBlocker blocker(selectionModel());
        const bool newRows = rows != rowCount();
        setRowCount(rows);
        int row = 0;
        for (int c = 1; c <= measure::kCircuitCount; ++c) {
            if (figures.has(c)) fillRow(row++, c, figures.circuit(c));
        }
        // A new row count changes which names the circuit column holds, so its want is raised to
        // the view's hint for it.
        if (newRows) {
            wanted_[kCircuit] = std::max(wanted_[kCircuit], sizeHintForColumn(kCircuit));
            wantedGrew_ = true;
        }
    }
    // The columns are refitted only when some want grew during the refill.
    if (wantedGrew_) fitColumns();
    // Rows move when the set of circuits changes: keep the same circuit selected.
    if (selected != 0 && circuitAt(currentRow()) != selected) selectCircuit(selected);
}

QSize StatisticsTable::sizeHint() const {
    return {QTableWidget::sizeHint().width(), heightForRows(measure::kCircuitCount)};
}

int StatisticsTable::heightForRows(int rows) const {
    return horizontalHeader()->sizeHint().height() + verticalHeader()->defaultSectionSize() * rows + 2 * frameWidth();
}

QString StatisticsTable::tabSeparatedText() const {
    QString text;
    for (int column = 0; column < columnCount(); ++column) {
        text += horizontalHeaderItem(column)->text();
        text += column + 1 < columnCount() ? QLatin1Char('\t') : QLatin1Char('\n');
    }
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            const QTableWidgetItem* cell = item(row, column);
            // A cell without an item gives an empty field, so every line keeps the same number of
            // tabs.
            if (cell != nullptr) text += cell->text();
            text += column + 1 < columnCount() ? QLatin1Char('\t') : QLatin1Char('\n');
        }
    }
    return text;
}

int StatisticsTable::circuitAt(int row) const {
    const QTableWidgetItem* cell = row >= 0 ? item(row, kCircuit) : nullptr;
    // Returns 0 for a negative row or a row without a circuit cell.
    return cell != nullptr ? cell->data(Qt::UserRole).toInt() : 0;
}

int StatisticsTable::rowOf(int circuit) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (circuitAt(row) == circuit) return row;
    }
    return -1;
}

void StatisticsTable::selectCircuit(int circuit) {
    // selecting_ makes onSelectionChanged skip the change this call causes; a circuit without a
    // row clears the selection.
    selecting_ = true;
    const int row = rowOf(circuit);
    if (row < 0) {
        clearSelection();
    } else {
        selectRow(row);
    }
    selecting_ = false;
}

void StatisticsTable::onSelectionChanged() {
    if (selecting_) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection leaves at most one row; an empty selection reports circuit 0.
    emit circuitSelected(rows.isEmpty() ? 0 : circuitAt(rows.first().row()));
}

void StatisticsTable::keyPressEvent(QKeyEvent* event) {
    // The copy shortcut becomes copyRequested and never reaches the base table.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        return;
    }
    // Escape clears a selection when there is one; otherwise the base class handles it.
    if (event->key() == Qt::Key_Escape && !selectionModel()->selectedRows().isEmpty()) {
        clearSelection();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace trends
