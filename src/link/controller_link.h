#pragma once

// The link to the board's controller: the words both threads share, the
// identification exchange and the acquisition worker with its hand-off.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "link/auto_reset_event.h"
#include "link/device.h"
#include "link/fixed_buffer.h"
#include "link/scan_table.h"

namespace boardlink {

// One scan step's reply as the worker left it, carried with the notification
// so that the collect step never reads buffers a newer run may already be
// writing.
struct CollectNotice {
    // The event of the run that posted: a late collect step can only ever
    // release its own worker.
    std::shared_ptr<AutoResetEvent> runEvent;
    // Which worker posted (ControllerLink::runSerial() at its start).
    uint64_t run = 0;
    // CH_Index of the step.
    int16_t step = 0;
    // The first characters of FT_InBuf after the read, stale bytes included:
    // a short reply overwrites only what it delivers.
    std::array<char, 6> replyFront{};
    // How many bytes the read delivered (7 for a good reply).
    uint32_t replyBytes = 0;
    // The worker's first step: its reply carries the conversion selected
    // before this worker began.
    bool firstOfWorker = false;
    // The worker waits for this step's collect to release it. Without a
    // window it goes on after most steps (see Handoff::EveryCycle).
    bool releasesWorker = true;
};

// When the worker waits for the collect step.
enum class Handoff {
    // After every step: the window follows each step as it is stored.
    EveryStep,
    // After the step that ends each cycle (the place in the scan of the
    // worker's first step) and after every failed reply: with no window to
    // follow the steps, the receiving thread wakes once per cycle and
    // collects the steps queued before it in one go. A failed reply still
    // waits, so the failure watch sees each one before the next is read and
    // stops the worker after the same step as EveryStep does.
    EveryCycle,
};

// Where the worker hands its replies: the window's thread (or the headless
// logger's). On the original platform this was a posted button-click message
// addressed by window handle and control id (Main_hWnd, CollectDone_hWnd,
// CollectDone_ID); here the receiver queues the click on its own thread.
class CollectTarget {
public:
    virtual ~CollectTarget() = default;
    // Queue one collect step. Called on the worker thread.
    virtual void postCollect(CollectNotice notice) = 0;
    // The worker has ended: Thread_Running has just become 0.
    virtual void postWorkerEnded() = 0;
};

// The board's controller as the program holds it: the driver chosen at start,
// the shared words of the hand-off and the one worker thread. Created once in
// main() and handed to whatever drives it.
class ControllerLink {
public:
    // Starts the thread that runs a worker; replaceable so that a refused
    // thread can be shown to leave the link usable.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    explicit ControllerLink(std::shared_ptr<Driver> driver);
    // Asks a running worker to stop and joins it.
    ~ControllerLink();
    ControllerLink(const ControllerLink&) = delete;
    ControllerLink& operator=(const ControllerLink&) = delete;

    // --- the shared words, with their historical names ----------------------
    // Read-only outside the link: only the link's own operations and its
    // worker write them.
    int32_t Thread_Running() const { return Thread_Running_; }
    int32_t Read_Fail_Count() const { return Read_Fail_Count_; }
    int32_t Thread_Stop() const { return Thread_Stop_; }
    int16_t CH_Index() const { return CH_Index_; }
    const FixedBuffer& FT_InBuf() const { return FT_InBuf_; }
    const FixedBuffer& FT_OutBuf() const { return FT_OutBuf_; }
    const FixedBuffer& FT_IDBuf() const { return FT_IDBuf_; }
    const std::string& ID_String() const { return ID_String_; }

    // --- operations ---------------------------------------------------------
    // One identification exchange; returns whether the board identified
    // itself. Only while no worker runs.
    bool IdentifyBoard();
    // Starts a worker unless one runs (or is still closing). `target` receives
    // the notifications and must outlive the worker. False when the system
    // refused a thread: the link is then as before (no worker).
    bool StartAcquisition(CollectTarget& target, Handoff handoff = Handoff::EveryStep);
    // The scan starts over: step 0 was the last, and the receive buffer holds
    // "0" (the state the load handler leaves).
    void resetScan();
    // Asks a running worker to stop; never waits.
    void StopAcquisition();
    // Releases the worker of the run that owns `runEvent`.
    static void SignalWorker(const std::shared_ptr<AutoResetEvent>& runEvent);
    // Joins a worker (asking it to stop first), for an orderly program end.
    void JoinWorker();

    // A worker that was asked to stop is still finishing its last step.
    bool workerClosing() const { return Thread_Running_ == 1 && Thread_Stop_ == 1; }
    // The serial number of the newest worker started (0: none yet).
    uint64_t runSerial() const { return runSerial_; }

    Driver& driver() { return *driver_; }
    // Why the last identification failed, in one line for the user ("" after
    // a good one).
    std::string identificationProblem() const;

    void setThreadStarter(ThreadStarter starter) { startThread_ = std::move(starter); }

private:
    // Written by the worker, read by the other thread (and Thread_Stop the
    // other way round): atomics so that each side sees the other's writes.
    std::atomic<int32_t> Thread_Running_{0};
    std::atomic<int32_t> Read_Fail_Count_{0};
    std::atomic<int32_t> Thread_Stop_{0};
    std::atomic<int16_t> CH_Index_{0};
    // The event of the newest run.
    std::shared_ptr<AutoResetEvent> Collect_Event_;
    // Owned in turn by the worker and the other thread, ordered by the hand-off.
    FixedBuffer FT_InBuf_;
    FixedBuffer FT_OutBuf_;
    FixedBuffer FT_IDBuf_;
    std::string ID_String_;

    void AcquisitionThread(CollectTarget* target, std::shared_ptr<AutoResetEvent> event, uint64_t run, Handoff handoff);

    std::shared_ptr<Driver> driver_;
    std::thread worker_;
    ThreadStarter startThread_;
    std::atomic<uint64_t> runSerial_{0};
    // What the last identification saw, for the reason line.
    std::string lastOpenError_;
    uint32_t lastIdentifyBytes_ = 0;
    bool lastIdentifyGood_ = true;
};

}  // namespace boardlink
