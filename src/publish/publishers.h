#pragma once

#include <QObject>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "publish/alarm_message.h"
#include "publish/channel.h"
#include "publish/delivery.h"
#include "publish/publish_settings.h"

namespace acquire {
class Acquisition;
}
namespace record {
struct Cycle;
}

namespace publish {

// The publishers of one program, as the options asked for them: one place
// the run's watcher hands cycles and states to, for the window and the logger
// alike.
class Publishers {
public:
    // `makeDatabase` is asked only when the settings name a database.
    Publishers(PublishSettings settings, std::string version, DatabaseMaker makeDatabase = {});
    // Ends in order (stop()) if that has not happened.
    ~Publishers();
    Publishers(const Publishers&) = delete;
    Publishers& operator=(const Publishers&) = delete;

    // False, with one line, where a publisher cannot work at all.
    bool start(std::string& error);
    bool empty() const { return !mqtt_ && !database_; }

    // Publishes what `acquisition` does from now on: each cycle, each change
    // of the run's state and the board's identification. The connections end
    // with this object; `acquisition` may outlive it.
    void watch(acquire::Acquisition& acquisition);

    // The collect path: queues only.
    void publish(const record::Cycle& cycle);
    // An alarm fired or cleared (the collect path too): queues only. Whoever
    // runs the alarms hands their events here; this folder knows no rules.
    void publishAlarm(const AlarmMessage& alarm);
    // "acquiring", "paused", "choosing".
    void setState(const std::string& state, std::chrono::system_clock::time_point since);
    void setBoardId(const std::string& id);

    // The orderly end: delivers what is queued (a few seconds at most) and
    // says offline.
    void stop();
    // Per publisher, what became of the cycles and alarms: for the end of
    // the run, after stop().
    std::vector<Delivery> deliveries() const;

    const MqttPublisher* mqtt() const { return mqtt_.get(); }

private:
    std::unique_ptr<MqttPublisher> mqtt_;
    std::unique_ptr<Channel> database_;
    std::optional<DatabaseSettings> databaseSettings_;  // until start() makes its publisher
    Tags tags_;
    DatabaseMaker makeDatabase_;
    bool stopped_ = false;
    QObject watcher_;  // the context of the connections watch() makes
};

}  // namespace publish
