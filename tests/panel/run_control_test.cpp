/*
 * Tests the main window's START, PAUSE, RESET and exit handlers by calling them directly on the
 * window that FormFixture loads, with the fixture's link, simulated board and driver standing
 * behind it. Each test ticks circuits, then calls handlers in a set order and checks three things:
 * what the widgets show, the run state (0 while choosing, 1 while acquiring, 2 while paused, as
 * the expectations read), and how many workers ran, counted by link->Thread_Running and
 * driver->opens. runSteps waits on the board's count of received scan commands, so it only returns
 * once a running worker has collected the asked-for replies.
 */
#include <QComboBox>

#include "form_fixture.h"
#include "panel/form_view.h"

namespace {

// Each test gets a freshly loaded window from SetUp; the predicates below read widget visibility
// and enabling only, not the run state.
class RunControlTest : public FormFixture {
protected:
    panel::FormMain& f() { return *form; }
    void SetUp() override {
        FormFixture::SetUp();
        load();
    }
    // Only sets the check boxes; the window's timer handler does not run here, so START keeps
    // whatever enabled state it had.
    void tick(std::initializer_list<int> circuits) {
        for (int n : circuits) panel::ui(f()).circuit(n).check->setChecked(true);
    }
    // True only when all four readout widgets are shown and both choice widgets are hidden; a
    // circuit caught half-switched fails both this and inSelectionMode.
    bool inReadoutMode(int n) {
        const auto& c = panel::ui(f()).circuit(n);
        return !c.current->isHidden() && !c.voltage->isHidden() && !c.currentLabel->isHidden() &&
               !c.voltageLabel->isHidden() && c.check->isHidden() && c.description->isHidden();
    }
    bool inSelectionMode(int n) {
        const auto& c = panel::ui(f()).circuit(n);
        return c.current->isHidden() && c.voltage->isHidden() && c.currentLabel->isHidden() &&
               c.voltageLabel->isHidden() && !c.check->isHidden() && !c.description->isHidden();
    }
    // Any one of the six check boxes or descriptions still enabled makes this false.
    bool selectionLocked() {
        for (int n = 1; n <= 6; ++n) {
            if (panel::ui(f()).circuit(n).check->isEnabled() || panel::ui(f()).circuit(n).description->isEnabled())
                return false;
        }
        return true;
    }
    // Collects replies until `steps` more have been stored.
    void runSteps(int steps) {
        // The target comes from the count before waiting, so this waits for `steps` more replies,
        // not for a total.
        const std::size_t target = board->scanCommandsReceived() + static_cast<std::size_t>(steps);
        ASSERT_TRUE(processUntil([&] { return board->scanCommandsReceived() >= target; }));
    }
};

}  // namespace

// With no circuit ticked, START changes only PAUSE: the state stays 0, the status line keeps its
// text and no worker starts.
TEST_F(RunControlTest, StartWithNothingTickedOnlyEnablesPause) {
    panel::ui(f()).Label7->setText("unchanged");
    f().Command_START_Click();
    EXPECT_TRUE(panel::ui(f()).Command_PAUSE->isEnabled());
    EXPECT_EQ(f().state().DATA_ACQ_State, 0);
    EXPECT_EQ(panel::ui(f()).Label7->text(), "unchanged");
    EXPECT_EQ(link->Thread_Running(), 0);

    f().Command_PAUSE_Click();  // still nothing ticked: only PAUSE goes off again
    EXPECT_FALSE(panel::ui(f()).Command_PAUSE->isEnabled());
    EXPECT_EQ(f().state().DATA_ACQ_State, 0);
}

// The zero texts differ by circuit: circuit 2 shows current with three decimals and voltage with
// two, while circuit 6 shows three for both.
TEST_F(RunControlTest, StartShowsZeroTextsOfTheTickedCircuitsLocksAndStartsTheWorker) {
    tick({2, 6});
    panel::ui(f()).Command_START->setEnabled(true);  // as the tick leaves it with boxes ticked
    f().Command_START_Click();
    EXPECT_EQ(panel::ui(f()).Current2->text(), " 0.000  A");
    EXPECT_EQ(panel::ui(f()).Voltage2->text(), " 0.00  V");
    EXPECT_EQ(panel::ui(f()).Current6->text(), " 0.000  A");
    EXPECT_EQ(panel::ui(f()).Voltage6->text(), " 0.000  V");
    EXPECT_TRUE(inReadoutMode(2));
    EXPECT_TRUE(inReadoutMode(6));
    for (int n : {1, 3, 4, 5}) EXPECT_TRUE(inSelectionMode(n)) << n;
    EXPECT_TRUE(selectionLocked());
    EXPECT_FALSE(panel::ui(f()).Combo1->isEnabled());
    EXPECT_TRUE(panel::ui(f()).Voltage2->isEnabled());
    EXPECT_EQ(panel::ui(f()).Label7->text(), "DATA AQUISITION");
    EXPECT_EQ(f().state().DATA_ACQ_State, 1);
    EXPECT_EQ(link->Thread_Running(), 1);
    EXPECT_TRUE(panel::ui(f()).Command_START->isEnabled()) << "the next tick disables it";
    // Proves the started worker really collects replies from the board.
    runSteps(3);
}

TEST_F(RunControlTest, StartTwiceRepeatsTheTextsButStartsOneWorker) {
    tick({1});
    const long opensBefore = driver->opens();
    f().Command_START_Click();
    runSteps(2);
    // The overwritten text shows that the second START writes the zero texts again.
    panel::ui(f()).Current1->setText("typed");
    f().Command_START_Click();
    EXPECT_EQ(panel::ui(f()).Current1->text(), " 0.00  A");
    runSteps(2);
    // Two STARTs open the driver only once.
    EXPECT_EQ(driver->opens(), opensBefore + 1);
}

TEST_F(RunControlTest, PauseFreezesAndStartGoesOnWithTheNextScanStep) {
    tick({1});
    f().Command_START_Click();
    runSteps(4);
    f().Command_PAUSE_Click();
    EXPECT_EQ(f().state().DATA_ACQ_State, 2);
    EXPECT_EQ(panel::ui(f()).Label7->text(), "DATA AQUISITION PAUSED");
    EXPECT_TRUE(inReadoutMode(1));
    EXPECT_FALSE(panel::ui(f()).Voltage1->isEnabled());
    EXPECT_FALSE(panel::ui(f()).Label_Current1->isEnabled());
    EXPECT_TRUE(panel::ui(f()).Command_START->isEnabled());
    EXPECT_TRUE(panel::ui(f()).Combo1->isEnabled());
    EXPECT_FALSE(panel::ui(f()).Command_PAUSE->isEnabled());
    EXPECT_EQ(f().focusWidget(), panel::ui(f()).Command_START);
    // The paused worker must have ended before CH_Index is read, or its last step could still move
    // the index.
    ASSERT_TRUE(processUntil(workerGone));
    QCoreApplication::processEvents();  // the last notification, collected late

    const int16_t lastStep = link->CH_Index();
    // Taken before resuming, so writes()[sent] is the first command of the resumed run.
    const std::size_t sent = board->writes().size();
    f().Command_START_Click();
    EXPECT_TRUE(selectionLocked());
    EXPECT_TRUE(panel::ui(f()).Voltage1->isEnabled());
    EXPECT_EQ(panel::ui(f()).Voltage1->text(), " 0.00  V");
    runSteps(1);
    // The first 11 characters of that command must be the scan command for the step after the one
    // last stored, so resuming goes on from there and does not restart the scan.
    EXPECT_EQ(board->writes()[sent].substr(0, 11), boardlink::kScanCommand[boardlink::nextScanStep(lastStep)]);
}

// START while the worker that PAUSE stopped is still closing: the state says
// "acquiring", so a worker must follow as soon as the old one has ended.
TEST_F(RunControlTest, StartDuringTheOldWorkersCloseStartsTheNewOneAfterIt) {
    tick({4});
    f().Command_START_Click();
    runSteps(2);
    // Taken before PAUSE, so the wait below succeeds only once exactly one new worker has opened
    // the driver.
    const long opens = driver->opens();
    f().Command_PAUSE_Click();
    f().Command_START_Click();
    EXPECT_EQ(f().state().DATA_ACQ_State, 1);
    ASSERT_TRUE(processUntil([&] { return driver->opens() == opens + 1; })) << "no new worker";
    runSteps(3);
    EXPECT_EQ(link->Thread_Running(), 1);
}

TEST_F(RunControlTest, ResetDuringAcquisitionReturnsToTheChoiceAndKeepsCalibration) {
    tick({3});
    // Index 3 of the gain list gives a Gain of 25, which RESET must keep.
    panel::ui(f()).Combo1->setCurrentIndex(3);
    f().Combo1_Click();
    f().cmdOK_Click();
    setCurrentFactor(3, 33.0f);
    f().Command_START_Click();
    runSteps(3);
    // Opens the calibration panel for circuit 3 mid-run, so RESET must also clear CAL_FACTOR_CH
    // and hide that panel.
    f().CalibrationItem_Click(3);

    f().Command_RESET_Click();
    for (int n = 1; n <= 6; ++n) {
        EXPECT_FALSE(f().ticked(n)) << n;
        EXPECT_TRUE(inSelectionMode(n)) << n;
        EXPECT_TRUE(panel::ui(f()).circuit(n).check->isEnabled()) << n;
    }
    EXPECT_TRUE(panel::ui(f()).Combo1->isEnabled());
    EXPECT_FALSE(panel::ui(f()).Command_PAUSE->isEnabled());
    EXPECT_FALSE(panel::ui(f()).Picture_EVK21B->isHidden());
    EXPECT_TRUE(panel::ui(f()).Picture_CAL_FACTOR->isHidden());
    EXPECT_EQ(f().state().CAL_FACTOR_CH, 0);
    EXPECT_EQ(f().state().CAL_FACTOR_Label, core::PanelState::kTrue);
    EXPECT_EQ(f().state().Jumper_Setting, 0);
    EXPECT_EQ(f().state().DATA_ACQ_State, 0);
    EXPECT_EQ(panel::ui(f()).Label7->text(), "CHOOSE CURRENT SENSE TECHNIQUE");
    EXPECT_EQ(f().state().I3_constant, 33.0f);
    EXPECT_EQ(f().state().Gain, 25.0f);
    EXPECT_EQ(f().state().ComboText1_Blank, 1);
    // RESET only asks the worker to stop; the wait below is what lets it end before the fixture
    // tears down.
    EXPECT_EQ(link->Thread_Stop(), 1);
    ASSERT_TRUE(processUntil(workerGone));
}

TEST_F(RunControlTest, ExitWhileAStartWaitsForTheOldWorkerStartsNoNewRun) {
    tick({2});
    f().Command_START_Click();
    runSteps(2);
    const long opens = driver->opens();
    f().Command_PAUSE_Click();
    f().Command_START_Click();  // waits for the paused worker to end
    f().ExitBtn_Click();
    ASSERT_TRUE(processUntil(workerGone));
    // Lets any start that was queued behind the old worker run before the opens count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(driver->opens(), opens);
    EXPECT_EQ(link->Thread_Running(), 0);
}

// Once a way out has run, the window is only waiting to go: START does nothing.
TEST_F(RunControlTest, StartDoesNothingOnceTheProgramIsClosing) {
    // Both exit handlers are tried, each on a window that load() rebuilds, so the first exit
    // cannot carry over into the second.
    void (panel::FormMain::*waysOut[])() = {&panel::FormMain::ExitBtn_Click, &panel::FormMain::mnuExit_Click};
    for (auto wayOut : waysOut) {
        load();
        tick({1});
        const long opens = driver->opens();
        (f().*wayOut)();
        f().Command_START_Click();
        EXPECT_EQ(f().state().DATA_ACQ_State, 0);
        EXPECT_TRUE(inSelectionMode(1));
        EXPECT_EQ(link->Thread_Running(), 0);
        EXPECT_EQ(driver->opens(), opens);
    }
}
