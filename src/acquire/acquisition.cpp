#include "acquire/acquisition.h"

#include <QMetaObject>
#include <string_view>

#include "acquire/acquire_log.h"
#include "measure/reading_code.h"

namespace acquire {

static_assert(core::kInputCount == boardlink::kScanSteps, "one input per scan step");

const char* runStateName(RunState state) {
    switch (state) {
        case RunState::Acquiring:
            return "ACQUIRING";
        case RunState::Paused:
            return "PAUSED";
        case RunState::Choosing:
            break;
    }
    return "CHOOSING";
}

const char* runStateWord(RunState state) {
    switch (state) {
        case RunState::Acquiring:
            return "acquiring";
        case RunState::Paused:
            return "paused";
        case RunState::Choosing:
            break;
    }
    return "choosing";
}

std::string printableBoardId(const std::string& id) {
    for (const char c : id) {
        if (c < 0x20 || c > 0x7e) return {};
    }
    return id;
}

const char* outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            return "";
        case Outcome::NoCircuitChosen:
            return "no circuit chosen";
        case Outcome::GainNotConfirmed:
            return "circuit 3's jumpers are not confirmed for its gain";
        case Outcome::AlreadyAcquiring:
            return "acquiring";
        case Outcome::SelectionLocked:
            return "circuits cannot be chosen before RESET";
        case Outcome::GainLocked:
            return "the gain cannot change while circuit 3 is acquired";
        case Outcome::NotAGain:
            return "gains are 10, 12.5, 20, 25, 40, 50";
        case Outcome::Closing:
            return "the program is closing";
        case Outcome::NoThread:
            return "the system refused a thread for the acquisition worker";
    }
    return "";
}

namespace {

constexpr uint8_t kGainCircuitBit = 1U << 2;  // circuit 3

// DATA_ACQ_State's numbers.
constexpr int16_t kChoosingNumber = 0, kAcquiringNumber = 1, kPausedNumber = 2;

}  // namespace

Acquisition::Acquisition(boardlink::ControllerLink& link, QObject* parent) : QObject(parent), link_(link) {
    qRegisterMetaType<acquire::RunState>();
    qRegisterMetaType<acquire::RunControl>();
}

Acquisition::~Acquisition() {
    // A worker still closing reports here: it must end before this goes.
    link_.JoinWorker();
}

bool Acquisition::identify() {
    state_.Initialize = link_.IdentifyBoard() ? core::PanelState::kTrue : core::PanelState::kFalse;
    if (isIdentified() && boardId() != announcedId_) {
        announcedId_ = boardId();
        emit identified(announcedId_);
    }
    return isIdentified();
}

// A start-up afresh: whatever a closed window left of its run is gone.
void Acquisition::prepare() {
    core::LoadDefaultCal(state_);
    link_.resetScan();
    closing_ = false;
    selectionLocked_ = false;
    if (selection_ != 0) {
        selection_ = 0;
        emit selectionChanged(0);
    }
    setRunState(RunState::Choosing);
    state_.Jumper_Setting = 0;
    state_.CAL_FACTOR_CH = 0;
    judgeReady();
}

void Acquisition::setJumpersAsked(bool asked) {
    jumpersAsked_ = asked;
    judgeReady();
}

RunState Acquisition::runState() const {
    switch (state_.DATA_ACQ_State) {
        case kAcquiringNumber:
            return RunState::Acquiring;
        case kPausedNumber:
            return RunState::Paused;
        default:
            return RunState::Choosing;
    }
}

void Acquisition::setRunState(RunState state) {
    switch (state) {
        case RunState::Choosing:
            state_.DATA_ACQ_State = kChoosingNumber;
            break;
        case RunState::Acquiring:
            state_.DATA_ACQ_State = kAcquiringNumber;
            break;
        case RunState::Paused:
            state_.DATA_ACQ_State = kPausedNumber;
            break;
    }
}

// --- the choice for the next START ------------------------------------------

// The choice stays locked from START until RESET, through PAUSE too.
Outcome Acquisition::requestCircuits(uint8_t circuits) {
    if (selectionLocked_) {
        return runState() == RunState::Acquiring ? Outcome::AlreadyAcquiring : Outcome::SelectionLocked;
    }
    if (circuits != selection_) {
        selection_ = circuits;
        emit selectionChanged(selection_);
    }
    judgeReady();
    return Outcome::Done;
}

Outcome Acquisition::requestGain(float gain) {
    if (!core::isGain(gain)) return Outcome::NotAGain;
    if (runState() == RunState::Acquiring && (runCircuits_ & kGainCircuitBit) != 0) return Outcome::GainLocked;
    state_.Gain = gain;
    state_.ComboText1_Blank = 1;
    state_.Jumper_Setting = 0;
    emit gainChanged(gain);
    judgeReady();
    return Outcome::Done;
}

void Acquisition::forgetGainChoice() { state_.ComboText1_Blank = 0; }

void Acquisition::confirmJumpers() {
    state_.Jumper_Setting = 1;
    judgeReady();
}

// The order is the window's: the run state first, then what has been chosen.
// Paused, going on is always allowed (the circuits of the run stay chosen).
Outcome Acquisition::startRefusal() const {
    switch (runState()) {
        case RunState::Acquiring:
            return Outcome::AlreadyAcquiring;
        case RunState::Paused:
            break;
        case RunState::Choosing:
            if (selection_ == 0) return Outcome::NoCircuitChosen;
            if (jumpersAsked_ && (selection_ & kGainCircuitBit) != 0 && !jumpersConfirmed()) {
                return Outcome::GainNotConfirmed;
            }
            break;
    }
    return closing_ ? Outcome::Closing : Outcome::Done;
}

void Acquisition::judgeReady() {
    const bool now = ready();
    if (now == wasReady_) return;
    wasReady_ = now;
    emit readyChanged(now);
}

// --- run control ----------------------------------------------------------------

Outcome Acquisition::requestStart(StartBy by) {
    if (closing_) return Outcome::Closing;
    if (selection_ == 0) return Outcome::NoCircuitChosen;
    if (by == StartBy::Request) {
        const Outcome refusal = startRefusal();
        if (refusal != Outcome::Done) return refusal;
    }
    return start(selection_);
}

Outcome Acquisition::start(uint8_t circuits) {
    const bool resuming = runState() == RunState::Acquiring;
    const bool newRun = runState() == RunState::Choosing;
    if (!resuming) cycles_.beginStretch(circuits, newRun);
    runCircuits_ = circuits;
    selectionLocked_ = true;
    setRunState(RunState::Acquiring);
    emit runControlled(RunControl::Start);
    if (!resuming) {
        stopReported_ = false;
        changeState(RunState::Acquiring, newRun);
    }
    judgeReady();
    // A worker stopped by PAUSE or RESET may still be finishing its last step;
    // rather than block here, start the new one as soon as the old has ended.
    if (link_.workerClosing()) {
        startPending_ = true;
        return Outcome::Done;
    }
    return startWorker() ? Outcome::Done : Outcome::NoThread;
}

bool Acquisition::startWorker() {
    if (link_.StartAcquisition(*this, handoff_)) return true;
    qCWarning(acquireLog) << "acquisition did not start: no worker thread";
    return false;
}

// From any state, as the window's PAUSE always did; only a run that goes on
// is reported as a change of state.
Outcome Acquisition::requestPause() {
    if (selection_ == 0) return Outcome::NoCircuitChosen;
    pause();
    return Outcome::Done;
}

void Acquisition::pause() {
    collectQueued();
    const bool wasAcquiring = runState() == RunState::Acquiring;
    setRunState(RunState::Paused);
    startPending_ = false;
    emit runControlled(RunControl::Pause);
    link_.StopAcquisition();
    if (wasAcquiring) changeState(RunState::Paused, false);
    judgeReady();
}

void Acquisition::requestReset() {
    collectQueued();
    const bool wasChoosing = runState() == RunState::Choosing;
    selection_ = 0;
    selectionLocked_ = false;
    state_.Jumper_Setting = 0;
    setRunState(RunState::Choosing);
    state_.CAL_FACTOR_CH = 0;
    core::ClearReadings(state_);
    // The last run's cycle is no reading of the next one: whoever fetches
    // before the new run's first cycle must hear that there is none.
    lastCycle_.reset();
    runCircuits_ = 0;
    startPending_ = false;
    emit selectionChanged(0);
    emit runControlled(RunControl::Reset);
    link_.StopAcquisition();
    if (!wasChoosing) changeState(RunState::Choosing, false);
    judgeReady();
}

void Acquisition::close() {
    collectQueued();
    closing_ = true;
    startPending_ = false;
    link_.StopAcquisition();
    judgeReady();
}

void Acquisition::changeState(RunState state, bool newRun) {
    emit stateChanged(state, newRun, std::chrono::system_clock::now());
}

// --- calibration ----------------------------------------------------------------

void Acquisition::setCalibration(const record::Calibration& calibration) {
    const bool newGain = calibration.gain != state_.Gain;
    calibration.applyTo(state_);
    emit calibrationChanged();
    if (newGain) emit gainChanged(state_.Gain);
}

void Acquisition::setCircuitCalibration(int circuit, float currentFactor, float currentOffset, float voltageFactor,
                                        float voltageOffset) {
    if (circuit < 1 || circuit > core::kCircuitCount) return;
    const auto i = static_cast<std::size_t>(circuit - 1);
    state_.*core::kCurrentFactor[i] = currentFactor;
    state_.*core::kCurrentOffset[i] = currentOffset;
    state_.*core::kVoltageFactor[i] = voltageFactor;
    state_.*core::kVoltageOffset[i] = voltageOffset;
    emit calibrationChanged();
}

void Acquisition::openCalibration(int circuit) {
    state_.CAL_FACTOR_Label = core::PanelState::kTrue;
    state_.CAL_FACTOR_CH = static_cast<int16_t>(circuit);
}

void Acquisition::closeCalibration() { state_.CAL_FACTOR_Label = core::PanelState::kFalse; }

// --- the collect step ---------------------------------------------------------

// Worker thread. The notice waits in a locked queue of values; the queued
// call only wakes this object's thread, so that nothing the worker wrote is
// read without a lock of our own ordering it. A worker that goes on without
// waiting wakes nobody: the next notice it waits for brings the queued ones
// along (collectNext takes them in order up to it), so this thread wakes
// once per cycle instead of thirteen times.
void Acquisition::postCollect(boardlink::CollectNotice notice) {
    const bool wake = notice.releasesWorker;
    notices_.push(std::move(notice));
    if (wake) QMetaObject::invokeMethod(this, &Acquisition::collectNext, Qt::QueuedConnection);
}

void Acquisition::postWorkerEnded() {
    QMetaObject::invokeMethod(this, &Acquisition::onWorkerEnded, Qt::QueuedConnection);
}

// One wake per notice that releases the worker: the notices queued before it
// released nobody and are collected first. Under Handoff::EveryStep every
// notice releases its worker, so this is one notice per wake.
void Acquisition::collectNext() {
    if (holdNotices_) return;
    while (std::optional<boardlink::CollectNotice> notice = notices_.pop()) {
        collect(*notice);
        if (notice->releasesWorker) return;
    }
}

void Acquisition::collectQueued() {
    if (holdNotices_ || handoff_ == boardlink::Handoff::EveryStep) return;
    while (std::optional<boardlink::CollectNotice> notice = notices_.pop()) collect(*notice);
}

// The reply comes with the notification, so a step collected late (after a
// stop and a new START) reads its own run's bytes, never a newer worker's.
void Acquisition::collect(const boardlink::CollectNotice& notice) {
    const int step = notice.step;
    measure::storeReading(state_, step, std::string_view(notice.replyFront.data(), notice.replyFront.size()));
    emit stepStored(step);
    if (boardStoppedAnswering()) {
        // Reported once; no cycle is made of the stale bytes that follow.
        if (!stopReported_) {
            stopReported_ = true;
            emit boardStopped(stoppedAnsweringReason());
        }
    } else if (runState() == RunState::Acquiring && notice.run != 0 && notice.run == link_.runSerial()) {
        // Only the running worker's steps make cycles, and nothing once paused.
        // The first reply of a worker carries whatever the converter held
        // before it started, and a failed reply carries stale bytes: neither
        // is a reading of this cycle.
        const bool fresh = notice.replyBytes == boardlink::kGoodReplyLength;
        if (std::optional<record::Cycle> cycle = cycles_.stepStored(step, state_, fresh, notice.firstOfWorker)) {
            lastCycle_ = *cycle;
            emit cycleCompleted(*cycle);
        }
    }
    // Only the notice the worker waits on may wake it: a signal for one it
    // went past would be left set and let it run past the next one too.
    if (notice.releasesWorker) boardlink::ControllerLink::SignalWorker(notice.runEvent);
}

void Acquisition::storeInput(int step, double volts) {
    if (step < 0 || step >= core::kInputCount) return;
    state_.*measure::kStepInput[static_cast<std::size_t>(step)] = volts;
}

void Acquisition::onWorkerEnded() {
    qCDebug(acquireLog) << "worker ended";
    collectQueued();
    if (startPending_) {
        startPending_ = false;
        if (runState() == RunState::Acquiring) startWorker();
    }
    emit workerEnded();
}

std::string Acquisition::stoppedAnsweringReason() const {
    return "the board on " + link_.driver().linkName() + " stopped answering (" +
           std::to_string(link_.Read_Fail_Count()) + " failed replies)";
}

}  // namespace acquire
