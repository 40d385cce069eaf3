#include "link/controller_link.h"

#include <system_error>

#include "link/link_log.h"

namespace boardlink {

namespace {

// The escape of a byte that has a short one of its own, else null.
const char* shortEscape(unsigned char byte) {
    switch (byte) {
        case '\0':
            return "\\0";
        case '\r':
            return "\\r";
        case '\n':
            return "\\n";
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        default:
            return nullptr;
    }
}

// An identification as it can be shown on one line of a terminal: control
// bytes and bytes beyond ASCII escaped, so that a NUL cannot cut the line
// and a line break cannot split it; a quote or backslash of the id escaped
// too, so that the text between the quotes reads back one way only.
std::string printableId(const std::string& id) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : id) {
        const auto byte = static_cast<unsigned char>(ch);
        if (const char* escape = shortEscape(byte)) {
            out += escape;
        } else if (byte < 0x20 || byte >= 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

ControllerLink::ControllerLink(std::shared_ptr<Driver> driver)
    : driver_(std::move(driver)),
      startThread_([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

ControllerLink::~ControllerLink() { JoinWorker(); }

bool ControllerLink::IdentifyBoard() {
    FT_OutBuf_.store(kIdentifyCommand);
    std::unique_ptr<Device> handle = driver_->open(0);
    lastOpenError_ = driver_->lastOpenError();
    handle->setTimeouts(kIdentifyReadTimeout, kIdentifyWriteTimeout);
    uint32_t count = 0;
    handle->write(FT_OutBuf_.data(), 2, count);
    // The device writes straight into the buffer: bytes it does not deliver
    // keep what earlier exchanges left there.
    count = 0;
    handle->read(FT_IDBuf_.data(), kIdentifyBytesWanted, count);
    handle->close();
    ID_String_ = FT_IDBuf_.left(7);
    lastIdentifyBytes_ = count;
    lastIdentifyGood_ = ID_String_ == kBoardIdentification;
    if (!lastOpenError_.empty()) {
        qCDebug(linkLog).noquote() << "identification: cannot open" << QString::fromStdString(driver_->linkName())
                                   << "-" << QString::fromStdString(lastOpenError_);
    } else {
        qCDebug(linkLog).noquote().nospace()
            << "identification on " << QString::fromStdString(driver_->linkName()) << ": " << count << " bytes, id \""
            << QString::fromStdString(printableId(ID_String_))
            << (lastIdentifyGood_ ? "\" (matches)" : "\" (no match)");
    }
    return lastIdentifyGood_;
}

std::string ControllerLink::identificationProblem() const {
    if (lastIdentifyGood_) return {};
    const std::string link = driver_->linkName();
    if (!lastOpenError_.empty()) return link + ": " + lastOpenError_;
    if (lastIdentifyBytes_ == 0) return "no board answered on " + link + " (no reply to the identification)";
    return "the board on " + link + " identified as \"" + printableId(ID_String_) + "\", expected \"" +
           kBoardIdentification + "\"";
}

bool ControllerLink::StartAcquisition(CollectTarget& target, Handoff handoff) {
    if (Thread_Running_ == 1) return true;
    if (worker_.joinable()) worker_.join();  // ended: it cleared Thread_Running
    // Marked running before the thread exists: closes the gap in which a second
    // start would create a second worker or an identification would open the
    // device the new worker is about to hold.
    Thread_Running_ = 1;
    Thread_Stop_ = 0;
    Collect_Event_ = std::make_shared<AutoResetEvent>();
    const uint64_t run = ++runSerial_;
    try {
        worker_ = startThread_([this, targetPtr = &target, event = Collect_Event_, run, handoff] {
            AcquisitionThread(targetPtr, event, run, handoff);
        });
    } catch (const std::system_error& e) {
        // Left marked, the link would refuse every later identification and START.
        Collect_Event_.reset();
        Thread_Running_ = 0;
        qCWarning(linkLog) << "could not start the acquisition worker:" << e.what();
        return false;
    }
    qCDebug(linkLog) << "worker" << run << "started";
    return true;
}

void ControllerLink::resetScan() {
    CH_Index_ = 0;
    FT_InBuf_.store("0");
}

void ControllerLink::StopAcquisition() {
    if (Thread_Running_ == 0) return;
    Thread_Stop_ = 1;
    if (Collect_Event_) Collect_Event_->set();
}

void ControllerLink::SignalWorker(const std::shared_ptr<AutoResetEvent>& runEvent) {
    if (runEvent) runEvent->set();
}

void ControllerLink::JoinWorker() {
    if (!worker_.joinable()) return;
    if (Thread_Running_ == 1 && Thread_Stop_ == 0) StopAcquisition();
    worker_.join();
}

}  // namespace boardlink
