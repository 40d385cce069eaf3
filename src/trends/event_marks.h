#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QCPAbstractItem;
class QCustomPlot;
class QTableWidget;

namespace trends {

class TrendPlots;

// Something that happened during the run, as the Trends window shows it (an
// alarm that fired or cleared, say): plain values, the window knows no alarms.
struct TrendEvent {
    double utcSeconds = 0;
    QString name;        // "overcurrent 1 fired"
    int circuit = 0;     // 1..6, 0 for none
    QString value;       // as it is to be read
    bool marked = true;  // a line on the time axis (false: only listed)
};

// Draws a vertical line with the event's name through both plots at its
// time; returns the items it added to the plots.
std::vector<QCPAbstractItem*> markEvent(TrendPlots& plots, const TrendEvent& event);

// The events listed (the last kRowsKept): time, name, circuit, value; Copy puts them on the
// clipboard as tab-separated lines.
class EventList : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowsKept = 1000;
    explicit EventList(QWidget* parent = nullptr);

    void add(const TrendEvent& event);
    int count() const;
    // The rows as Copy puts them on the clipboard.
    QString text() const;
    void copy() const;

private:
    QTableWidget* table_ = nullptr;
};

}  // namespace trends
