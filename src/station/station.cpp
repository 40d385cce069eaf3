#include "station/station.h"

#include <cstdio>

#include "acquire/acquisition.h"
#include "acquire/session_feed.h"
#include "alarms/monitor.h"
#include "publish/publishers.h"
#include "version.h"
#include "web/board_snapshot.h"

namespace station {
namespace {

// An alarm that fired or cleared, as the publishers send it; the notes of
// its actions (a capture written, a command that failed) stay in the
// recording and the event lists.
void publishAlarm(publish::Publishers& publishers, const alarms::Event& event) {
    if (event.kind == alarms::Event::Kind::Note) return;
    publish::AlarmMessage message;
    message.name = event.name;
    message.circuit = event.circuit;
    message.quantity = event.quantity;
    message.fired = event.kind == alarms::Event::Kind::Fired;
    message.utcMs = event.utcMs;
    message.value = event.value;
    publishers.publishAlarm(message);
}

// An alarm that fired or cleared, to the live page and /metrics.
void showAlarm(LivePage& livePage, const alarms::Event& event) {
    if (event.kind == alarms::Event::Kind::Note) return;
    livePage.alarmChanged({event.name, event.circuit, event.quantity, event.kind == alarms::Event::Kind::Fired,
                           event.utcMs, event.value});
}

}  // namespace

Station::Station(acquire::Acquisition& acquisition, Options options)
    : acquisition_(acquisition),
      options_(std::move(options)),
      info_{options_.linkText},
      session_(options_.historyDepth) {
    session_.setRotation(options_.rotation);
    if (options_.minFreeBytes > 0) session_.setDiskGuard(options_.minFreeBytes);
    session_.watchStops(this, [this](const record::RecordingStop& stop) { recordingStopped(stop); });
    connect(&acquisition_, &acquire::Acquisition::cycleCompleted, this, &Station::feed);
    acquire::markRunEvents(acquisition_, session_, this);
    if (options_.alarms) {
        alarms::AlarmOptions armed = std::move(*options_.alarms);
        options_.alarms.reset();
        armAlarms(std::move(armed), options_.alarmsPath);
    }
}

// The run outlives the station: its late steps must no longer feed a session
// that is going. A recording a remote client started ends with the remote
// control, before the session.
Station::~Station() {
    stopFeeding();
    livePage_.reset();
    remote_.reset();
    if (alarms_) alarms_->windDown();
    alarms_.reset();
    session_.unwatchStops(this);
}

Result Station::open() {
    for (Result (Station::*step)() : {&Station::openPublishers, &Station::openRemote, &Station::openLivePage}) {
        if (Result result = (this->*step)(); !result.ok()) return result;
    }
    return Result::done();
}

Result Station::openPublishers() {
    auto makeDatabase = [](publish::DatabaseSettings settings, publish::Tags tags,
                           std::string& error) -> std::unique_ptr<publish::Channel> {
        const NetworkParts* parts = networkParts(error);
        return parts ? parts->makeDatabasePublisher(std::move(settings), std::move(tags)) : nullptr;
    };
    auto publishers =
        std::make_unique<publish::Publishers>(options_.publishing, CURRENTSENSE_VERSION, std::move(makeDatabase));
    std::string error;
    if (!publishers->start(error)) return Result::failed(Failure::Usage, error);
    publishers->watch(acquisition_);
    publishers_ = std::move(publishers);
    return Result::done();
}

Result Station::openRemote() {
    if (options_.remoteAddress.empty()) return Result::done();
    std::string error;
    std::string warning;
    const NetworkParts* parts = networkParts(error);
    if (parts) remote_ = parts->startRemote(acquisition_, session_, info_, options_, error, warning);
    if (!remote_) return Result::failed(Failure::Usage, error);
    if (!warning.empty()) warnings_.push_back(warning);
    return Result::done();
}

Result Station::openLivePage() {
    if (options_.httpAddress.empty()) return Result::done();
    std::string error;
    std::string warning;
    const NetworkParts* parts = networkParts(error);
    if (parts) livePage_ = parts->startLivePage(acquisition_, session_, options_, CURRENTSENSE_VERSION, error, warning);
    if (!livePage_) return Result::failed(Failure::Usage, error);
    showAlarmRules();
    if (!warning.empty()) warnings_.push_back(warning);
    return Result::done();
}

void Station::showAlarmRules() {
    if (!livePage_ || !alarms_) return;
    for (const alarms::Rule& rule : alarms_->rules().rules()) livePage_->addAlarmRule(rule.name, rule.circuit);
}

Result Station::identify() {
    if (!acquisition_.identify()) return Result::failed(Failure::NoBoard, acquisition_.identificationProblem());
    acquisition_.prepare();
    return Result::done();
}

void Station::applyStartSettings() {
    if (options_.calibration) acquisition_.setCalibration(*options_.calibration);
    if (options_.gain) acquisition_.requestGain(*options_.gain);
}

Result Station::recordFromStart() {
    if (options_.recordPath.empty()) return Result::done();
    std::string error;
    const record::ExistingFile existing =
        options_.overwrite ? record::ExistingFile::Replace : record::ExistingFile::Refuse;
    if (!session_.startRecording(options_.recordPath, info_, existing, error))
        return Result::failed(Failure::CannotRecord, error);
    recordingFromStart_ = session_.recordingNumber();
    return Result::done();
}

Result Station::startCircuits() {
    if (options_.circuits == 0 || acquisition_.requestCircuits(options_.circuits) != acquire::Outcome::Done ||
        acquisition_.requestStart() != acquire::Outcome::NoThread)
        return Result::done();
    return Result::failed(Failure::NoThread, "the system refused a thread for the acquisition worker");
}

void Station::armAlarms(alarms::AlarmOptions options, std::string path) {
    alarmsPath_ = std::move(path);
    // The cycles a capture takes before its event must be in history.
    const std::size_t depth = options.settings.preCycles + 2;
    if (session_.history().capacity() < depth) session_.setHistoryCapacity(depth);
    if (alarms_) {
        alarms_->arm(std::move(options.rules));
        showAlarmRules();
        return;
    }
    alarms_ = std::make_unique<alarms::Monitor>(acquisition_, session_, options.settings);
    alarms_->arm(std::move(options.rules));
    connect(alarms_.get(), &alarms::Monitor::eventAdded, this, [this](const alarms::Event& event) {
        if (publishers_) publishAlarm(*publishers_, event);
        if (livePage_) showAlarm(*livePage_, event);
        emit alarmEventAdded(event);
    });
    showAlarmRules();
}

void Station::stopFeeding() {
    feeding_ = false;
    // The cycles still coming are not recorded: no alarm looks at them.
    if (alarms_) alarms_->detach();
}

void Station::windDown() {
    // The recording takes the last events before it closes.
    if (alarms_) alarms_->windDown();
    session_.stopRecording();
}

void Station::closePublishers() {
    if (!publishers_) return;
    publishers_->stop();
    for (const publish::Delivery& delivery : publishers_->deliveries())
        std::fprintf(stderr, "%s\n", publish::deliveryText(delivery).c_str());
}

void Station::feed(const record::Cycle& cycle) {
    if (!feeding_) return;
    session_.add(cycle);
    emit cycleAdded(cycle);
}

// Only the recording the command line asked for ends a run: one a remote
// client or an alarm started ends alone, and whoever started it hears why.
void Station::recordingStopped(const record::RecordingStop& stop) {
    if (stop.cause != record::RecordingStop::Cause::WriteFailed || stop.recording != recordingFromStart_) return;
    emit recordingFromStartFailed(Result::failed(Failure::CannotRecord, stop.message));
}

}  // namespace station
