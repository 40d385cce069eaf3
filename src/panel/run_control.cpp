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
#include "panel/panel_log.h"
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
    if (DATA_ACQ_State != core::kAcquiring) cycles_.beginStretch(tickedCircuits(), DATA_ACQ_State == core::kChoosing);
    DATA_ACQ_State = core::kAcquiring;
    // A worker stopped by PAUSE or RESET may still be finishing its last step;
    // rather than block here, start the new one as soon as the old has ended.
    if (link_.workerClosing()) {
        startPending_ = true;
        return;
    }
    startWorker();
}

void FormMain::startWorker() {
    if (!link_.StartAcquisition(*this)) qCWarning(panelLog) << "acquisition did not start: no worker thread";
}

uint8_t FormMain::tickedCircuits() const {
    uint8_t chosen = 0;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (ticked(n)) chosen = static_cast<uint8_t>(chosen | (1U << (n - 1)));
    }
    return chosen;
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
        DATA_ACQ_State = core::kPaused;
        Command_START->setFocus();
        startPending_ = false;
        link_.StopAcquisition();
    }
    Command_PAUSE->setEnabled(false);
}

void FormMain::Command_RESET_Click() {
    Label7->setText(QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE"));
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).check->setCheckState(Qt::Unchecked);
        toSelectionMode(n);
        if (n == 3) Jumper_Setting = 0;
    }
    UnlockSelection();
    DATA_ACQ_State = core::kChoosing;
    Command_PAUSE->setEnabled(false);
    core::ClearReadings(*this);
    CAL_FACTOR_CH = 0;
    ShowBoardView();
    startPending_ = false;
    link_.StopAcquisition();
}

}  // namespace panel
