/*
 * Splits the height between the trend plots and the statistics table. start() fixes, once, the
 * smallest share the plots keep, taken from the first real size. fit() then sizes the table to its
 * rows within that share, and is called on every resize and whenever the table's rows change. Both
 * stop adjusting once the user has chosen a split.
 */
#include "trends/plots_and_table.h"

#include <algorithm>
#include <cmath>

#include "measure/circuits.h"
#include "trends/statistics_table.h"
#include "trends/trend_plots.h"

namespace trends {

PlotsAndTable::PlotsAndTable(TrendPlots* plots, StatisticsTable* table, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), table_(table) {
    setObjectName(QStringLiteral("plotsAndTable"));
    addWidget(plots);
    addWidget(table);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] { chosen_ = true; });
}

bool PlotsAndTable::restoreChosen(const QByteArray& state) {
    chosen_ = !state.isEmpty() && restoreState(state);
    return chosen_;
}

// The handle dragged, or sizes set from outside since fit() last set them.
bool PlotsAndTable::chosen() const { return chosen_ || (!fitted_.isEmpty() && sizes() != fitted_); }

QByteArray PlotsAndTable::chosenState() const { return chosen() ? saveState() : QByteArray(); }

void PlotsAndTable::start() {
    if (plotsShare_ >= 0) return;
    const int total = height() - handleWidth();
    if (total <= 0) return;
    // For example, a total of 600 with six rows needing 200 gives a share of 400/600, about 0.667;
    // if six rows would need more than the total, the share is 0.
    plotsShare_ = std::max(0, total - table_->heightForRows(measure::kCircuitCount)) / static_cast<double>(total);
    fit();
}

void PlotsAndTable::fit() {
    if (plotsShare_ < 0 || chosen_) return;
    const int total = height() - handleWidth();
    const int rows = std::clamp(table_->rowCount(), 1, measure::kCircuitCount);
    // ceil rounds in the plots' favour: a share of 0.667 of a total of 601 is 400.67, so the plots
    // get 401 and the table gets 200.
    const int room = total - static_cast<int>(std::ceil(plotsShare_ * total));
    // The table's minimum height wins over the room left for it, even if the plots then drop below
    // their share.
    const int table = std::max(table_->minimumHeight(), std::min(table_->heightForRows(rows), room));
    setSizes({total - table, table});
    fitted_ = sizes();
}

void PlotsAndTable::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    fit();
}

}  // namespace trends
