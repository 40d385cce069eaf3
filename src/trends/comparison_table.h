#pragma once

#include <QTableWidget>
#include <optional>

namespace lookback {
struct Recording;
}

namespace trends {

// A stretch of both recordings, in seconds since each one's first row.
struct ElapsedRange {
    double from = 0;
    double to = 0;
};

// A recording against its reference, a row per circuit either has: the mean
// load current and voltage and the charge of each, and the recording's
// figure less the reference's. Each figure cell holds its number as
// Qt::UserRole too.
class ComparisonTable : public QTableWidget {
    Q_OBJECT
public:
    enum Column {
        kCircuit,
        kCurrent,
        kReferenceCurrent,
        kCurrentDifference,
        kVoltage,
        kReferenceVoltage,
        kVoltageDifference,
        kCharge,
        kReferenceCharge,
        kChargeDifference,
        kColumns
    };

    explicit ComparisonTable(QWidget* parent = nullptr);

    // Over the whole of both, or the rows of each within `range`.
    void refresh(const lookback::Recording& recording, const lookback::Recording& reference,
                 std::optional<ElapsedRange> range);
    int rowOf(int circuit) const;  // -1 if the circuit has no row

private:
    void setFigure(int row, int column, double value, const QString& text);
};

}  // namespace trends
