#include <vector>

#include "form_fixture.h"
#include "link/sim/board_model.h"
#include "measure/circuits.h"
#include "panel/form_view.h"
#include "record/cycle.h"

namespace {

class ReadingsFeed : public FormFixture {
protected:
    panel::FormMain& loadAndListen() {
        panel::FormMain& f = load();
        QObject::connect(&f.acquisition(), &acquire::Acquisition::cycleCompleted, &f,
                         [this](const record::Cycle& c) { cycles.push_back(c); });
        return f;
    }
    bool waitForCycles(std::size_t n) {
        return processUntil([&] { return cycles.size() >= n; });
    }
    void start(panel::FormMain& f) {
        ASSERT_TRUE(processUntil([&] { return panel::ui(f).Command_START->isEnabled(); })) << "no tick enabled START";
        panel::ui(f).Command_START->click();
    }
    void pauseAndSettle(panel::FormMain& f) {
        panel::ui(f).Command_PAUSE->click();
        ASSERT_TRUE(processUntil(workerGone));
        QCoreApplication::processEvents();  // a late collect step, if any
    }

    std::vector<record::Cycle> cycles;
};

}  // namespace

// Cycles leave the collect path with the model's loads for the circuits
// chosen at START, and the readouts' own colours.
TEST_F(ReadingsFeed, CyclesCarryTheModelsLoadsForTheChosenCircuits) {
    panel::FormMain& f = loadAndListen();
    panel::ui(f).Check1->setChecked(true);
    panel::ui(f).Check4->setChecked(true);
    panel::ui(f).Check6->setChecked(true);
    start(f);
    ASSERT_TRUE(waitForCycles(2));
    pauseAndSettle(f);

    const record::Cycle& c = cycles[1];  // the first may have been filled by an earlier step's reply
    EXPECT_EQ(c.run, 1u);
    EXPECT_EQ(c.chosen, 0b101001);
    const auto loads = boardlink::sim::BoardModel::loadsAt(20.0);
    for (int n : {1, 4, 6}) {
        const auto& model = loads[static_cast<std::size_t>(n - 1)];
        EXPECT_NEAR(c.load(n).current, model.current, 0.006) << "circuit " << n;
        EXPECT_NEAR(c.load(n).voltage, model.voltage, 0.006) << "circuit " << n;
        const measure::Circuit& circuit = measure::kCircuits[n - 1];
        EXPECT_EQ(c.load(n).currentColour, measure::chooseColour(c.load(n).current, circuit.currentLimits));
        // The very Single the readout shows.
        EXPECT_EQ(c.load(n).voltage, measure::loadVoltage(n, f.state()));
    }
    for (int n : {2, 3, 5}) EXPECT_FALSE(c.isChosen(n));
    EXPECT_EQ(c.calibration.currentFactor[0], f.state().I1_constant);
    EXPECT_EQ(c.inputs[0], f.state().VoltageReadCH09) << "step 0's input first";
}

// PAUSE publishes nothing; START after it goes on in the same run (a new
// stretch); RESET makes the next START a new run.
TEST_F(ReadingsFeed, PauseStopsTheFeedResumeContinuesTheRunResetStartsANewOne) {
    panel::FormMain& f = loadAndListen();
    panel::ui(f).Check2->setChecked(true);
    start(f);
    ASSERT_TRUE(waitForCycles(1));
    pauseAndSettle(f);
    const std::size_t atPause = cycles.size();
    processUntil([] { return false; }, 400);  // two ticks of a paused window
    EXPECT_EQ(cycles.size(), atPause) << "nothing while paused";

    start(f);
    ASSERT_TRUE(waitForCycles(atPause + 1));
    EXPECT_EQ(cycles.back().run, 1u);
    EXPECT_EQ(cycles.back().stretch, cycles.front().stretch + 1);

    panel::ui(f).Command_RESET->click();
    ASSERT_TRUE(processUntil(workerGone));
    QCoreApplication::processEvents();
    const std::size_t atReset = cycles.size();
    panel::ui(f).Check5->setChecked(true);
    start(f);
    ASSERT_TRUE(waitForCycles(atReset + 1));
    EXPECT_EQ(cycles.back().run, 2u);
    EXPECT_EQ(cycles.back().chosen, 0b010000);
}
