// START, PAUSE and RESET: the buttons ask the Acquisition, and the two
// display modes of each circuit follow what it carried out, whoever asked.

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

bool FormMain::chosen(int n) const { return ((acquisition_.selectedCircuits() >> (n - 1)) & 1U) != 0; }

// PAUSE is enabled by every press of START, also one that finds nothing
// chosen; only a closing program ignores the press altogether.
void FormMain::Command_START_Click() {
    if (acquisition_.requestStart(acquire::StartBy::EnabledButton) != acquire::Outcome::Closing) {
        Command_PAUSE->setEnabled(true);
    }
}

void FormMain::Command_PAUSE_Click() {
    acquisition_.requestPause();
    Command_PAUSE->setEnabled(false);
}

void FormMain::Command_RESET_Click() { acquisition_.requestReset(); }

// A START, PAUSE or RESET, from this window's buttons or from elsewhere.
void FormMain::showRunControl(acquire::RunControl control) {
    switch (control) {
        case acquire::RunControl::Start:
            showRunStarted();
            break;
        case acquire::RunControl::Pause:
            showRunPaused();
            break;
        case acquire::RunControl::Reset:
            showRunReset();
            break;
    }
}

void FormMain::showRunStarted() {
    Command_PAUSE->setEnabled(true);
    Label7->setText(QStringLiteral("DATA AQUISITION"));
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (chosen(n)) {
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
}

void FormMain::showRunPaused() {
    Label7->setText(QStringLiteral("DATA AQUISITION PAUSED"));
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (chosen(n)) {
            toReadoutMode(n);
        } else {
            toSelectionMode(n);
        }
    }
    FreezeReadouts();
    Command_START->setFocus();
    Command_PAUSE->setEnabled(false);
}

void FormMain::showRunReset() {
    Label7->setText(QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE"));
    showingSelection_ = true;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).check->setCheckState(Qt::Unchecked);
        toSelectionMode(n);
    }
    showingSelection_ = false;
    UnlockSelection();
    Command_PAUSE->setEnabled(false);
    ShowBoardView();
}

// Only the boxes whose tick differs change: a box in its third state counts
// as not ticked and is left as it is.
void FormMain::showSelection(uint8_t circuits) {
    showingSelection_ = true;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        const bool want = ((circuits >> (n - 1)) & 1U) != 0;
        if (ticked(n) != want) circuit(n).check->setChecked(want);
    }
    showingSelection_ = false;
}

// A box the user (or a test) ticked asks for the new choice; while the
// choice is locked the request is refused and the run goes on as chosen.
void FormMain::askForCircuits() {
    if (!showingSelection_) acquisition_.requestCircuits(tickedCircuits());
}

uint8_t FormMain::tickedCircuits() const {
    uint8_t circuits = 0;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (ticked(n)) circuits = static_cast<uint8_t>(circuits | (1U << (n - 1)));
    }
    return circuits;
}

}  // namespace panel
