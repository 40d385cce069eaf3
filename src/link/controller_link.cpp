#include "link/controller_link.h"

#include <cstring>
#include <stdexcept>

namespace boardlink {

namespace Module1 {
std::atomic<int32_t> Thread_Running{0};
std::atomic<int32_t> Read_Fail_Count{0};
std::atomic<int32_t> Thread_Stop{0};
CollectTarget* Collect_Target = nullptr;
std::shared_ptr<AutoResetEvent> Collect_Event;
FixedBuffer FT_InBuf;
FixedBuffer FT_OutBuf;
FixedBuffer FT_IDBuf;
std::atomic<int16_t> CH_Index{0};
std::string ID_String;
}  // namespace Module1

namespace {
std::shared_ptr<Driver> g_driver;
}

void setDriver(std::shared_ptr<Driver> driver) { g_driver = std::move(driver); }

Driver& driver() {
    if (!g_driver) throw std::logic_error("no controller driver chosen");
    return *g_driver;
}

bool IdentifyBoard() {
    using namespace Module1;
    FT_OutBuf.store(kIdentifyCommand);
    std::unique_ptr<Device> handle = driver().open(0);
    handle->setTimeouts(kIdentifyReadTimeout, kIdentifyWriteTimeout);
    uint32_t count = 0;
    handle->write(FT_OutBuf.data(), 2, count);
    // The device writes straight into the buffer: bytes it does not deliver
    // keep what earlier exchanges left there.
    handle->read(FT_IDBuf.data(), kIdentifyBytesWanted, count);
    handle->close();
    ID_String = FT_IDBuf.left(7);
    return ID_String == kBoardIdentification;
}

}  // namespace boardlink
