#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "publish/alarm_message.h"
#include "publish/delivery.h"
#include "publish/line_protocol.h"
#include "publish/reading.h"

namespace publish {

struct DatabaseSettings;

// A publisher as the publishers drive it. The database's lives in the
// network module, loaded only by a run that asks for it: the publishers reach
// it through this interface alone, never its symbols.
class Channel {
public:
    virtual ~Channel() = default;
    virtual void start() = 0;
    // The collect path: queues only.
    virtual void publish(const Reading& reading) = 0;
    virtual void publishAlarm(const AlarmMessage& alarm) = 0;
    // Sends what is queued, waiting up to `flushFor`.
    virtual void stop(std::chrono::milliseconds flushFor) = 0;
    virtual Delivery delivery() const = 0;
};

// Makes the database's publisher; null when it cannot be had, with one line.
using DatabaseMaker = std::function<std::unique_ptr<Channel>(DatabaseSettings, Tags, std::string& error)>;

}  // namespace publish
