#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace trends {

// Coalesces redraw requests: however often request() is called, the redraw
// runs at most once per interval, from the event loop, never inside the
// caller (a cycle arrives on the acquisition's collect path, which must stay
// short).
class RedrawThrottle : public QObject {
    Q_OBJECT
public:
    RedrawThrottle(int intervalMs, std::function<void()> redraw, QObject* parent = nullptr);

    void request();
    bool pending() const { return timer_.isActive(); }
    int redraws() const { return redraws_; }

private:
    void fire();

    int intervalMs_;
    std::function<void()> redraw_;
    QTimer timer_;
    QElapsedTimer sinceLast_;
    int redraws_ = 0;
};

}  // namespace trends
