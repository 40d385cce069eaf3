// The window's half of the lock-step hand-off with the acquisition worker.

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include "measure/number_format.h"
#include "measure/reading_code.h"
#include "panel/FormMain.h"

namespace panel {

// Worker thread: queue a click of the hidden CollectDone button on the
// window's thread, in turn with everything else there.
void FormMain::postCollect(std::shared_ptr<boardlink::AutoResetEvent> runEvent) {
    QMetaObject::invokeMethod(
        this,
        [this, runEvent = std::move(runEvent)]() mutable {
            collectEvent_ = std::move(runEvent);
            CollectDone->click();
            collectEvent_.reset();
        },
        Qt::QueuedConnection);
}

void FormMain::postWorkerEnded() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (startPending_) {
                startPending_ = false;
                if (DATA_ACQ_State == core::kAcquiring) boardlink::StartAcquisition(*this);
            }
        },
        Qt::QueuedConnection);
}

void FormMain::CollectDone_Click() {
    using boardlink::Module1::FT_InBuf;
    const int step = boardlink::Module1::CH_Index;
    if (measure::storeReading(*this, step, std::string_view(FT_InBuf.data(), 6)) && step == 0) {
        Label9->setText(QString::fromLatin1(READinbuf.data(), static_cast<int>(READinbuf.size())));
        LoggerText->setText(QString::fromStdString(measure::generalFormat(VoltageReadCH09)));
    }
    boardlink::SignalWorker(collectEvent_);
}

}  // namespace panel
