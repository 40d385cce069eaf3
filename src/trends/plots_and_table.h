#pragma once

#include <QByteArray>
#include <QList>
#include <QSplitter>

namespace trends {

class StatisticsTable;
class TrendPlots;

// Plots above, statistics table below, sharing the height. Until the user
// drags the handle, the table gets the height of the rows it shows (up to
// six), and never more than it would take with six rows at the window's first
// size: the plots keep at least that share however the window or the rows
// change. Once the user has chosen a share, it stays, and is remembered.
class PlotsAndTable : public QSplitter {
    Q_OBJECT
public:
    PlotsAndTable(TrendPlots* plots, StatisticsTable* table, QWidget* parent = nullptr);

    // The share the user chose last time (from chosenState()); false if
    // there is none.
    bool restoreChosen(const QByteArray& state);
    // The share if the user chose one (dragged the handle, or sizes were set
    // from outside since the table's rows last set them), else empty.
    QByteArray chosenState() const;
    bool chosen() const;

    // Laid out at its first size: the plots' least share is taken from it.
    void start();
    // The table's rows changed: its height follows them.
    void fit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StatisticsTable* table_;
    double plotsShare_ = -1;  // of the height, below which the table takes no more
    QList<int> fitted_;       // the sizes fit() set last
    bool chosen_ = false;
};

}  // namespace trends
