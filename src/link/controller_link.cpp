#include "link/controller_link.h"

#include <system_error>

#include "link/link_log.h"

namespace boardlink {

ControllerLink::ControllerLink(std::shared_ptr<Driver> driver)
    : driver_(std::move(driver)),
      startThread_([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

ControllerLink::~ControllerLink() { JoinWorker(); }

bool ControllerLink::IdentifyBoard() {
    FT_OutBuf.store(kIdentifyCommand);
    std::unique_ptr<Device> handle = driver_->open(0);
    lastOpenError_ = driver_->lastOpenError();
    handle->setTimeouts(kIdentifyReadTimeout, kIdentifyWriteTimeout);
    uint32_t count = 0;
    handle->write(FT_OutBuf.data(), 2, count);
    // The device writes straight into the buffer: bytes it does not deliver
    // keep what earlier exchanges left there.
    count = 0;
    handle->read(FT_IDBuf.data(), kIdentifyBytesWanted, count);
    handle->close();
    ID_String = FT_IDBuf.left(7);
    lastIdentifyBytes_ = count;
    lastIdentifyGood_ = ID_String == kBoardIdentification;
    if (!lastOpenError_.empty()) {
        qCDebug(linkLog).noquote() << "identification: cannot open" << QString::fromStdString(driver_->linkName())
                                   << "-" << QString::fromStdString(lastOpenError_);
    } else {
        qCDebug(linkLog).noquote().nospace()
            << "identification on " << QString::fromStdString(driver_->linkName()) << ": " << count << " bytes, id \""
            << QString::fromStdString(ID_String) << (lastIdentifyGood_ ? "\" (matches)" : "\" (no match)");
    }
    return lastIdentifyGood_;
}

std::string ControllerLink::identificationProblem() const {
    if (lastIdentifyGood_) return {};
    const std::string link = driver_->linkName();
    if (!lastOpenError_.empty()) return link + ": " + lastOpenError_;
    if (lastIdentifyBytes_ == 0) return "no board answered on " + link + " (no reply to the identification)";
    return "the board on " + link + " identified as \"" + ID_String + "\", expected \"" + kBoardIdentification + "\"";
}

bool ControllerLink::StartAcquisition(CollectTarget& target) {
    if (Thread_Running == 1) return true;
    if (worker_.joinable()) worker_.join();  // ended: it cleared Thread_Running
    // Marked running before the thread exists: closes the gap in which a second
    // start would create a second worker or an identification would open the
    // device the new worker is about to hold.
    Thread_Running = 1;
    Thread_Stop = 0;
    Collect_Event = std::make_shared<AutoResetEvent>();
    const uint64_t run = ++runSerial_;
    try {
        worker_ = startThread_(
            [this, targetPtr = &target, event = Collect_Event, run] { AcquisitionThread(targetPtr, event, run); });
    } catch (const std::system_error& e) {
        // Left marked, the link would refuse every later identification and START.
        Collect_Event.reset();
        Thread_Running = 0;
        qCWarning(linkLog) << "could not start the acquisition worker:" << e.what();
        return false;
    }
    qCDebug(linkLog) << "worker" << run << "started";
    return true;
}

void ControllerLink::resetScan() {
    CH_Index = 0;
    FT_InBuf.store("0");
}

void ControllerLink::StopAcquisition() {
    if (Thread_Running == 0) return;
    Thread_Stop = 1;
    if (Collect_Event) Collect_Event->set();
}

void ControllerLink::SignalWorker(const std::shared_ptr<AutoResetEvent>& runEvent) {
    if (runEvent) runEvent->set();
}

void ControllerLink::JoinWorker() {
    if (!worker_.joinable()) return;
    if (Thread_Running == 1 && Thread_Stop == 0) StopAcquisition();
    worker_.join();
}

}  // namespace boardlink
