#pragma once

#include <QTableWidget>
#include <QVector>

namespace record {
class Statistics;
struct CircuitStatistics;
struct RangeFigures;
}  // namespace record

namespace trends {

class CellTextDelegate;

// One row per circuit the statistics have seen: n, min, mean, max and spread
// of load current and load voltage, charge, energy and acquiring time, in the
// circuit's readout decimals. Selecting a row selects the circuit.
class StatisticsTable : public QTableWidget {
    Q_OBJECT
public:
    explicit StatisticsTable(QWidget* parent = nullptr);

    void refresh(const record::Statistics& statistics);
    // The figures of a range of history (between the cursors), in the same rows.
    void refresh(const record::RangeFigures& figures);
    // Columns as wide as the texts shown now need, rather than the widest
    // texts so far: for a change of what the table covers.
    void remeasureColumns();
    // Header and rows, cells separated by tabs, each line ended by a newline.
    QString tabSeparatedText() const;

    int circuitAt(int row) const;
    int rowOf(int circuit) const;  // -1 if the circuit has no row
    // Selects circuit n's row (0: none) without emitting circuitSelected.
    void selectCircuit(int circuit);

    // Tall enough for a row per circuit, so the table needs no scroll bar.
    QSize sizeHint() const override;
    // The height that shows the header and `rows` rows.
    int heightForRows(int rows) const;

signals:
    // The user selected a row (circuit 1..6) or cleared the selection (0).
    void circuitSelected(int circuit);
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();
    void onSelectionChanged();
    void setCell(int row, int column, const QString& text);
    void fillRow(int row, int circuit, const record::CircuitStatistics& s);

    CellTextDelegate* delegate_ = nullptr;
    bool selecting_ = false;
    // Per column, the width its widest text so far needs; the columns get
    // these widths while they fit the table's width.
    QVector<int> wanted_;
    bool wantedGrew_ = false;
};

}  // namespace trends
