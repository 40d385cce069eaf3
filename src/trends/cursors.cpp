/*
 * Maintains two time cursors, A and B, over the trend plots. Each cursor is a vertical line in
 * both the current and voltage rects, plus a lettered label at the top of the current rect. times_
 * holds their positions in UTC seconds: setTime changes one of them, repositions the items through
 * place, redraws and emits moved, while style sets the pens for whichever cursor is selected. An
 * event filter on the plots turns arrow and letter keys and left-button drags into steps, shifts,
 * selections and moves. firstIndex and endIndex turn the pair into a range of history indices, and
 * readout formats both times and their gap.
 */
#include "trends/cursors.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "record/history.h"
#include "trends/trend_plots.h"

namespace trends {

namespace {

// Dark, so that neither is taken for a circuit's trace.
const QColor kCursorColour(40, 40, 40);

QString cursorTimeText(double utcSeconds, bool withDate) {
    // Rounded to whole milliseconds and shown in local time; the date is added only when readout
    // asks for it.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(std::llround(utcSeconds * 1000.0), Qt::LocalTime);
    return t.toString(withDate ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss.zzz"));
}

QString intervalText(double seconds) {
    // Only the magnitude is shown and hours are not wrapped. For example, 3725.5 s is 3725500 ms,
    // shown as 1:02:05.500.
    const long long ms = std::llround(std::abs(seconds) * 1000.0);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Before the origin (a cursor dragged left of the start) with a minus sign.
QString elapsedText(double seconds) { return (seconds < 0 ? QStringLiteral("−") : QString()) + intervalText(seconds); }

}  // namespace

Cursors::Cursors(TrendPlots& plots, const record::History& history)
    : QObject(&plots), plots_(plots), history_(history) {
    setObjectName(QStringLiteral("cursors"));
    build();
    plots_.installEventFilter(this);
}

void Cursors::build() {
    for (std::size_t c = 0; c < marks_.size(); ++c) {
        Marks& m = marks_[c];
        for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
            QCPAxisRect* rect = plots_.rectFor(q);
            auto* line = new QCPItemStraightLine(&plots_);
            line->setClipAxisRect(rect);
            for (QCPItemPosition* p : {line->point1, line->point2}) {
                p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
                // Y is an axis-rect ratio, 0 at the top and 1 at the bottom, so the line spans the
                // full height whatever the value axis shows; x stays in time-axis coordinates.
                p->setTypeY(QCPItemPosition::ptAxisRectRatio);
                p->setAxisRect(rect);
            }
            line->setSelectable(false);
            line->setVisible(false);
            m.lines[static_cast<std::size_t>(q)] = line;
        }
        // There is one label per cursor, only in the current rect, hung from its top edge by
        // AlignTop.
        QCPAxisRect* top = plots_.rectFor(Quantity::Current);
        m.label = new QCPItemText(&plots_);
        m.label->setClipAxisRect(top);
        m.label->position->setAxes(top->axis(QCPAxis::atBottom), top->axis(QCPAxis::atLeft));
        m.label->position->setAxisRect(top);
        m.label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        m.label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m.label->setText(c == A ? QStringLiteral("A") : QStringLiteral("B"));
        m.label->setColor(Qt::white);
        m.label->setBrush(kCursorColour);
        m.label->setPadding(QMargins(3, 1, 3, 1));
        m.label->setSelectable(false);
        m.label->setVisible(false);
    }
    // Both cursors stay hidden until setShown(true).
    style();
}

void Cursors::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // Any drag in progress ends, whether showing or hiding.
    dragging_ = -1;
    if (shown) {
        const TimeWindow view = plots_.visibleWindow();
        const double width = view.to - view.from;
        // Shown cursors start at the thirds of the visible window, with A selected. For example, a
        // window from 0 to 90 s puts A at 30 and B at 60.
        times_ = {view.from + width / 3.0, view.from + 2.0 * width / 3.0};
        selected_ = A;
    }
    for (Marks& m : marks_) {
        for (QCPItemStraightLine* line : m.lines) line->setVisible(shown);
        m.label->setVisible(shown);
    }
    place();
    style();
    plots_.update();
    emit shownChanged(shown);
    // moved is emitted only on showing, while shownChanged is emitted either way.
    if (shown) emit moved();
}

void Cursors::setTime(Which cursor, double utcSeconds) {
    // A non-finite time is refused, and an unchanged time returns before any redraw or moved
    // signal.
    if (!std::isfinite(utcSeconds) || times_[cursor] == utcSeconds) return;
    times_[cursor] = utcSeconds;
    place();
    plots_.update();
    emit moved();
}

void Cursors::select(Which cursor) {
    if (selected_ == cursor) return;
    selected_ = cursor;
    style();
    plots_.update();
}

void Cursors::step(int cycles) {
    if (cycles == 0 || history_.empty()) return;
    const double t = times_[selected_];
    std::size_t target = 0;
    if (cycles > 0) {
        // The first sample after the cursor is one cycle on.
        const std::size_t next = history_.lowerBound(std::nextafter(t, std::numeric_limits<double>::infinity()));
        // When no sample lies after the cursor, it stays where it is.
        if (next >= history_.size()) return;
        // Each further cycle is one more sample, clamped to the newest: cycles 3 with next at 10
        // gives 12.
        target = std::min(history_.size() - 1, next + static_cast<std::size_t>(cycles - 1));
    } else {
        // This is the first sample at or after t, so the one before it is the nearest sample
        // earlier than the cursor.
        const std::size_t before = history_.lowerBound(t);
        if (before == 0) return;
        const auto back = static_cast<std::size_t>(-(cycles + 1));
        // back counts steps beyond that sample, clamped at index 0: cycles -3 with before at 10
        // gives back 2 and target 7.
        target = before - 1 - std::min(before - 1, back);
    }
    setTime(selected_, history_.at(target).utcSeconds);
}

void Cursors::shift(double fraction) {
    const TimeWindow view = plots_.visibleWindow();
    // Moves by a fraction of the visible width, not by samples: fraction 0.1 over a 60 s window
    // moves 6 s.
    setTime(selected_, times_[selected_] + fraction * (view.to - view.from));
}

// A may lie right of B, so the pair is put in order here.
double Cursors::lower() const { return std::min(times_[A], times_[B]); }
double Cursors::upper() const { return std::max(times_[A], times_[B]); }

std::size_t Cursors::firstIndex() const { return history_.lowerBound(lower()); }

std::size_t Cursors::endIndex() const {
    // Together with firstIndex this gives a half-open range. The nudge above upper lets a sample
    // exactly at the upper cursor fall inside, and max keeps the end no smaller than the start.
    return std::max(firstIndex(),
                    history_.lowerBound(std::nextafter(upper(), std::numeric_limits<double>::infinity())));
}

void Cursors::setElapsedOrigin(std::optional<double> utcSeconds) {
    elapsedOrigin_ = utcSeconds;
    // moved is emitted so that the readout, which depends on the origin, is rebuilt even though
    // neither cursor moved.
    emit moved();
}

QString Cursors::readout() const {
    // With an origin, both times are shown as signed elapsed times. Δt is always unsigned, since
    // intervalText drops the sign.
    if (elapsedOrigin_) {
        return QStringLiteral("A %1 · B %2 · Δt %3")
            .arg(elapsedText(times_[A] - *elapsedOrigin_), elapsedText(times_[B] - *elapsedOrigin_),
                 intervalText(times_[B] - times_[A]));
    }
    const QDate dayA = QDateTime::fromMSecsSinceEpoch(std::llround(times_[A] * 1000.0), Qt::LocalTime).date();
    const QDate dayB = QDateTime::fromMSecsSinceEpoch(std::llround(times_[B] * 1000.0), Qt::LocalTime).date();
    // The date appears only when A and B fall on different local days.
    const bool withDate = dayA != dayB;
    return QStringLiteral("A %1 · B %2 · Δt %3")
        .arg(cursorTimeText(times_[A], withDate), cursorTimeText(times_[B], withDate),
             intervalText(times_[B] - times_[A]));
}

void Cursors::place() {
    for (std::size_t c = 0; c < marks_.size(); ++c) {
        for (QCPItemStraightLine* line : marks_[c].lines) {
            line->point1->setCoords(times_[c], 0);
            line->point2->setCoords(times_[c], 1);
        }
        // Labels sit at ratio 0, the top of the current rect.
        marks_[c].label->position->setCoords(times_[c], 0);
    }
}

// The selected cursor solid and wider, the other dashed.
void Cursors::style() {
    for (std::size_t c = 0; c < marks_.size(); ++c) {
        const bool chosen = static_cast<int>(c) == selected_;
        QPen pen(kCursorColour, chosen ? 2.0 : 1.0, chosen ? Qt::SolidLine : Qt::DashLine);
        pen.setCosmetic(true);
        for (QCPItemStraightLine* line : marks_[c].lines) line->setPen(pen);
        // The label of the cursor that is not selected is grey.
        marks_[c].label->setBrush(chosen ? kCursorColour : QColor(120, 120, 120));
    }
}

int Cursors::grabbedAt(double pixelX) const {
    QCPAxis* time = plots_.rectFor(Quantity::Current)->axis(QCPAxis::atBottom);
    int nearest = -1;
    // Only a cursor nearer than kGrabPixels + 0.5 pixels counts. The selected cursor is tried
    // first, and a later one must be strictly nearer, so on equal distance the selected one wins.
    double best = kGrabPixels + 0.5;
    for (int c : {static_cast<int>(selected_), 1 - static_cast<int>(selected_)}) {
        // Distance is measured on the current rect's time axis for both cursors.
        const double distance = std::abs(time->coordToPixel(times_[static_cast<std::size_t>(c)]) - pixelX);
        if (distance < best) {
            best = distance;
            nearest = c;
        }
    }
    return nearest;
}

bool Cursors::onKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool shifted = modifiers.testFlag(Qt::ShiftModifier);
    switch (key) {
        case Qt::Key_Left:
            // With Shift the cursor moves by a fraction of the window; without it, by one sample.
            shifted ? shift(-kShiftStep) : step(-1);
            return true;
        case Qt::Key_Right:
            shifted ? shift(kShiftStep) : step(1);
            return true;
        case Qt::Key_A:
            select(A);
            return true;
        case Qt::Key_B:
            select(B);
            return true;
        default:
            return false;
    }
}

bool Cursors::eventFilter(QObject* watched, QEvent* event) {
    // While the cursors are hidden, and for any other object, events pass through untouched.
    if (watched != &plots_ || !shown_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            return onKey(key->key(), key->modifiers());
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            dragging_ = grabbedAt(mouse->position().x());
            // Presses away from both cursors, like other buttons, go on to the plots.
            if (dragging_ < 0) return false;
            // Grabbing a cursor also selects it, so the arrow keys then move that cursor.
            select(static_cast<Which>(dragging_));
            return true;
        }
        case QEvent::MouseMove: {
            if (dragging_ < 0) return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QCPAxis* time = plots_.rectFor(Quantity::Current)->axis(QCPAxis::atBottom);
            // The pointer's x becomes a time on the current rect's axis, and setTime ignores a
            // non-finite result.
            setTime(static_cast<Which>(dragging_), time->pixelToCoord(mouse->position().x()));
            return true;
        }
        case QEvent::MouseButtonRelease:
            // A release is consumed only when it ends a drag.
            if (dragging_ < 0) return false;
            dragging_ = -1;
            return true;
        default:
            return false;
    }
}

}  // namespace trends
