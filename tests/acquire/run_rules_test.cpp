// The table of run rules asked of the Acquisition alone, and the signals a
// view draws from.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "run_rules.h"

namespace {

TEST(RunRules, TheAcquisitionGivesTheTablesOutcomes) {
    runrules::SimulatedRun run;
    for (const runrules::Case& c : runrules::kCases) {
        ASSERT_TRUE(run.setUp(c)) << c.name;
        EXPECT_EQ(runrules::ask(*run.acquisition, c.request), c.expected) << c.name;
    }
}

// A program that shows no jumper figure (the logger) takes the gain it is
// given; a closing one starts nothing; the gain lock is circuit 3's alone.
TEST(RunRules, JumpersClosingAndTheGainLockOfOtherCircuits) {
    runrules::SimulatedRun run;
    acquire::Acquisition& a = *run.acquisition;
    ASSERT_TRUE(run.setUp({"", {runrules::Step::ChooseOneAndThree, runrules::Step::PickGain25}, {}, {}}));
    EXPECT_EQ(a.startRefusal(), acquire::Outcome::GainNotConfirmed);
    a.setJumpersAsked(false);
    EXPECT_TRUE(a.ready());
    a.close();
    EXPECT_EQ(a.startRefusal(), acquire::Outcome::Closing);
    EXPECT_EQ(a.requestStart(), acquire::Outcome::Closing);
    EXPECT_EQ(a.requestStart(acquire::StartBy::EnabledButton), acquire::Outcome::Closing);

    ASSERT_TRUE(run.setUp({"", {runrules::Step::ChooseOne, runrules::Step::Start}, {}, {}}));
    EXPECT_EQ(a.requestGain(40.0f), acquire::Outcome::Done);
    EXPECT_EQ(a.requestGain(11.0f), acquire::Outcome::NotAGain);
    EXPECT_EQ(a.gain(), 40.0f);
    // A START the button's tick has not caught up with is carried out again.
    EXPECT_EQ(a.requestStart(acquire::StartBy::EnabledButton), acquire::Outcome::Done);
}

TEST(RunRules, ViewsHearOfEveryChangeTheyDraw) {
    runrules::SimulatedRun run;
    acquire::Acquisition& a = *run.acquisition;
    ASSERT_TRUE(run.setUp({"", {}, {}, {}}));
    QSignalSpy ready(&a, &acquire::Acquisition::readyChanged);
    QSignalSpy selection(&a, &acquire::Acquisition::selectionChanged);
    QSignalSpy gain(&a, &acquire::Acquisition::gainChanged);
    QSignalSpy controls(&a, &acquire::Acquisition::runControlled);
    QSignalSpy calibration(&a, &acquire::Acquisition::calibrationChanged);

    a.requestCircuits(0b100);  // circuit 3 alone: not ready, its gain unconfirmed
    a.requestCircuits(0b100);  // the same again: no news
    a.requestGain(12.5f);
    a.confirmJumpers();
    a.requestStart();
    a.requestStart(acquire::StartBy::EnabledButton);
    a.requestReset();
    a.setCircuitCalibration(2, 4.5f, 0.0f, 25.0f, 0.0f);

    EXPECT_EQ(selection.count(), 2);  // the choice and RESET's
    EXPECT_EQ(gain.count(), 1);
    ASSERT_EQ(ready.count(), 2);  // ready after OK, not while acquiring (RESET leaves it so)
    EXPECT_TRUE(ready.at(0).at(0).toBool());
    EXPECT_FALSE(ready.at(1).at(0).toBool());
    ASSERT_EQ(controls.count(), 3);
    EXPECT_EQ(controls.at(2).at(0).value<acquire::RunControl>(), acquire::RunControl::Reset);
    EXPECT_EQ(calibration.count(), 1);
    EXPECT_EQ(a.calibration().currentFactor[1], 4.5f);
}

// The board's id is announced once, not at every identification exchange
// (the window makes one every 200 ms while no worker runs).
TEST(RunRules, IdentifiedAnnouncesTheBoardOnce) {
    runrules::SimulatedRun run;
    acquire::Acquisition fresh(*run.link);
    QSignalSpy identified(&fresh, &acquire::Acquisition::identified);
    ASSERT_TRUE(fresh.identify());
    ASSERT_TRUE(fresh.identify());
    EXPECT_EQ(identified.count(), 1);
    EXPECT_FALSE(fresh.boardId().empty());
}

}  // namespace
