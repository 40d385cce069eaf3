// The 200 ms main loop: five steps, every one on every tick.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "acquire/acquisition.h"
#include "panel/FormMain.h"

namespace panel {
namespace {

const QString kChoose = QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE");
const QString kSetGain = QStringLiteral("SET QZB558WNP6 GAIN WITH JUMPERS");
const QString kReady = QStringLiteral("READY TO START DATA AQUISITION");

}  // namespace

void FormMain::MAINtimer_Timer() {
    // 1. Identification watch, only while no worker holds the device.
    if (link().Thread_Running() == 0) {
        if (acquisition_.isIdentified()) {
            IdentifyBoard();
        } else {
            closeForFailure(acquisition_.identificationProblem());
        }
    }

    // 2. START gating and status line, from the Acquisition's judgement of
    // the run state and the choice. A closing program keeps the button as
    // the choice has it; its press is refused.
    const bool choosing = acquisition_.runState() == acquire::RunState::Choosing;
    switch (acquisition_.startRefusal()) {
        case acquire::Outcome::Done:
        case acquire::Outcome::Closing:
            if (choosing && !acquisition_.calibrationOpen()) Label7->setText(kReady);
            Command_START->setEnabled(true);
            break;
        case acquire::Outcome::GainNotConfirmed:
            Label7->setText(kSetGain);
            Command_START->setEnabled(false);
            break;
        case acquire::Outcome::NoCircuitChosen:
            // Once the jumpers are confirmed the last caption stays.
            if (!acquisition_.jumpersConfirmed()) Label7->setText(kChoose);
            Command_START->setEnabled(false);
            break;
        default:
            Command_START->setEnabled(false);
            break;
    }

    // 3. Gain prompt and jumper figure, while circuit 3 is chosen but not shown.
    if (ticked(3) && Voltage3->isHidden()) {
        Combo1->show();
        if (!acquisition_.gainChosen()) {
            ShowGainPrompt();
        } else {
            HideGainPrompt();
            if (!acquisition_.jumpersConfirmed()) DrawJumperFigure();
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
