/*
 * Runs the redraw callback from a single-shot timer; request() waits out what is left of the
 * interval since the last redraw, and fire() restarts that clock before redrawing.
 */
#include "trends/redraw_throttle.h"

#include <algorithm>
#include <utility>

namespace trends {

RedrawThrottle::RedrawThrottle(int intervalMs, std::function<void()> redraw, QObject* parent)
    : QObject(parent), intervalMs_(intervalMs), redraw_(std::move(redraw)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RedrawThrottle::fire);
}

void RedrawThrottle::request() {
    if (timer_.isActive()) return;
    // Before the first redraw a whole interval counts as past, so the timer starts at 0. With a 50
    // ms interval and the last redraw 20 ms ago, it waits 30 ms.
    const qint64 since = sinceLast_.isValid() ? sinceLast_.elapsed() : intervalMs_;
    timer_.start(static_cast<int>(std::max<qint64>(0, intervalMs_ - since)));
}

void RedrawThrottle::fire() {
    sinceLast_.start();
    ++redraws_;
    redraw_();
}

}  // namespace trends
