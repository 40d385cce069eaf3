#include <chrono>
#include <cstring>
#include <thread>

#include "link/controller_link.h"
#include "link/link_log.h"

namespace boardlink {

void ControllerLink::AcquisitionThread(CollectTarget* target, std::shared_ptr<AutoResetEvent> event, uint64_t run,
                                       Handoff handoff) {
    Thread_Running_ = 1;
    Read_Fail_Count_ = 0;
    std::unique_ptr<Device> handle = driver_->open(0);
    qCDebug(linkLog) << "worker" << run << "opened" << driver_->linkName().c_str();
    handle->setTimeouts(kScanReadTimeout, kScanWriteTimeout);
    uint32_t count = 0;
    bool first = true;
    int16_t firstStep = -1;
    for (;;) {
        const int16_t step = nextScanStep(CH_Index_.load());
        if (first) firstStep = step;
        CH_Index_ = step;
        FT_OutBuf_.store(kScanCommand[step]);
        handle->write(FT_OutBuf_.data(), FixedBuffer::length(), count);
        handle->read(FT_InBuf_.data(), FixedBuffer::length(), count);
        const bool good = count == kGoodReplyLength;
        if (good) {
            Read_Fail_Count_ = 0;
        } else {
            ++Read_Fail_Count_;
            qCDebug(linkLog) << "step" << step << "failed reply:" << count << "bytes";
        }
        CollectNotice notice;
        notice.runEvent = event;
        notice.run = run;
        notice.step = step;
        notice.replyBytes = count;
        notice.firstOfWorker = first;
        first = false;
        std::memcpy(notice.replyFront.data(), FT_InBuf_.data(), notice.replyFront.size());
        // The reply travels in the notice, so a worker that goes on without
        // waiting writes nothing the other thread reads but the atomic words.
        // A cycle ends on the step this worker began with (its first reply
        // counts for none), so that is where it waits: the cycle is made as
        // soon as its last reply is in, as step by step.
        notice.releasesWorker = handoff == Handoff::EveryStep || !good || step == firstStep;
        const bool wait = notice.releasesWorker;
        target->postCollect(std::move(notice));
        if (wait) event->wait();
        if (Thread_Stop_ != 0) break;
    }
    handle->close();
    qCDebug(linkLog) << "worker" << run << "closed" << driver_->linkName().c_str();
    event.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Thread_Running_ = 0;
    target->postWorkerEnded();
}

}  // namespace boardlink
