// The load handler, the three views of the middle area, and the ways the
// program ends.

#include <QLabel>
#include <QTimer>

#include "panel/FormMain.h"
#include "panel/panel_log.h"
#include "panel/picture_box.h"

namespace panel {

void FormMain::Form_Load() {
    IdentifyBoard();
    if (!acquisition_.isIdentified()) {
        closeForFailure(acquisition_.identificationProblem());
        return;
    }
    // The default calibration, the scan reset and the choosing state.
    acquisition_.prepare();
    ShowBoardView();
}

void FormMain::IdentifyBoard() {
    acquisition_.identify();
    const std::string id = acquisition_.boardId();
    LoggerText->setText(QString::fromLatin1(id.data(), static_cast<int>(id.size())));
}

void FormMain::ShowBoardView() {
    Picture_EVK21B->setVisible(true);
    Picture_QZB558_JP->setVisible(false);
    Picture_CAL_FACTOR->setVisible(false);
}

void FormMain::ShowJumperView() {
    Picture_EVK21B->setVisible(false);
    Picture_QZB558_JP->setVisible(true);
    Picture_CAL_FACTOR->setVisible(false);
}

void FormMain::ShowCalView() {
    Picture_EVK21B->setVisible(false);
    Picture_QZB558_JP->setVisible(false);
    Picture_CAL_FACTOR->setVisible(true);
}

void FormMain::ExitBtn_Click() {
    MAINtimer->stop();
    mnuExit_Click();
}

// Unlike the exit button this leaves the supervisor tick running for the
// remaining 300 ms.
void FormMain::mnuExit_Click() {
    Timer1->start(300);
    acquisition_.close();  // no new run either while the program closes
}

// The window closes itself silently, as the instrument always did; the reason
// is kept for the one line the program prints on its way out.
void FormMain::closeForFailure(const std::string& reason) {
    if (failureReason_.empty()) failureReason_ = reason;
    qCDebug(panelLog) << "closing:" << reason.c_str();
    ExitBtn_Click();
}

void FormMain::Timer1_Timer() {
    if (unloading_) return;
    unloading_ = true;
    close();
    emit unloaded();
}

}  // namespace panel
