#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/panel_state.h"
#include "link/controller_link.h"
#include "link/notice_queue.h"
#include "record/calibration.h"
#include "record/cycle.h"
#include "record/cycle_assembler.h"

namespace acquire {

// The run as everyone outside the front panel sees it.
enum class RunState { Choosing, Acquiring, Paused };
const char* runStateName(RunState state);  // "CHOOSING", "ACQUIRING", "PAUSED"

// A front panel that wants commands from elsewhere (a remote client, an alarm)
// carried out as a click on its own controls would carry them out. Without
// one, the Acquisition acts on its own.
class FrontPanel {
public:
    virtual ~FrontPanel() = default;
    // The circuits ticked for the next START (bit n-1: circuit n).
    virtual uint8_t tickedCircuits() const = 0;
    // Ticks exactly these boxes. False where the panel does not allow it now.
    virtual bool tickCircuits(uint8_t circuits) = 0;
    // Picks circuit 3's gain in the gain list. False where not allowed now.
    virtual bool pickGain(float gain) = 0;
    // A click on START, PAUSE, RESET. START: false when the click did nothing
    // (the button is disabled).
    virtual bool clickStart() = 0;
    virtual void clickPause() = 0;
    virtual void clickReset() = 0;
    // Boxes were ticked from elsewhere since the panel last decided whether
    // START may be clicked; a START asked for now waits for that decision.
    virtual bool startDecisionDue() const { return false; }
};

// The run of the board: the panel state record, the collect step, the run
// state with its run and stretch numbers, the failure watch and the cycles.
// Created beside the link in main() and handed by reference to whatever drives
// or watches the run (the window, the logger, a remote server, publishers);
// they all see one run. Lives on the thread that created it, which is the
// thread of every collect step.
class Acquisition : public QObject, public boardlink::CollectTarget {
    Q_OBJECT

public:
    // `link` must outlive the Acquisition.
    explicit Acquisition(boardlink::ControllerLink& link, QObject* parent = nullptr);
    // Ends and joins a worker that is still running.
    ~Acquisition() override;

    boardlink::ControllerLink& link() { return link_; }
    // The panel state record, with the names the front panel's handlers use.
    core::PanelState& state() { return state_; }
    const core::PanelState& state() const { return state_; }

    // --- start-up -----------------------------------------------------------
    // One identification exchange: Initialize true or false.
    bool identify();
    // What the load handler does once the board has identified itself: the
    // default calibration, the scan reset and the choosing state.
    void prepare();
    // The board's identification as last received (ID_String).
    std::string boardId() const { return link_.ID_String(); }

    // --- run control, as START, PAUSE and RESET do it -------------------------
    // Starts (or resumes) acquiring the `circuits` (bit n-1: circuit n). A
    // worker of an earlier run that is still closing is waited out: the new
    // one starts as soon as it has ended. False when the system refused a
    // thread (the state is acquiring all the same, as the window has it).
    bool start(uint8_t circuits);
    void pause();
    void reset();
    // Asks a running worker to stop and forgets a pending start, leaving the
    // run state alone: the program is on its way out.
    void stopWorker();
    // The Gain and the twelve factors and offsets.
    void setCalibration(const record::Calibration& calibration);
    record::Calibration calibration() const { return record::Calibration::fromPanel(state_); }
    void setGain(float gain) { state_.Gain = gain; }

    RunState runState() const;
    // The circuits of the run (chosen at START); 0 while choosing.
    uint8_t runCircuits() const { return runCircuits_; }

    // --- commands from elsewhere ----------------------------------------------
    // Carried out by the front panel when one is attached, else directly.
    void setFrontPanel(FrontPanel* panel) { frontPanel_ = panel; }
    bool hasFrontPanel() const { return frontPanel_ != nullptr; }
    uint8_t selectedCircuits() const;
    bool requestCircuits(uint8_t circuits);
    bool requestGain(float gain);
    bool requestStart();
    // See FrontPanel::startDecisionDue(); never without a front panel.
    bool startDecisionDue() const { return frontPanel_ && frontPanel_->startDecisionDue(); }
    void requestPause();
    void requestReset();

    // --- the collect step -------------------------------------------------------
    // Worker thread: queues the notice and wakes this object's thread.
    void postCollect(boardlink::CollectNotice notice) override;
    void postWorkerEnded() override;
    // Who runs the collect step for each queued notice. The window routes it
    // through its hidden CollectDone button; without a collector the
    // Acquisition collects on its own.
    using Collector = std::function<void(boardlink::CollectNotice)>;
    void setCollector(Collector collector) { collector_ = std::move(collector); }
    // The collect step: stores the reading, watches the failed replies,
    // assembles cycles and releases the worker.
    void collect(const boardlink::CollectNotice& notice);

    // --- failure watch ----------------------------------------------------------
    // More than five failed replies in a row.
    bool boardStoppedAnswering() const { return link_.Read_Fail_Count() > 5; }
    // The one line that says why ("the board on USB stopped answering (6
    // failed replies)").
    std::string stoppedAnsweringReason() const;
    // Why the last identification failed, in one line.
    std::string identificationProblem() const { return link_.identificationProblem(); }

    // The last cycle of this run (none before its first, none after RESET).
    const std::optional<record::Cycle>& lastCycle() const { return lastCycle_; }

signals:
    // The collect step has stored the reading of `step` (0..12).
    void stepStored(int step);
    // All thirteen inputs have been read afresh while acquiring. Emitted inside
    // the collect step: receivers must not block or open dialogs.
    void cycleCompleted(const record::Cycle& cycle);
    // START, PAUSE or RESET changed the run state. `newRun`: a START after a
    // RESET (or the first).
    void stateChanged(acquire::RunState state, bool newRun, std::chrono::system_clock::time_point when);
    // The board stopped answering during a run (once per run).
    void boardStopped(const std::string& reason);
    // A worker has ended (Thread_Running has become 0).
    void workerEnded();
    // setCalibration() put a calibration in force.
    void calibrationChanged();

private:
    void collectNext();
    void onWorkerEnded();
    bool startWorker();
    void changeState(RunState state, bool newRun);

    boardlink::ControllerLink& link_;
    core::PanelState state_;
    boardlink::NoticeQueue notices_;
    Collector collector_;
    FrontPanel* frontPanel_ = nullptr;
    record::CycleAssembler cycles_;
    std::optional<record::Cycle> lastCycle_;
    uint8_t runCircuits_ = 0;
    uint8_t selection_ = 0;  // without a front panel
    bool startPending_ = false;
    bool stopReported_ = false;
};

}  // namespace acquire

Q_DECLARE_METATYPE(acquire::RunState)
