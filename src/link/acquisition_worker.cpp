#include <chrono>
#include <thread>

#include "link/controller_link.h"

namespace boardlink {
namespace {

// Joined before the next run starts and at program end, so that no worker
// outlives the objects it reports to.
std::thread g_worker;

void AcquisitionThread(Driver* drv, CollectTarget* target, std::shared_ptr<AutoResetEvent> event) {
    using namespace Module1;
    Thread_Running = 1;
    Read_Fail_Count = 0;
    std::unique_ptr<Device> handle = drv->open(0);
    handle->setTimeouts(kScanReadTimeout, kScanWriteTimeout);
    uint32_t count = 0;
    for (;;) {
        const int16_t step = nextScanStep(CH_Index.load());
        CH_Index = step;
        FT_OutBuf.store(kScanCommand[step]);
        handle->write(FT_OutBuf.data(), FixedBuffer::length(), count);
        handle->read(FT_InBuf.data(), FixedBuffer::length(), count);
        if (count == kGoodReplyLength) {
            Read_Fail_Count = 0;
        } else {
            ++Read_Fail_Count;
        }
        target->postCollect(event);
        event->wait();
        if (Thread_Stop != 0) break;
    }
    handle->close();
    event.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Thread_Running = 0;
    target->postWorkerEnded();
}

}  // namespace

void StartAcquisition(CollectTarget& target) {
    using namespace Module1;
    if (Thread_Running == 1) return;
    if (g_worker.joinable()) g_worker.join();  // ended: it cleared Thread_Running
    // Marked running before the thread exists: closes the gap in which a second
    // start would create a second worker or an identification would open the
    // device the new worker is about to hold.
    Thread_Running = 1;
    Thread_Stop = 0;
    Collect_Target = &target;
    Collect_Event = std::make_shared<AutoResetEvent>();
    g_worker = std::thread(AcquisitionThread, &driver(), &target, Collect_Event);
}

void StopAcquisition() {
    using namespace Module1;
    if (Thread_Running == 0) return;
    Thread_Stop = 1;
    if (Collect_Event) Collect_Event->set();
}

void SignalWorker(const std::shared_ptr<AutoResetEvent>& runEvent) {
    if (runEvent) runEvent->set();
}

void JoinWorker() {
    if (!g_worker.joinable()) return;
    if (Module1::Thread_Running == 1 && Module1::Thread_Stop == 0) StopAcquisition();
    g_worker.join();
}

}  // namespace boardlink
