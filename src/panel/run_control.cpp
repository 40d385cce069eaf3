// START, PAUSE and RESET: the run state, the two display modes of each
// circuit, and starting and stopping the worker.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "measure/circuits.h"
#include "panel/FormMain.h"
#include "panel/text_box.h"

namespace panel {

void FormMain::toReadoutMode(int n) {
    const CircuitControls& c = circuit(n);
    c.voltageLabel->show();
    c.voltage->show();
    c.currentLabel->show();
    c.current->show();
    c.check->hide();
    c.description->hide();
}

// Circuit 3's gain list is disabled between hiding its readouts and showing
// its selection controls.
void FormMain::toSelectionMode(int n) {
    const CircuitControls& c = circuit(n);
    c.voltageLabel->hide();
    c.voltage->hide();
    c.currentLabel->hide();
    c.current->hide();
    if (n == 3) Combo1->setEnabled(false);
    c.check->show();
    c.description->show();
}

void FormMain::LockSelection() {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).check->setEnabled(false);
        circuit(n).description->setEnabled(false);
    }
}

void FormMain::UnlockSelection() {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).check->setEnabled(true);
        circuit(n).description->setEnabled(true);
    }
    Combo1->setEnabled(true);
}

void FormMain::EnableReadouts() {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).voltage->setEnabled(true);
        circuit(n).voltageLabel->setEnabled(true);
        circuit(n).current->setEnabled(true);
        circuit(n).currentLabel->setEnabled(true);
    }
}

void FormMain::FreezeReadouts() {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).voltage->setEnabled(false);
        circuit(n).voltageLabel->setEnabled(false);
        circuit(n).current->setEnabled(false);
        circuit(n).currentLabel->setEnabled(false);
    }
    Command_START->setEnabled(true);
    Combo1->setEnabled(true);
}

static bool anyTicked(const FormMain& form) {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (form.ticked(n)) return true;
    }
    return false;
}

void FormMain::Command_START_Click() {
    // Timer1 is armed only by the ways out: once one has run, no new run.
    if (Timer1->isActive() || unloading_) return;
    Command_PAUSE->setEnabled(true);
    if (!anyTicked(*this)) return;
    Label7->setText(QStringLiteral("DATA AQUISITION"));
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (ticked(n)) {
            toReadoutMode(n);
            showText(circuit(n).current, QString::fromStdString(measure::zeroCurrentText(n)));
            showText(circuit(n).voltage, QString::fromStdString(measure::zeroVoltageText(n)));
            if (n == 3) Combo1->setEnabled(false);
        } else {
            toSelectionMode(n);
        }
    }
    LockSelection();
    EnableReadouts();
    // The run state and the worker (which waits out one still closing).
    acquisition_.start(tickedCircuits());
}

void FormMain::Command_PAUSE_Click() {
    if (anyTicked(*this)) {
        Label7->setText(QStringLiteral("DATA AQUISITION PAUSED"));
        for (int n = 1; n <= measure::kCircuitCount; ++n) {
            if (ticked(n)) {
                toReadoutMode(n);
            } else {
                toSelectionMode(n);
            }
        }
        FreezeReadouts();
        Command_START->setFocus();
        acquisition_.pause();  // the run state, and the worker asked to stop
    }
    Command_PAUSE->setEnabled(false);
}

void FormMain::Command_RESET_Click() {
    Label7->setText(QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE"));
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).check->setCheckState(Qt::Unchecked);
        toSelectionMode(n);
        if (n == 3) state().Jumper_Setting = 0;
    }
    UnlockSelection();
    Command_PAUSE->setEnabled(false);
    state().CAL_FACTOR_CH = 0;
    ShowBoardView();
    acquisition_.reset();  // the run state, the readings cleared, the worker asked to stop
}

}  // namespace panel
