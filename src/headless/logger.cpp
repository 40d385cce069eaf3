#include "headless/logger.h"

#include <QMetaObject>
#include <algorithm>
#include <string_view>
#include <utility>

#include "headless/stop_signals.h"
#include "measure/reading_code.h"

namespace headless {
namespace {

// A QTimer counts in int milliseconds; a long duration is waited out in
// stretches of at most a day, each from the deadline, so nothing drifts.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24);

}  // namespace

Logger::Logger(boardlink::ControllerLink& link, Settings settings, std::optional<record::Calibration> calibration)
    : link_(link), settings_(std::move(settings)), calibration_(std::move(calibration)) {
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, &Logger::checkDeadline);
    session_.setErrorHandler([this](const std::string& message) { finish(kCannotRecord, message); });
}

Logger::~Logger() { link_.JoinWorker(); }

ExitStatus Logger::run(StopSignals& stops) {
    if (!link_.IdentifyBoard()) {
        problem_ = link_.identificationProblem();
        return kNoBoard;
    }
    prepareState();
    std::string error;
    const record::ExistingFile existing =
        settings_.overwrite ? record::ExistingFile::Replace : record::ExistingFile::Refuse;
    if (!session_.startRecording(settings_.recordPath, {settings_.linkText}, existing, error)) {
        problem_ = error;
        return kCannotRecord;
    }
    cycles_.beginStretch(settings_.circuits, true);
    if (!link_.StartAcquisition(*this)) {
        session_.stopRecording();
        problem_ = "the system refused a thread for the acquisition worker";
        return kNoThread;
    }
    // A signal that came before this waits in the descriptor and ends the run
    // as soon as the loop runs.
    stops.listen([this](int) { finish(kFinished); });
    if (settings_.duration) armDeadline(*settings_.duration);
    if (!finished_) loop_.exec();
    stops.stopListening();
    link_.StopAcquisition();
    link_.JoinWorker();
    session_.stopRecording();
    return status_;
}

// The window's load handler and START, for the words the worker and the
// formulas read.
void Logger::prepareState() {
    core::LoadDefaultCal(state_);
    if (calibration_) calibration_->applyTo(state_);
    if (settings_.gain) state_.Gain = *settings_.gain;
    link_.CH_Index = 0;
    link_.FT_InBuf.store("0");
    state_.DATA_ACQ_State = core::kAcquiring;
}

// Worker thread. As in the window: the notice waits in a locked queue, the
// queued call only wakes this thread.
void Logger::postCollect(boardlink::CollectNotice notice) {
    notices_.push(std::move(notice));
    QMetaObject::invokeMethod(this, &Logger::collectNextNotice, Qt::QueuedConnection);
}

void Logger::collectNextNotice() {
    if (std::optional<boardlink::CollectNotice> notice = notices_.pop()) collect(*notice);
}

// The window's collect step, with its supervisor's failure watch in it rather
// than on a 200 ms tick: the worker waits for this step, so the count cannot
// move on meanwhile.
void Logger::collect(const boardlink::CollectNotice& notice) {
    if (finished_) return;
    const int step = notice.step;
    measure::storeReading(state_, step, std::string_view(notice.replyFront.data(), notice.replyFront.size()));
    // The step that shows the board gone ends the run before it can complete
    // a cycle of stale bytes.
    if (const int32_t failed = link_.Read_Fail_Count; failed > 5) {
        finish(kBoardStopped, "the board on " + link_.driver().linkName() + " stopped answering (" +
                                  std::to_string(failed) + " failed replies)");
        return;  // the stop releases the worker for its way out
    }
    if (notice.run == link_.runSerial()) {
        if (std::optional<record::Cycle> cycle = cycles_.stepStored(step, state_)) session_.add(*cycle);
    }
    if (finished_) return;  // a failed write ended the run
    boardlink::ControllerLink::SignalWorker(notice.runEvent);
}

void Logger::armDeadline(std::chrono::seconds duration) {
    const auto now = std::chrono::steady_clock::now();
    // Longer than the clock can count: the same as no end.
    if (duration >=
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::time_point::max() - now)) {
        return;
    }
    deadline_ = now + duration;
    checkDeadline();
}

void Logger::checkDeadline() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        finish(kFinished);
        return;
    }
    deadlineTimer_.start(std::min(left, kLongestWait));
}

void Logger::finish(ExitStatus status, std::string problem) {
    if (finished_) return;
    finished_ = true;
    status_ = status;
    problem_ = std::move(problem);
    deadlineTimer_.stop();
    link_.StopAcquisition();
    loop_.quit();
}

}  // namespace headless
