/*
 * Calls MAINtimer_Timer, the window's periodic tick, directly to check what each call decides.
 * While choosing, the tick sets the status line and START from the jumper confirmation, the ticked
 * boxes and the calibration panel; while acquiring or paused it only sets START. It exits after
 * more than five failed replies in any run state, reacts to a lost identification only when no
 * worker runs, and shows the gain prompt and jumper figure while circuit 3 is chosen. exiting()
 * recognises an exit as MAINtimer stopped with Timer1 running.
 */
#include <optional>

#include <QComboBox>

#include "form_fixture.h"
#include "panel/form_view.h"

namespace {

// Loads the window for each test; tests that stop MAINtimer do so themselves.
class SupervisorTickTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        load();
    }
    panel::FormMain& f() { return *form; }
    // The exit action stops MAINtimer and starts Timer1, so this pair marks an exit without
    // waiting for the unload.
    bool exiting() { return !panel::ui(f()).MAINtimer->isActive() && panel::ui(f()).Timer1->isActive(); }
};

}  // namespace

// Run state 0: status line and START after one tick, by jumper confirmation,
// ticked boxes and an open calibration panel.
TEST_F(SupervisorTickTest, GatesStartAndWritesTheStatusLineWhileChoosing) {
    struct Row {
        float jumper;
        std::vector<int> ticked;
        bool calibrationOpen;
        const char* status;  // nullptr: unchanged
        bool startEnabled;
    };
    // The table shows circuit 3 needs the jumpers confirmed: with jumper 0, {3} and {1, 3} get the
    // jumper prompt and START off, while {1} alone is ready. With jumper 1 and nothing ticked,
    // START stays off and the status line is left alone.
    const Row rows[] = {
        {0, {3}, false, "SET QZB558WNP6 GAIN WITH JUMPERS", false},
        {0, {1, 3}, true, "SET QZB558WNP6 GAIN WITH JUMPERS", false},
        {0, {}, true, "CHOOSE CURRENT SENSE TECHNIQUE", false},
        {0, {1}, false, "READY TO START DATA AQUISITION", true},
        {0, {5, 6}, true, nullptr, true},
        {1, {3}, false, "READY TO START DATA AQUISITION", true},
        {1, {2, 3}, true, nullptr, true},
        {1, {}, false, nullptr, false},
    };
    for (const Row& r : rows) {
        acquisition->requestReset();  // nothing ticked, the jumpers to be confirmed
        if (r.jumper == 1) acquisition->confirmJumpers();
        for (int n : r.ticked) panel::ui(f()).circuit(n).check->setChecked(true);
        if (r.calibrationOpen) {
            acquisition->openCalibration(1);
        } else {
            acquisition->closeCalibration();
        }
        // The status is set to a marker and START to the opposite of the expected value, so each
        // row proves the tick wrote both itself.
        panel::ui(f()).Label7->setText("before");
        panel::ui(f()).Command_START->setEnabled(!r.startEnabled);
        f().MAINtimer_Timer();
        const QString expected = r.status ? QString(r.status) : QString("before");
        EXPECT_EQ(panel::ui(f()).Label7->text(), expected)
            << "row with jumper " << r.jumper << ", " << r.ticked.size() << " ticked";
        EXPECT_EQ(panel::ui(f()).Command_START->isEnabled(), r.startEnabled) << "row with jumper " << r.jumper;
    }
    EXPECT_FALSE(exiting());
}

// While acquiring, the tick turns START off and leaves the status text as it was; once paused it
// turns START back on.
TEST_F(SupervisorTickTest, AcquiringAndPausedOnlyGateStart) {
    panel::ui(f()).Check1->setChecked(true);
    f().Command_START_Click();
    panel::ui(f()).Label7->setText("title of a panel");
    f().MAINtimer_Timer();
    EXPECT_FALSE(panel::ui(f()).Command_START->isEnabled());
    EXPECT_EQ(panel::ui(f()).Label7->text(), "title of a panel");
    f().Command_PAUSE_Click();
    panel::ui(f()).Command_START->setEnabled(false);
    f().MAINtimer_Timer();
    EXPECT_TRUE(panel::ui(f()).Command_START->isEnabled());
}

// PAUSE and RESET stop the worker, so a count is reached while acquiring and
// the run state changed after it: once with five failed replies, once with six.
TEST_F(SupervisorTickTest, FailureWatchExitsAboveFiveFailedRepliesInAnyState) {
    // A zero reply length makes each collected reply count as failed, as the Read_Fail_Count check
    // below confirms.
    setFaults([](boardlink::sim::Faults& x) { x.replyLength = 0; });
    for (int state : {0, 1, 2}) {
        for (int failures : {5, 6}) {
            load();
            panel::ui(f()).MAINtimer->stop();  // the test's own ticks only
            // The test collects each step itself, so the count stands still
            // between its ticks.
            acquisition->holdNotices(true);
            std::optional<boardlink::CollectNotice> held;
            const auto noticeHeld = [&] {
                return processUntil([&] {
                    if (!held) held = acquisition->takeHeldNotice();
                    return held.has_value();
                });
            };
            panel::ui(f()).Check1->setChecked(true);
            f().Command_START_Click();
            // With failures 6, five notices are collected and the sixth stays held, so
            // Read_Fail_Count reads 6 before the run state is changed.
            for (int step = 1; step < failures; ++step) {
                ASSERT_TRUE(noticeHeld());
                acquisition->collect(*held);
                held.reset();
            }
            ASSERT_TRUE(noticeHeld());
            ASSERT_EQ(link->Read_Fail_Count(), failures);
            if (state == 0) f().Command_RESET_Click();
            if (state == 2) f().Command_PAUSE_Click();
            ASSERT_EQ(static_cast<int>(acquisition->runState()), state);
            f().MAINtimer_Timer();
            // Five failed replies do not exit in any state; six always do.
            EXPECT_EQ(exiting(), failures == 6) << "state " << state << ", " << failures << " failed";
            if (failures == 6) {
                EXPECT_EQ(f().failureReason(), "the board on the simulated board stopped answering (6 failed replies)");
            }
            // Releasing and collecting the held notice and closing lets the worker end before the
            // next load().
            acquisition->holdNotices(false);
            acquisition->collect(*held);
            acquisition->close();
            ASSERT_TRUE(processUntil(workerGone));
        }
    }
}

TEST_F(SupervisorTickTest, LostIdentificationIsActedOnOnlyWithoutAWorker) {
    panel::ui(f()).Check1->setChecked(true);
    setFaults([](auto& faults) { faults.identification = "NOBOARD"; });
    ASSERT_FALSE(acquisition->identify());
    f().Command_START_Click();
    f().MAINtimer_Timer();
    EXPECT_FALSE(exiting()) << "a worker runs";
    // Counted after the worker started, so a later rise shows the tick sent a new identification.
    const std::size_t identifications = board->writes().size();

    f().Command_PAUSE_Click();
    // The window's own tick must not run while the worker closes: with
    // Initialize still false it would exit before the test's own ticks.
    panel::ui(f()).MAINtimer->stop();
    ASSERT_TRUE(processUntil(workerGone));
    panel::ui(f()).MAINtimer->start();
    // A default Faults restores the normal identification so identify() succeeds, then the fault
    // is set again for the tick to find.
    setFaults([&](auto& faults) { faults.identification = boardlink::sim::Faults().identification; });
    ASSERT_TRUE(acquisition->identify());
    setFaults([](auto& faults) { faults.identification = "NOBOARD"; });
    // With no worker, the first tick re-identifies, fails and clears Initialize without exiting;
    // the second tick acts on it and exits.
    f().MAINtimer_Timer();  // identifies: the board now answers something else
    EXPECT_EQ(f().state().Initialize, core::PanelState::kFalse);
    EXPECT_FALSE(exiting());
    EXPECT_GT(board->writes().size(), identifications);
    f().MAINtimer_Timer();
    EXPECT_TRUE(exiting());
}

// Even the tick that exits still writes the status line and shows the gain list and prompt for
// circuit 3.
TEST_F(SupervisorTickTest, ATickThatExitsStillRunsItsOtherSteps) {
    setFaults([](auto& faults) { faults.identification = "NOBOARD"; });
    ASSERT_FALSE(acquisition->identify());
    panel::ui(f()).Check3->setChecked(true);
    f().MAINtimer_Timer();
    EXPECT_TRUE(exiting());
    EXPECT_EQ(panel::ui(f()).Label7->text(), "SET QZB558WNP6 GAIN WITH JUMPERS");
    EXPECT_FALSE(panel::ui(f()).Combo1->isHidden());
    EXPECT_FALSE(panel::ui(f()).ComboText1->isHidden());
}

TEST_F(SupervisorTickTest, GainPromptThenJumperFigureWhileCircuitThreeIsChosen) {
    panel::ui(f()).Check3->setChecked(true);
    f().MAINtimer_Timer();
    EXPECT_FALSE(panel::ui(f()).Combo1->isHidden());
    EXPECT_FALSE(panel::ui(f()).ComboText5->isHidden());
    EXPECT_TRUE(panel::ui(f()).Picture_QZB558_JP->isHidden());

    // Choosing a gain hides the prompt, and the next tick shows the jumper figure with focus on
    // cmdOK.
    panel::ui(f()).Combo1->setCurrentIndex(1);
    f().Combo1_Click();
    f().MAINtimer_Timer();
    EXPECT_TRUE(panel::ui(f()).ComboText1->isHidden());
    EXPECT_FALSE(panel::ui(f()).Picture_QZB558_JP->isHidden());
    EXPECT_EQ(f().focusWidget(), panel::ui(f()).cmdOK);

    // After confirmation the tick brings back the board picture and reports ready.
    f().cmdOK_Click();
    f().MAINtimer_Timer();
    EXPECT_FALSE(panel::ui(f()).Picture_EVK21B->isHidden()) << "no redraw once confirmed";
    EXPECT_EQ(panel::ui(f()).Label7->text(), "READY TO START DATA AQUISITION");

    f().Command_START_Click();  // circuit 3 in readout mode: list and prompt hidden
    f().MAINtimer_Timer();
    EXPECT_TRUE(panel::ui(f()).Combo1->isHidden());
    EXPECT_TRUE(panel::ui(f()).ComboText1->isHidden());
}
