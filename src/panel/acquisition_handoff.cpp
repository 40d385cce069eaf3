// The window's half of the lock-step hand-off with the acquisition worker:
// the Acquisition collects each step, whatever state the widgets are in, and
// the window shows what step 0 brought.

#include <QLabel>

#include "measure/number_format.h"
#include "panel/FormMain.h"

namespace panel {

void FormMain::CollectDone_Click(int step) {
    if (step != 0) return;
    const core::PanelState& s = state();
    Label9->setText(QString::fromLatin1(s.READinbuf.data(), static_cast<int>(s.READinbuf.size())));
    LoggerText->setText(QString::fromStdString(measure::generalFormat(s.VoltageReadCH09)));
}

}  // namespace panel
