#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs the event loop (timers, queued collect steps) until `pred` holds or
// `ms` pass; false when it never held.
template <class Pred>
bool processUntil(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
