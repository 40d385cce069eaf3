#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>

class QCPItemStraightLine;
class QCPItemText;

namespace record {
class History;
}

namespace trends {

class TrendPlots;

// Two vertical cursors, A and B, through both plots, to measure what lies
// between them. Each stays at its time while the view moves. Drag either with
// the mouse; the selected one (the last grabbed, or chosen with the A and B
// keys) moves with ← and → by one cycle of history, and with Shift by a
// tenth of the view. While they are hidden the plots have their keys back.
class Cursors : public QObject {
    Q_OBJECT
public:
    enum Which { A = 0, B = 1 };
    static constexpr double kShiftStep = 0.1;  // of the view per Shift+arrow
    static constexpr int kGrabPixels = 6;      // how near the mouse grabs a line

    Cursors(TrendPlots& plots, const record::History& history);

    // Shown, they stand at a third and two thirds of the view.
    void setShown(bool shown);
    bool shown() const { return shown_; }

    double time(Which cursor) const { return times_[cursor]; }
    void setTime(Which cursor, double utcSeconds);
    Which selected() const { return selected_; }
    void select(Which cursor);
    // The selected cursor onto the `cycles`-th sample of history after it
    // (before it for a negative count), stopping at either end.
    void step(int cycles);
    // The selected cursor by `fraction` of the view's width.
    void shift(double fraction);

    // History indices of the samples between the cursors, both included:
    // firstIndex() up to endIndex() - 1; none when they are equal.
    std::size_t firstIndex() const;
    std::size_t endIndex() const;

    // "A 11:40:21.300 · B 11:41:02.700 · Δt 0:00:41.400" (local time), or
    // with an origin the time elapsed since it: "A 0:00:02.000 · B ...".
    QString readout() const;
    void setElapsedOrigin(std::optional<double> utcSeconds);

signals:
    void shownChanged(bool shown);
    // Either cursor moved, or the cursors were shown.
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Marks {
        std::array<QCPItemStraightLine*, 2> lines{};  // current plot, voltage plot
        QCPItemText* label = nullptr;
    };
    void build();
    void place();
    void style();
    bool onKey(int key, Qt::KeyboardModifiers modifiers);
    int grabbedAt(double pixelX) const;
    double lower() const;
    double upper() const;

    TrendPlots& plots_;
    const record::History& history_;
    std::array<Marks, 2> marks_{};
    std::array<double, 2> times_{};
    Which selected_ = A;
    std::optional<double> elapsedOrigin_;
    bool shown_ = false;
    int dragging_ = -1;
};

}  // namespace trends
