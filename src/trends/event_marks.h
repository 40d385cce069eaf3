#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <deque>
#include <vector>

class QCPAbstractItem;
class QCPItemText;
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

// The marked events on the plots: a dashed line through both at each
// event's time, and its name at the top of the currents' plot. At each
// layout of the plots the names take the first of kLabelRows rows where
// they overlap no other; a name that finds no room is not drawn, and
// hovering over its line shows it (as it shows every name there).
class EventMarks : public QObject {
    Q_OBJECT

public:
    static constexpr int kLabelRows = 3;
    static constexpr int kHoverPixels = 4;
    // Keeps the marks of the last `kept` events.
    EventMarks(TrendPlots& plots, std::size_t kept);

    void add(const TrendEvent& event);
    std::size_t count() const { return marks_.size(); }
    // The names of the events whose lines are within kHoverPixels of the
    // plots' pixel column `x`, oldest first: what hovering there shows.
    QStringList namesNear(double x) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Mark {
        double utcSeconds = 0;
        std::vector<QCPAbstractItem*> lines;
        QCPItemText* label = nullptr;
    };
    void layOutLabels();

    TrendPlots& plots_;
    std::size_t kept_;
    std::deque<Mark> marks_;
};

// The events listed (the last kRowsKept): time, name, circuit, value; Copy puts them on the
// clipboard as tab-separated lines. The time, circuit and value columns are
// as wide as their texts; the name takes the rest, a long one (a capture's
// path) elided in the middle and whole in its tooltip.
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
