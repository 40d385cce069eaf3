/*
 * Holds the MQTT and database publishers the settings ask for and passes cycles, alarms and state
 * changes on to them. The MQTT publisher is built in the constructor with a "choosing" status; the
 * database one only in start(), through the given factory. stop() runs once, whether called
 * directly or from the destructor, and each publisher waits up to kFlushAtEnd in turn.
 */
#include "publish/publishers.h"

#include "publish/reading.h"

namespace publish {
namespace {

// Long enough to empty a queue of a short outage over loopback or a lab
// network, short enough that a service stop does not hit systemd's timeout.
constexpr std::chrono::seconds kFlushAtEnd{5};

}  // namespace

Publishers::Publishers(PublishSettings settings, std::string version, DatabaseMaker makeDatabase)
    : databaseSettings_(std::move(settings.database)), tags_(settings.tags), makeDatabase_(std::move(makeDatabase)) {
    if (settings.mqtt) {
        Status status;
        status.state = "choosing";
        status.board = settings.tags.board;
        status.version = std::move(version);
        status.sinceUtcMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        mqtt_ = std::make_unique<MqttPublisher>(std::move(*settings.mqtt), settings.tags, std::move(status));
    }
}

Publishers::~Publishers() { stop(); }

bool Publishers::start(std::string& error) {
    if (mqtt_ && !mqtt_->start(error)) return false;
    if (databaseSettings_) {
        if (!makeDatabase_) {
            error = "no publisher for the database in this program";
            return false;
        }
        // The settings are moved into the factory and cleared, so they serve one database only.
        database_ = makeDatabase_(std::move(*databaseSettings_), tags_, error);
        databaseSettings_.reset();
        if (!database_) return false;
        database_->start();
    }
    return true;
}

void Publishers::publish(const record::Cycle& cycle) {
    if (empty()) return;
    // The reading is made once, and the same one is handed to both publishers.
    const Reading reading = Reading::of(cycle);
    if (mqtt_) mqtt_->publish(reading);
    if (database_) database_->publish(reading);
}

void Publishers::publishAlarm(const AlarmMessage& alarm) {
    if (mqtt_) mqtt_->publishAlarm(alarm);
    if (database_) database_->publishAlarm(alarm);
}

void Publishers::setState(const std::string& state, std::chrono::system_clock::time_point since) {
    if (mqtt_) mqtt_->setState(state, since);
}

void Publishers::setBoardId(const std::string& id) {
    if (mqtt_) mqtt_->setBoardId(id);
}

void Publishers::stop() {
    if (stopped_) return;
    stopped_ = true;
    // The database stops first, then MQTT, so the whole stop can take up to twice kFlushAtEnd.
    if (database_) database_->stop(kFlushAtEnd);
    if (mqtt_) mqtt_->stop(kFlushAtEnd);
}

std::vector<Delivery> Publishers::deliveries() const {
    std::vector<Delivery> all;
    if (mqtt_) all.push_back(mqtt_->delivery());
    if (database_) all.push_back(database_->delivery());
    return all;
}

}  // namespace publish
