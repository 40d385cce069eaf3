// The window's half of the lock-step hand-off with the acquisition worker.

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include "measure/number_format.h"
#include "measure/reading_code.h"
#include "panel/FormMain.h"
#include "panel/panel_log.h"

namespace panel {

// Worker thread. The notification waits in a locked queue of values; the
// queued call only wakes the window's thread, so that nothing the worker
// wrote is read without a lock of our own ordering it.
void FormMain::postCollect(boardlink::CollectNotice notice) {
    notices_.push(std::move(notice));
    QMetaObject::invokeMethod(this, &FormMain::collectNextNotice, Qt::QueuedConnection);
}

void FormMain::collectNextNotice() {
    if (std::optional<boardlink::CollectNotice> notice = notices_.pop()) collect(std::move(*notice));
}

void FormMain::collect(boardlink::CollectNotice notice) {
    notice_ = std::move(notice);
    CollectDone->click();
    notice_ = {};
}

void FormMain::postWorkerEnded() { QMetaObject::invokeMethod(this, &FormMain::workerEnded, Qt::QueuedConnection); }

void FormMain::workerEnded() {
    qCDebug(panelLog) << "worker ended";
    if (startPending_) {
        startPending_ = false;
        if (DATA_ACQ_State == core::kAcquiring) startWorker();
    }
}

// The reply comes with the notification, so a step collected late (after a
// STOP and a new START) reads its own run's bytes, never a newer worker's.
void FormMain::CollectDone_Click() {
    const int step = notice_.step;
    if (measure::storeReading(*this, step, std::string_view(notice_.replyFront.data(), notice_.replyFront.size())) &&
        step == 0) {
        Label9->setText(QString::fromLatin1(READinbuf.data(), static_cast<int>(READinbuf.size())));
        LoggerText->setText(QString::fromStdString(measure::generalFormat(VoltageReadCH09)));
    }
    // Only the running worker's steps make cycles, and nothing once paused.
    if (DATA_ACQ_State == core::kAcquiring && notice_.run != 0 && notice_.run == link_.runSerial()) {
        if (std::optional<record::Cycle> cycle = cycles_.stepStored(step, *this)) emit cycleCompleted(*cycle);
    }
    boardlink::ControllerLink::SignalWorker(notice_.runEvent);
}

}  // namespace panel
