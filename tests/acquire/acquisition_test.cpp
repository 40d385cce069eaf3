#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "link/sim/board_model.h"
#include "link/sim/simulated_driver.h"
#include "measure/reading_code.h"
#include "process_until.h"
#include "record/csv_reader.h"
#include "record/cycle_assembler.h"
#include "record/session.h"

namespace {

constexpr double kBoardSeconds = 20.0;  // the board's frozen clock
constexpr uint8_t kAllCircuits = 0x3F;

// The panel state as it would be after every input had been read exactly from
// the noiseless model at `boardSeconds`: the loads a recording must show.
core::PanelState modelState(double boardSeconds = kBoardSeconds) {
    using boardlink::sim::BoardModel;
    const auto in = BoardModel().inputsFor(BoardModel::loadsAt(boardSeconds));
    const auto volts = [](double v) { return measure::codeToVolts(BoardModel::exactCode(v)); };
    core::PanelState s;
    core::LoadDefaultCal(s);
    s.VoltageReadCH00 = volts(in[0]);
    s.VoltageReadCH01 = volts(in[1]);
    s.VoltageReadCH02 = volts(in[2]);
    s.VoltageReadCH03 = volts(in[3]);
    s.VoltageReadCH04 = volts(in[4]);
    s.VoltageReadCH05 = volts(in[5]);
    s.VoltageReadCH06CH07 = volts(in[6] - in[7]);
    s.VoltageReadCH08 = volts(in[8]);
    s.VoltageReadCH09 = volts(in[9]);
    s.VoltageReadCH10CH11 = volts(in[10] - in[11]);
    s.VoltageReadCH12CH13 = volts(in[12] - in[13]);
    s.VoltageReadCH13 = volts(in[13]);
    s.VoltageReadCH14CH15 = volts(in[14] - in[15]);
    return s;
}

class AcquisitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        board = std::make_shared<boardlink::sim::SimulatedBoard>();
        board->setNoiseCodes(0);
        board->setClock([this] { return boardSeconds.load(); });
        auto driver = std::make_shared<boardlink::sim::SimulatedDriver>(board);
        driver->setInstantReads(true);
        link = std::make_unique<boardlink::ControllerLink>(driver);
        acquisition = std::make_unique<acquire::Acquisition>(*link);
        QObject::connect(acquisition.get(), &acquire::Acquisition::cycleCompleted,
                         [this](const record::Cycle& c) { cycles.push_back(c); });
        QObject::connect(acquisition.get(), &acquire::Acquisition::boardStopped,
                         [this](const std::string& reason) { stopped = reason; });
        ASSERT_TRUE(acquisition->identify());
        acquisition->prepare();
    }
    void TearDown() override {
        acquisition->requestReset();
        link->JoinWorker();
    }
    void setFaults(const boardlink::sim::Faults& faults) { board->setFaults(faults); }
    // START with `circuits` chosen (bit n-1: circuit n), as any caller asks.
    void start(uint8_t circuits) {
        acquisition->requestCircuits(circuits);
        acquisition->requestStart();
    }
    bool waitForCycles(std::size_t n) {
        return processUntil([&] { return cycles.size() >= n; });
    }
    void pauseAndWaitForTheWorker() {
        acquisition->requestPause();
        ASSERT_TRUE(processUntil([&] { return link->Thread_Running() == 0; }));
    }

    // Every value of a cycle is either missing or exactly the model's.
    static void expectModelOrMissing(const record::Cycle& c, const std::string& where) {
        const auto expected = record::loadsOf(modelState(), c.chosen);
        for (int n = 1; n <= 6; ++n) {
            if (!c.isChosen(n)) continue;
            const record::Load& got = c.load(n);
            const record::Load& want = expected[static_cast<std::size_t>(n - 1)];
            if (!got.currentMissing) {
                EXPECT_EQ(got.current, want.current) << where << ", I" << n;
            }
            if (!got.voltageMissing) {
                EXPECT_EQ(got.voltage, want.voltage) << where << ", V" << n;
            }
        }
    }
    static int missingValues(const record::Cycle& c) {
        int missing = 0;
        for (int n = 1; n <= 6; ++n) missing += (c.load(n).currentMissing ? 1 : 0) + (c.load(n).voltageMissing ? 1 : 0);
        return missing;
    }

    std::atomic<double> boardSeconds{kBoardSeconds};
    std::shared_ptr<boardlink::sim::SimulatedBoard> board;
    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
    std::vector<record::Cycle> cycles;
    std::string stopped;
};

// The converter answers the first command after power-up with the code for
// 0 V: a cycle that counted that reply would show circuit 1 at 0 A.
TEST_F(AcquisitionTest, TheFirstCycleOfEachStretchHoldsTheModelsLoads) {
    start(kAllCircuits);
    ASSERT_TRUE(waitForCycles(1));
    EXPECT_EQ(missingValues(cycles[0]), 0);
    expectModelOrMissing(cycles[0], "first cycle");
    EXPECT_NE(cycles[0].load(1).current, 0.0f);

    pauseAndWaitForTheWorker();
    const std::size_t before = cycles.size();
    start(kAllCircuits);
    ASSERT_TRUE(waitForCycles(before + 1));
    EXPECT_EQ(cycles[before].stretch, cycles[0].stretch + 1);
    EXPECT_EQ(cycles[before].run, cycles[0].run) << "START after PAUSE continues the run";
    EXPECT_EQ(missingValues(cycles[before]), 0);
    expectModelOrMissing(cycles[before], "first cycle after PAUSE");
}

// A reply that failed leaves its input stale: every value computed from it is
// missing in that cycle, and every value that is there is the model's.
TEST_F(AcquisitionTest, ValuesFromFailedRepliesAreMissingAndTheRestAreTheModels) {
    struct Case {
        const char* name;
        int dropEvery;
    };
    for (const Case& c : {Case{"every 13th reply dropped", 13}, Case{"every 2nd reply dropped", 2},
                          Case{"every 40th reply dropped", 40}}) {
        SCOPED_TRACE(c.name);
        boardlink::sim::Faults faults;
        faults.dropEvery = c.dropEvery;
        setFaults(faults);
        cycles.clear();
        start(kAllCircuits);
        ASSERT_TRUE(waitForCycles(6));
        pauseAndWaitForTheWorker();
        int missing = 0;
        for (std::size_t i = 0; i < cycles.size(); ++i) {
            expectModelOrMissing(cycles[i], "cycle " + std::to_string(i));
            missing += missingValues(cycles[i]);
        }
        EXPECT_GT(missing, 0);
        acquisition->requestReset();
    }
}

// Replies that always fail end the run before any cycle is made of them.
TEST_F(AcquisitionTest, ABoardThatStopsAnsweringMakesNoCycleAndSaysWhyOnce) {
    struct Case {
        const char* name;
        int replyLength;
    };
    for (const Case& c : {Case{"no reply", 0}, Case{"short replies", 6}, Case{"long replies", 8}}) {
        SCOPED_TRACE(c.name);
        boardlink::sim::Faults faults;
        faults.replyLength = c.replyLength;
        setFaults(faults);
        cycles.clear();
        stopped.clear();
        int reports = 0;
        const auto connection = QObject::connect(acquisition.get(), &acquire::Acquisition::boardStopped,
                                                 [&reports](const std::string&) { ++reports; });
        start(kAllCircuits);
        ASSERT_TRUE(processUntil([&] { return !stopped.empty(); }));
        processUntil([] { return false; }, 50);  // further steps of the stale bytes
        pauseAndWaitForTheWorker();
        QObject::disconnect(connection);
        EXPECT_TRUE(cycles.empty());
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(stopped, "the board on the simulated board stopped answering (6 failed replies)");
        acquisition->requestReset();
    }
}

// Steps read before a PAUSE or RESET belong to no cycle after it: with the
// loads changed in between, the first cycle of the new stretch holds only the
// new loads, as published, in the statistics and in the recording.
TEST_F(AcquisitionTest, NoCycleMixesStepsFromBeforeAndAfterAStop) {
    constexpr double kLaterSeconds = 50.0;
    const auto before = record::loadsOf(modelState(kBoardSeconds), kAllCircuits);
    const auto after = record::loadsOf(modelState(kLaterSeconds), kAllCircuits);
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_NE(before[i].current, after[i].current) << "circuit " << i + 1 << ": the loads must change";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        bool reset;
    };
    for (const Case& c : {Case{"PAUSE", false}, Case{"RESET", true}}) {
        SCOPED_TRACE(c.name);
        boardSeconds = kBoardSeconds;
        cycles.clear();
        record::Session session(16);
        const std::string path = dir.filePath(QString(c.name) + ".csv").toStdString();
        std::string error;
        ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
        // The statistics as they were with the new stretch's first cycle.
        std::optional<record::Statistics> statistics;
        const auto feed = QObject::connect(acquisition.get(), &acquire::Acquisition::cycleCompleted,
                                           [&, this](const record::Cycle& cycle) {
                                               session.add(cycle);
                                               if (cycles.size() == 2) statistics = session.statistics();
                                           });
        // Five steps into the second cycle, the stop comes within the step.
        int stepsAfterFirstCycle = 0;
        const auto stopper = QObject::connect(acquisition.get(), &acquire::Acquisition::stepStored, [&, this](int) {
            if (cycles.size() != 1 || ++stepsAfterFirstCycle != 5) return;
            if (c.reset) {
                acquisition->requestReset();
            } else {
                acquisition->requestPause();
            }
        });
        start(kAllCircuits);
        ASSERT_TRUE(processUntil([&] { return link->Thread_Running() == 0 && stepsAfterFirstCycle >= 5; }));
        QObject::disconnect(stopper);
        ASSERT_EQ(cycles.size(), 1U);
        boardSeconds = kLaterSeconds;
        start(kAllCircuits);
        ASSERT_TRUE(waitForCycles(2));
        pauseAndWaitForTheWorker();
        QObject::disconnect(feed);
        session.stopRecording();

        const record::Cycle& first = cycles[1];
        EXPECT_EQ(first.run, cycles[0].run + (c.reset ? 1 : 0));
        const auto recording = record::readRecordingFile(path, error);
        ASSERT_TRUE(recording) << error;
        ASSERT_GE(recording->rows.size(), 2U);
        const record::Recording::Row& row = recording->rows[1];
        for (int n = 1; n <= 6; ++n) {
            const auto i = static_cast<std::size_t>(n - 1);
            EXPECT_EQ(first.load(n).current, after[i].current) << "published I" << n;
            EXPECT_EQ(first.load(n).voltage, after[i].voltage) << "published V" << n;
            ASSERT_TRUE(row.values[2 * i] && row.values[2 * i + 1]) << "recorded circuit " << n;
            EXPECT_EQ(*row.values[2 * i], after[i].current) << "recorded I" << n;
            EXPECT_EQ(*row.values[2 * i + 1], after[i].voltage) << "recorded V" << n;
            // The cycle before a PAUSE and this one; after a RESET (a new
            // run, statistics afresh) this one alone.
            ASSERT_TRUE(statistics);
            const record::Summary current = statistics->circuit(n).current;
            const float earlier = c.reset ? after[i].current : before[i].current;
            EXPECT_EQ(current.n, c.reset ? 1U : 2U);
            EXPECT_EQ(current.min, std::min(earlier, after[i].current)) << "statistics I" << n;
            EXPECT_EQ(current.max, std::max(earlier, after[i].current)) << "statistics I" << n;
        }
        acquisition->requestReset();
    }
}

// A remote FETCh reads lastCycle(): after RESET it must not hand out the
// previous run's values as if they were the new run's.
TEST_F(AcquisitionTest, TheLastCycleBelongsToTheRunInProgress) {
    start(0x01);
    ASSERT_TRUE(waitForCycles(1));
    pauseAndWaitForTheWorker();
    ASSERT_TRUE(acquisition->lastCycle()) << "PAUSE keeps the run and its last cycle";
    const uint32_t firstRun = acquisition->lastCycle()->run;

    acquisition->requestReset();
    EXPECT_FALSE(acquisition->lastCycle());
    const std::size_t before = cycles.size();
    start(0x02);
    EXPECT_FALSE(acquisition->lastCycle());
    ASSERT_TRUE(waitForCycles(before + 1));
    ASSERT_TRUE(acquisition->lastCycle());
    EXPECT_EQ(acquisition->lastCycle()->run, firstRun + 1);
    EXPECT_EQ(acquisition->lastCycle()->chosen, 0x02);
}

// What watchers (a recording's "#" lines, a remote client, a publisher) see.
TEST_F(AcquisitionTest, StartPauseResetChangeTheStateOnceEach) {
    std::vector<std::pair<acquire::RunState, bool>> changes;
    const auto connection =
        QObject::connect(acquisition.get(), &acquire::Acquisition::stateChanged,
                         [&changes](acquire::RunState s, bool newRun, auto) { changes.emplace_back(s, newRun); });
    start(0x01);
    start(0x01);  // a second START before the tick: no second change
    acquisition->requestPause();
    start(0x01);
    acquisition->requestReset();
    start(0x01);
    using S = acquire::RunState;
    const std::vector<std::pair<S, bool>> expected = {
        {S::Acquiring, true}, {S::Paused, false}, {S::Acquiring, false}, {S::Choosing, false}, {S::Acquiring, true}};
    QObject::disconnect(connection);
    EXPECT_EQ(changes, expected);
    EXPECT_STREQ(acquire::runStateName(acquisition->runState()), "ACQUIRING");
}

}  // namespace
