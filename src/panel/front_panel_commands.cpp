// Commands from outside the window (a remote client, an alarm) carried out on
// the window's own controls, so that the window changes exactly as a click
// would change it; and the few hooks the program around the window uses.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "panel/FormMain.h"

namespace panel {

uint8_t FormMain::tickedCircuits() const {
    uint8_t chosen = 0;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (ticked(n)) chosen = static_cast<uint8_t>(chosen | (1U << (n - 1)));
    }
    return chosen;
}

// A locked selection cannot be ticked by hand either.
bool FormMain::tickCircuits(uint8_t circuits) {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (!circuit(n).check->isEnabled()) return false;
    }
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        circuit(n).check->setChecked(((circuits >> (n - 1)) & 1U) != 0);
    }
    startDecisionDue_ = true;  // until the supervisor tick has judged these boxes
    return true;
}

bool FormMain::pickGain(float gain) {
    if (!Combo1->isEnabled()) return false;
    for (std::size_t i = 0; i < core::kGains.size(); ++i) {
        if (core::kGains[i] != gain) continue;
        Combo1->setCurrentIndex(static_cast<int>(i));
        Combo1_Click();
        return true;
    }
    return false;
}

bool FormMain::clickStart() {
    if (!Command_START->isEnabled() || closing()) return false;
    Command_START->click();
    return acquisition_.runState() == acquire::RunState::Acquiring;
}

void FormMain::clickPause() { Command_PAUSE->click(); }

void FormMain::clickReset() { Command_RESET->click(); }

void FormMain::insertFileItems(const QList<QAction*>& items) { mnuFile->insertActions(mnuExit, items); }

void FormMain::insertFileSeparator() { mnuFile->insertSeparator(mnuExit); }

void FormMain::addViewItem(QAction* item) { mnuView->addAction(item); }

bool FormMain::closing() const { return Timer1->isActive() || unloading_; }

// The gain list shows the gain in force after a calibration is put in force;
// picking an entry is still the user's (it also asks for the jumpers).
void FormMain::showGainInList() {
    for (std::size_t i = 0; i < core::kGains.size(); ++i) {
        if (core::kGains[i] == state().Gain) Combo1->setCurrentIndex(static_cast<int>(i));
    }
}

}  // namespace panel
