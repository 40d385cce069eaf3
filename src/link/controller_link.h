#pragma once

// The link to the board's controller: the globals both threads share, the
// identification exchange and the acquisition worker with its hand-off.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "link/auto_reset_event.h"
#include "link/device.h"
#include "link/fixed_buffer.h"
#include "link/scan_table.h"

namespace boardlink {

// Where the worker hands its replies: the window's thread. On the original
// platform this was a posted button-click message addressed by window handle
// and control id (Main_hWnd, CollectDone_hWnd, CollectDone_ID); here the window
// registers itself as the target and queues the click on its own thread.
class CollectTarget {
public:
    virtual ~CollectTarget() = default;
    // Queue one collect step. `runEvent` is the event of the run that posted,
    // so that a late collect step can only ever release its own worker.
    virtual void postCollect(std::shared_ptr<AutoResetEvent> runEvent) = 0;
    // The worker has ended: Thread_Running has just become 0.
    virtual void postWorkerEnded() = 0;
};

namespace Module1 {

// Written by the worker, read by the window's thread (and Thread_Stop the other
// way round): atomics so that each side sees the other's writes.
extern std::atomic<int32_t> Thread_Running;
extern std::atomic<int32_t> Read_Fail_Count;
extern std::atomic<int32_t> Thread_Stop;

// Stand-in for Main_hWnd / CollectDone_hWnd / CollectDone_ID.
extern CollectTarget* Collect_Target;
extern std::shared_ptr<AutoResetEvent> Collect_Event;

// Owned in turn by the worker and the window's thread, ordered by the hand-off.
extern FixedBuffer FT_InBuf;
extern FixedBuffer FT_OutBuf;
extern FixedBuffer FT_IDBuf;
extern std::atomic<int16_t> CH_Index;
extern std::string ID_String;

}  // namespace Module1

// The controller driver chosen at start-up (simulated, USB or serial). Must be
// set before the first identification and outlive every worker.
void setDriver(std::shared_ptr<Driver> driver);
Driver& driver();

// One identification exchange; returns whether the board identified itself.
// Window's thread only, and only while no worker runs.
bool IdentifyBoard();

// Starts a worker unless one runs (or is still closing). `target` receives the
// collect notifications and must outlive the worker.
void StartAcquisition(CollectTarget& target);
// Asks a running worker to stop; never waits.
void StopAcquisition();
// Releases the worker of the run that owns `runEvent`.
void SignalWorker(const std::shared_ptr<AutoResetEvent>& runEvent);
// Joins a worker that has been asked to stop, for an orderly program end.
void JoinWorker();

}  // namespace boardlink
