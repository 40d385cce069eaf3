#pragma once

#include <QCoreApplication>

namespace publishtest {

// The event loop a publisher's network replies and timers need, for one test.
class EventLoop {
public:
    EventLoop() : app_(argc_, argv_) {}

private:
    int argc_ = 1;
    char name_[14] = "tests_publish";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_;
};

}  // namespace publishtest
