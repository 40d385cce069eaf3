// The table of run rules asked through the window's controls: a refusal is
// what the window shows (a disabled control, the status line), and it must
// be the Acquisition's own.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "form_fixture.h"
#include "panel/form_view.h"
#include "run_rules.h"

namespace {

using acquire::Outcome;
using runrules::Step;

class RunRulesThroughTheWindow : public FormFixture {
protected:
    // What the window's controls make of a request.
    Outcome ask(Step step) {
        const panel::FormView ui = panel::ui(*form);
        switch (step) {
            case Step::ChooseOne:
            case Step::ChooseOneAndThree:
                return choose(step == Step::ChooseOne ? 0b1 : 0b101);
            case Step::PickGain25:
            case Step::PickGain20:
                if (!ui.Combo1->isEnabled()) return Outcome::GainLocked;
                ui.Combo1->setCurrentIndex(step == Step::PickGain25 ? 3 : 2);
                form->Combo1_Click();
                return Outcome::Done;
            case Step::ConfirmJumpers:
                ui.cmdOK->click();
                return Outcome::Done;
            case Step::Start:
                return start();
            case Step::Pause:
                if (!ui.Command_PAUSE->isEnabled()) return Outcome::NoCircuitChosen;
                ui.Command_PAUSE->click();
                return Outcome::Done;
            case Step::Reset:
                ui.Command_RESET->click();
                return Outcome::Done;
        }
        return Outcome::Done;
    }
    Outcome choose(uint8_t circuits) {
        const panel::FormView ui = panel::ui(*form);
        if (!ui.Check1->isEnabled()) {
            return ui.Label7->text() == "DATA AQUISITION" ? Outcome::AlreadyAcquiring : Outcome::SelectionLocked;
        }
        for (int n = 1; n <= 6; ++n) ui.circuit(n).check->setChecked(((circuits >> (n - 1)) & 1U) != 0);
        return Outcome::Done;
    }
    // The tick decides whether START may be pressed, and says why not.
    Outcome start() {
        const panel::FormView ui = panel::ui(*form);
        form->MAINtimer_Timer();
        if (ui.Command_START->isEnabled()) {
            ui.Command_START->click();
            return form->acquisition().runState() == acquire::RunState::Acquiring ? Outcome::Done
                                                                                  : Outcome::NoCircuitChosen;
        }
        const QString status = ui.Label7->text();
        if (status == "SET QZB558WNP6 GAIN WITH JUMPERS") return Outcome::GainNotConfirmed;
        if (status == "DATA AQUISITION") return Outcome::AlreadyAcquiring;
        return Outcome::NoCircuitChosen;
    }
};

TEST_F(RunRulesThroughTheWindow, TheWindowsControlsGiveTheTablesOutcomes) {
    for (const runrules::Case& c : runrules::kCases) {
        load();
        panel::ui(*form).MAINtimer->stop();  // the test's own ticks only
        for (Step step : c.before) ASSERT_EQ(runrules::ask(*acquisition, step), Outcome::Done) << c.name;
        EXPECT_EQ(ask(c.request), c.expected) << c.name;
        acquisition->requestReset();
    }
}

// The collect step does not go through a widget: a window whose client area
// is disabled mid-run still sees its cycles go on.
TEST_F(RunRulesThroughTheWindow, CyclesGoOnWithTheClientAreaDisabled) {
    load();
    int cycles = 0;
    QObject::connect(acquisition.get(), &acquire::Acquisition::cycleCompleted, form.get(), [&] { ++cycles; });
    panel::ui(*form).Check1->setChecked(true);
    form->Command_START_Click();
    ASSERT_TRUE(processUntil([&] { return cycles >= 1; }));
    form->centralWidget()->setEnabled(false);
    const int before = cycles;
    EXPECT_TRUE(processUntil([&] { return cycles >= before + 2; }));
}

}  // namespace
