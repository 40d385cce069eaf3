// The 200 ms main loop: five steps, every one on every tick.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "panel/FormMain.h"

namespace panel {
namespace {

const QString kChoose = QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE");
const QString kSetGain = QStringLiteral("SET QZB558WNP6 GAIN WITH JUMPERS");
const QString kReady = QStringLiteral("READY TO START DATA AQUISITION");

}  // namespace

void FormMain::MAINtimer_Timer() {
    // 1. Identification watch, only while no worker holds the device.
    core::PanelState& s = state();
    if (link().Thread_Running() == 0) {
        if (s.Initialize == core::PanelState::kTrue) {
            IdentifyBoard();
        } else {
            closeForFailure(acquisition_.identificationProblem());
        }
    }

    // 2. START gating and status line.
    startDecisionDue_ = false;
    const bool anyButThree = ticked(1) || ticked(2) || ticked(4) || ticked(5) || ticked(6);
    const bool three = ticked(3);
    if (s.Jumper_Setting == 0) {
        if (s.DATA_ACQ_State == core::kChoosing) {
            if (anyButThree) {
                if (three) {
                    Label7->setText(kSetGain);
                    Command_START->setEnabled(false);
                } else {
                    if (s.CAL_FACTOR_Label != core::PanelState::kTrue) Label7->setText(kReady);
                    Command_START->setEnabled(true);
                }
            } else {
                Label7->setText(kChoose);
                Command_START->setEnabled(false);
            }
            if (three) {
                Label7->setText(kSetGain);
                Command_START->setEnabled(false);
            }
        } else if (s.DATA_ACQ_State == core::kAcquiring) {
            Command_START->setEnabled(false);
        } else if (s.DATA_ACQ_State == core::kPaused) {
            Command_START->setEnabled(true);
        }
    } else if (s.Jumper_Setting == 1) {
        if (s.DATA_ACQ_State == core::kChoosing) {
            if (anyButThree || three) {
                if (s.CAL_FACTOR_Label != core::PanelState::kTrue) Label7->setText(kReady);
                Command_START->setEnabled(true);
            } else {
                Command_START->setEnabled(false);
            }
        } else if (s.DATA_ACQ_State == core::kAcquiring) {
            Command_START->setEnabled(false);
        } else if (s.DATA_ACQ_State == core::kPaused) {
            Command_START->setEnabled(true);
        }
    }

    // 3. Gain prompt and jumper figure, while circuit 3 is chosen but not shown.
    if (three && Voltage3->isHidden()) {
        Combo1->show();
        if (s.ComboText1_Blank == 0) {
            ShowGainPrompt();
        } else if (s.ComboText1_Blank == 1) {
            HideGainPrompt();
            if (s.Jumper_Setting == 0) DrawJumperFigure();
        }
    } else {
        Combo1->hide();
        HideGainPrompt();
    }

    // 4. Readout refresh of the circuits shown and not frozen.
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        const QLineEdit* voltage = circuit(n).voltage;
        if (!voltage->isHidden() && voltage->isEnabled()) UpdateVOUT(n);
    }

    // 5. Failure watch.
    if (acquisition_.boardStoppedAnswering()) closeForFailure(acquisition_.stoppedAnsweringReason());
}

}  // namespace panel
