// The window's half of the lock-step hand-off with the acquisition worker.

#include <QLabel>
#include <QPushButton>

#include "measure/number_format.h"
#include "panel/FormMain.h"

namespace panel {

void FormMain::collect(boardlink::CollectNotice notice) {
    notice_ = std::move(notice);
    CollectDone->click();
    notice_ = {};
}

// The Acquisition stores the reading and releases the worker; the window
// shows step 0's diagnostics in between (stepStored).
void FormMain::CollectDone_Click() { acquisition_.collect(notice_); }

void FormMain::showStepDiagnostics(int step) {
    if (step != 0) return;
    const core::PanelState& s = state();
    Label9->setText(QString::fromLatin1(s.READinbuf.data(), static_cast<int>(s.READinbuf.size())));
    LoggerText->setText(QString::fromStdString(measure::generalFormat(s.VoltageReadCH09)));
}

}  // namespace panel
