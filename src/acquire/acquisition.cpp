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

Acquisition::Acquisition(boardlink::ControllerLink& link, QObject* parent) : QObject(parent), link_(link) {
    qRegisterMetaType<acquire::RunState>();
}

Acquisition::~Acquisition() {
    // A worker still closing reports here: it must end before this goes.
    link_.JoinWorker();
}

bool Acquisition::identify() {
    state_.Initialize = link_.IdentifyBoard() ? core::PanelState::kTrue : core::PanelState::kFalse;
    return state_.Initialize == core::PanelState::kTrue;
}

void Acquisition::prepare() {
    core::LoadDefaultCal(state_);
    link_.resetScan();
    state_.DATA_ACQ_State = core::kChoosing;
    state_.Jumper_Setting = 0;
    state_.CAL_FACTOR_CH = 0;
}

RunState Acquisition::runState() const {
    switch (state_.DATA_ACQ_State) {
        case core::kAcquiring:
            return RunState::Acquiring;
        case core::kPaused:
            return RunState::Paused;
        default:
            return RunState::Choosing;
    }
}

bool Acquisition::start(uint8_t circuits) {
    const bool resuming = state_.DATA_ACQ_State == core::kAcquiring;
    const bool newRun = state_.DATA_ACQ_State == core::kChoosing;
    if (!resuming) cycles_.beginStretch(circuits, newRun);
    runCircuits_ = circuits;
    state_.DATA_ACQ_State = core::kAcquiring;
    if (!resuming) {
        stopReported_ = false;
        changeState(RunState::Acquiring, newRun);
    }
    // A worker stopped by PAUSE or RESET may still be finishing its last step;
    // rather than block here, start the new one as soon as the old has ended.
    if (link_.workerClosing()) {
        startPending_ = true;
        return true;
    }
    return startWorker();
}

bool Acquisition::startWorker() {
    if (link_.StartAcquisition(*this)) return true;
    qCWarning(acquireLog) << "acquisition did not start: no worker thread";
    return false;
}

void Acquisition::pause() {
    const bool wasAcquiring = state_.DATA_ACQ_State == core::kAcquiring;
    state_.DATA_ACQ_State = core::kPaused;
    startPending_ = false;
    link_.StopAcquisition();
    if (wasAcquiring) changeState(RunState::Paused, false);
}

void Acquisition::reset() {
    const bool wasChoosing = state_.DATA_ACQ_State == core::kChoosing;
    state_.DATA_ACQ_State = core::kChoosing;
    core::ClearReadings(state_);
    // The last run's cycle is no reading of the next one: whoever fetches
    // before the new run's first cycle must hear that there is none.
    lastCycle_.reset();
    runCircuits_ = 0;
    startPending_ = false;
    link_.StopAcquisition();
    if (!wasChoosing) changeState(RunState::Choosing, false);
}

// Asks a running worker to stop without changing the run state: the program
// is on its way out.
void Acquisition::stopWorker() {
    startPending_ = false;
    link_.StopAcquisition();
}

void Acquisition::setCalibration(const record::Calibration& calibration) {
    calibration.applyTo(state_);
    emit calibrationChanged();
}

void Acquisition::changeState(RunState state, bool newRun) {
    emit stateChanged(state, newRun, std::chrono::system_clock::now());
}

// --- commands from elsewhere ----------------------------------------------

uint8_t Acquisition::selectedCircuits() const {
    if (frontPanel_) return frontPanel_->tickedCircuits();
    return runState() == RunState::Choosing ? selection_ : runCircuits_;
}

bool Acquisition::requestCircuits(uint8_t circuits) {
    if (frontPanel_) return frontPanel_->tickCircuits(circuits);
    if (runState() != RunState::Choosing) return false;
    selection_ = circuits;
    return true;
}

bool Acquisition::requestGain(float gain) {
    if (!core::isGain(gain)) return false;
    if (frontPanel_) return frontPanel_->pickGain(gain);
    if (runState() == RunState::Acquiring && (runCircuits_ & (1U << 2)) != 0) return false;
    state_.Gain = gain;
    return true;
}

bool Acquisition::requestStart() {
    if (frontPanel_) return frontPanel_->clickStart();
    if (runState() == RunState::Acquiring) return true;
    const uint8_t circuits = runState() == RunState::Paused ? runCircuits_ : selection_;
    if (circuits == 0) return false;
    start(circuits);
    return true;
}

void Acquisition::requestPause() {
    if (frontPanel_) {
        frontPanel_->clickPause();
    } else if (runState() == RunState::Acquiring) {
        pause();
    }
}

void Acquisition::requestReset() {
    if (frontPanel_) {
        frontPanel_->clickReset();
        return;
    }
    selection_ = 0;
    reset();
}

// --- the collect step ---------------------------------------------------------

// Worker thread. The notice waits in a locked queue of values; the queued
// call only wakes this object's thread, so that nothing the worker wrote is
// read without a lock of our own ordering it.
void Acquisition::postCollect(boardlink::CollectNotice notice) {
    notices_.push(std::move(notice));
    QMetaObject::invokeMethod(this, &Acquisition::collectNext, Qt::QueuedConnection);
}

void Acquisition::postWorkerEnded() {
    QMetaObject::invokeMethod(this, &Acquisition::onWorkerEnded, Qt::QueuedConnection);
}

void Acquisition::collectNext() {
    std::optional<boardlink::CollectNotice> notice = notices_.pop();
    if (!notice) return;
    if (collector_) {
        collector_(std::move(*notice));
    } else {
        collect(*notice);
    }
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
    } else if (state_.DATA_ACQ_State == core::kAcquiring && notice.run != 0 && notice.run == link_.runSerial()) {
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
    boardlink::ControllerLink::SignalWorker(notice.runEvent);
}

void Acquisition::onWorkerEnded() {
    qCDebug(acquireLog) << "worker ended";
    if (startPending_) {
        startPending_ = false;
        if (state_.DATA_ACQ_State == core::kAcquiring) startWorker();
    }
    emit workerEnded();
}

std::string Acquisition::stoppedAnsweringReason() const {
    return "the board on " + link_.driver().linkName() + " stopped answering (" +
           std::to_string(link_.Read_Fail_Count()) + " failed replies)";
}

}  // namespace acquire
