// The load handler, the three views of the middle area, and the ways the
// program ends.

#include <QLabel>
#include <QTimer>

#include "panel/FormMain.h"
#include "panel/picture_box.h"

namespace panel {

void FormMain::Form_Load() {
    IdentifyBoard();
    if (Initialize != kTrue) {
        ExitBtn_Click();
        return;
    }
    core::LoadDefaultCal(*this);
    boardlink::Module1::CH_Index = 0;
    boardlink::Module1::FT_InBuf.store("0");
    DATA_ACQ_State = core::kChoosing;
    Jumper_Setting = 0;
    CAL_FACTOR_CH = 0;
    ShowBoardView();
}

void FormMain::IdentifyBoard() {
    Initialize = boardlink::IdentifyBoard() ? kTrue : kFalse;
    LoggerText->setText(QString::fromLatin1(boardlink::Module1::ID_String.data(),
                                            static_cast<int>(boardlink::Module1::ID_String.size())));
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
    startPending_ = false;  // no new run while the program closes
    boardlink::StopAcquisition();
}

void FormMain::Timer1_Timer() {
    if (unloading_) return;
    unloading_ = true;
    close();
    emit unloaded();
}

}  // namespace panel
