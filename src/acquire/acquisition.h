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

// The run as everyone sees it; the panel record keeps it under its
// historical name and numbers (0, 1, 2).
enum class RunState { Choosing, Acquiring, Paused };
const char* runStateName(RunState state);  // "CHOOSING", "ACQUIRING", "PAUSED"
// The same in lower case, as status messages and the live page say it.
const char* runStateWord(RunState state);  // "choosing", "acquiring", "paused"
// The board's identification if it is printable; "" before any (the link's
// buffer then holds NULs).
std::string printableBoardId(const std::string& id);

// What became of a request: Done, or why it was refused. Every caller gets the
// same answer for the same run; each maps it to its own form (a disabled
// button, an SCPI error, an exit status).
enum class Outcome {
    Done,
    NoCircuitChosen,   // START or PAUSE with no circuit chosen
    GainNotConfirmed,  // START with circuit 3 chosen and its jumpers not confirmed
    AlreadyAcquiring,  // START, or a new choice of circuits, while acquiring
    SelectionLocked,   // a new choice of circuits between START and RESET
    GainLocked,        // a gain change while circuit 3 is acquired
    NotAGain,          // a gain circuit 3's jumpers cannot set
    Closing,           // the program is on its way out: no new run
    NoThread,          // the system refused the worker thread
};
// One line that says why ("no circuit chosen"); "" for Done.
const char* outcomeText(Outcome outcome);

// Who presses START. A button that the window enabled from ready() has been
// judged already (at its last tick): its press is refused only for what the
// button cannot show (no circuit, closing) and repeats a START the tick has
// not yet caught up with.
enum class StartBy { Request, EnabledButton };

// A START, PAUSE or RESET that was carried out, for views that redraw on
// each one (a repeated START too), unlike stateChanged.
enum class RunControl { Start, Pause, Reset };

// The run of the board and its rules: the panel state record, the choice of
// circuits, circuit 3's gain and its jumper confirmation, whether START is
// allowed now, the run state with its run and stretch numbers, the collect
// step, identification and the failure watch. Created beside the link in
// main() and handed by reference to whatever drives or watches the run (the
// window, the logger, a remote server, alarms, publishers): they all ask
// through the same request* operations and get the same outcomes, and views
// follow its signals. Lives on the thread that created it, which is the
// thread of every collect step.
class Acquisition : public QObject, public boardlink::CollectTarget {
    Q_OBJECT

public:
    // `link` must outlive the Acquisition.
    explicit Acquisition(boardlink::ControllerLink& link, QObject* parent = nullptr);
    // Ends and joins a worker that is still running.
    ~Acquisition() override;

    boardlink::ControllerLink& link() { return link_; }
    // The panel state record, with its historical names, to read.
    const core::PanelState& state() const { return state_; }

    // --- start-up -----------------------------------------------------------
    // One identification exchange; true when the board answered as it should.
    bool identify();
    bool isIdentified() const { return state_.Initialize == core::PanelState::kTrue; }
    // What the load handler does once the board has identified itself: the
    // default calibration, the scan reset, the choosing state with nothing
    // chosen, and a program no longer closing.
    void prepare();
    // The board's identification as last received (ID_String).
    std::string boardId() const { return link_.ID_String(); }
    // Whether a new gain must be confirmed (confirmJumpers) before circuit 3
    // may start: true where someone is shown the jumper figure. A logger
    // takes the gain it is given as the one the jumpers set.
    void setJumpersAsked(bool asked);
    // When the workers started from now on wait for the collect step: after
    // every step (the default, which the window follows step by step) or,
    // where no window follows the steps, once per cycle and after a failed
    // reply, so that this thread wakes once per cycle instead of per step.
    void setHandoff(boardlink::Handoff handoff) { handoff_ = handoff; }

    // --- the choice for the next START ----------------------------------------
    // The circuits chosen (bit n-1: circuit n).
    uint8_t selectedCircuits() const { return selection_; }
    Outcome requestCircuits(uint8_t circuits);
    // Circuit 3's gain, and whether one has been picked since start-up.
    float gain() const { return state_.Gain; }
    bool gainChosen() const { return state_.ComboText1_Blank == 1; }
    // Picks a gain: its jumpers are then to be confirmed.
    Outcome requestGain(float gain);
    // No gain picked (the list shows no entry).
    void forgetGainChoice();
    bool jumpersConfirmed() const { return state_.Jumper_Setting == 1; }
    void confirmJumpers();
    // Whether START is allowed now, and why not. A program on its way out is
    // only asked last: the choice decides first.
    Outcome startRefusal() const;
    bool ready() const { return startRefusal() == Outcome::Done; }

    // --- run control ----------------------------------------------------------
    // START: acquiring the chosen circuits, or going on after PAUSE. A worker
    // of an earlier run that is still closing is waited out: the new one
    // starts as soon as it has ended. NoThread when the system refused a
    // thread (the state is acquiring all the same, as the window has it).
    Outcome requestStart(StartBy by = StartBy::Request);
    // PAUSE: the chosen circuits stay shown, frozen; the worker is asked to
    // stop. A PAUSE after a START that found no circuit pauses what has been
    // chosen since.
    Outcome requestPause();
    // RESET: back to choosing, nothing chosen, the readings cleared, the
    // jumpers to be confirmed again.
    void requestReset();
    // Asks a running worker to stop and refuses every START from now on: the
    // program is on its way out. The run state is left alone.
    void close();
    bool closing() const { return closing_; }

    RunState runState() const;
    // The circuits of the run (chosen at START); 0 while choosing.
    uint8_t runCircuits() const { return runCircuits_; }

    // --- calibration ------------------------------------------------------------
    // The Gain and the twelve factors and offsets.
    record::Calibration calibration() const { return record::Calibration::fromPanel(state_); }
    void setCalibration(const record::Calibration& calibration);
    // One circuit's factors and offsets (1..6).
    void setCircuitCalibration(int circuit, float currentFactor, float currentOffset, float voltageFactor,
                               float voltageOffset);
    // The calibration panel of one circuit is open (1..6), or none is.
    void openCalibration(int circuit);
    void closeCalibration();
    bool calibrationOpen() const { return state_.CAL_FACTOR_Label == core::PanelState::kTrue; }
    // The circuit of the last panel opened since start-up or RESET; 0: none.
    int calibrationCircuit() const { return state_.CAL_FACTOR_CH; }

    // --- the collect step -------------------------------------------------------
    // Worker thread: queues the notice and wakes this object's thread.
    void postCollect(boardlink::CollectNotice notice) override;
    void postWorkerEnded() override;
    // The collect step: stores the reading, watches the failed replies,
    // assembles cycles and releases the worker. Runs for every queued notice
    // by itself; public for tests that hold the notices back.
    void collect(const boardlink::CollectNotice& notice);
    // Stores `volts` as the input of scan step `step` (0..12), as a collect
    // step would; for readings that come from elsewhere than the board.
    void storeInput(int step, double volts);
    // Holds the queued notices back instead of collecting them, for tests that
    // collect by hand; false collects again.
    void holdNotices(bool hold) { holdNotices_ = hold; }
    std::optional<boardlink::CollectNotice> takeHeldNotice() { return notices_.pop(); }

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
    // An identification exchange matched and the board's id differs from the
    // last one announced (the first match announces it).
    void identified(const std::string& boardId);
    // ready() changed.
    void readyChanged(bool ready);
    // The choice of circuits changed (bit n-1: circuit n).
    void selectionChanged(uint8_t circuits);
    // Circuit 3's gain changed (a pick, or a calibration put in force).
    void gainChanged(float gain);
    // A calibration, or one circuit's part of it, was put in force.
    void calibrationChanged();
    // START, PAUSE or RESET was carried out.
    void runControlled(acquire::RunControl control);
    // START, PAUSE or RESET changed the run state. `newRun`: a START after a
    // RESET (or the first).
    void stateChanged(acquire::RunState state, bool newRun, std::chrono::system_clock::time_point when);
    // The collect step has stored the reading of `step` (0..12).
    void stepStored(int step);
    // All thirteen inputs have been read afresh while acquiring. Emitted inside
    // the collect step: receivers must not block or open dialogs.
    void cycleCompleted(const record::Cycle& cycle);
    // The board stopped answering during a run (once per run).
    void boardStopped(const std::string& reason);
    // A worker has ended (Thread_Running has become 0).
    void workerEnded();

private:
    void collectNext();
    // Collects every queued notice now, when the worker does not wait for
    // each: the steps it read before a PAUSE, RESET, stop or its end are
    // judged as the run stood when they were read.
    void collectQueued();
    void onWorkerEnded();
    bool startWorker();
    Outcome start(uint8_t circuits);
    void pause();
    void setRunState(RunState state);
    void changeState(RunState state, bool newRun);
    // Emits readyChanged when ready() is no longer what it was.
    void judgeReady();

    boardlink::ControllerLink& link_;
    core::PanelState state_;
    boardlink::NoticeQueue notices_;
    record::CycleAssembler cycles_;
    std::optional<record::Cycle> lastCycle_;
    std::string announcedId_;
    uint8_t runCircuits_ = 0;
    uint8_t selection_ = 0;
    bool selectionLocked_ = false;
    bool jumpersAsked_ = false;
    bool wasReady_ = false;
    bool closing_ = false;
    bool holdNotices_ = false;
    boardlink::Handoff handoff_ = boardlink::Handoff::EveryStep;
    bool startPending_ = false;
    bool stopReported_ = false;
};

}  // namespace acquire

Q_DECLARE_METATYPE(acquire::RunState)
Q_DECLARE_METATYPE(acquire::RunControl)
