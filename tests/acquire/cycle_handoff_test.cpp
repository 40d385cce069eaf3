#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "instant_board.h"
#include "process_until.h"

namespace {

// Counts the queued calls that wake the acquisition's thread.
class WakeCounter : public QObject {
public:
    int wakes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++wakes;
        return QObject::eventFilter(watched, event);
    }
};

struct HandedRun {
    std::vector<record::Cycle> cycles;
    // The scan commands the board had received when each cycle was made.
    std::vector<std::size_t> commandsAtCycle;
    // Wakes until `cycles` held `wokenFor` cycles.
    int wakes = 0;
    std::size_t wokenFor = 0;
    std::string stopped;
};

// A run of all six circuits on a board of its own whose loads move on with
// every conversion (a clock that counts its own readings, no noise) and that
// drops every 9th reply: the same `cycles` come out of any run that collects
// the same steps the same way, whenever the steps are collected.
HandedRun acquireCycles(boardlink::Handoff handoff, std::size_t cycles) {
    auto readings = std::make_shared<std::atomic<int>>(0);
    InstantBoard instant([readings] { return 20.0 + 0.25 * (*readings)++; });
    boardlink::sim::Faults faults;
    faults.dropEvery = 9;
    instant.board->setFaults(faults);
    const auto& board = instant.board;
    acquire::Acquisition& acquisition = instant.acquisition;
    acquisition.setHandoff(handoff);
    HandedRun run;
    QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, [&run, &board](const record::Cycle& c) {
        run.cycles.push_back(c);
        run.commandsAtCycle.push_back(board->scanCommandsReceived());
    });
    QObject::connect(&acquisition, &acquire::Acquisition::boardStopped,
                     [&run](const std::string& reason) { run.stopped = reason; });
    WakeCounter counter;
    acquisition.installEventFilter(&counter);
    EXPECT_TRUE(acquisition.identify());
    acquisition.prepare();
    acquisition.requestCircuits(0x3F);
    acquisition.requestStart();
    EXPECT_TRUE(processUntil([&] { return run.cycles.size() >= cycles; }));
    run.wakes = counter.wakes;
    run.wokenFor = run.cycles.size();
    acquisition.requestPause();
    EXPECT_TRUE(processUntil([&] { return instant.link.Thread_Running() == 0; }));
    processUntil([] { return false; }, 10);  // the worker's end is reported
    acquisition.removeEventFilter(&counter);
    return run;
}

void expectSameRow(const record::Cycle& got, const record::Cycle& want) {
    EXPECT_EQ(got.inputs, want.inputs);
    EXPECT_EQ(got.freshInputs, want.freshInputs);
    EXPECT_EQ(got.run, want.run);
    EXPECT_EQ(got.stretch, want.stretch);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(got.load(n).current, want.load(n).current) << "I" << n;
        EXPECT_EQ(got.load(n).voltage, want.load(n).voltage) << "V" << n;
        EXPECT_EQ(got.load(n).currentMissing, want.load(n).currentMissing) << "I" << n;
        EXPECT_EQ(got.load(n).voltageMissing, want.load(n).voltageMissing) << "V" << n;
    }
}

// Without a window the thread that collects wakes about once per cycle, not
// once per step, and the rows are those of the step-by-step hand-off: the
// same readings, the same missing values of the dropped replies, each made
// as soon as its last reply is in (the board has been asked no further than
// when the window's worker waits for it).
TEST(CycleHandoff, WakesOncePerCycleAndMakesTheSameRowsAsEveryStep) {
    constexpr std::size_t kCycles = 20;
    const HandedRun everyStep = acquireCycles(boardlink::Handoff::EveryStep, kCycles);
    const HandedRun everyCycle = acquireCycles(boardlink::Handoff::EveryCycle, kCycles);
    ASSERT_GE(everyStep.cycles.size(), kCycles);
    ASSERT_GE(everyCycle.cycles.size(), kCycles);
    EXPECT_TRUE(everyStep.stopped.empty());
    EXPECT_TRUE(everyCycle.stopped.empty());

    EXPECT_GE(everyStep.wakes, static_cast<int>(13 * everyStep.wokenFor));
    // One wake per cycle and one per dropped reply (one step in nine), and
    // the first cycle, which the worker's first reply leaves a step short.
    EXPECT_LE(everyCycle.wakes, static_cast<int>(3 * (everyCycle.wokenFor + 1)));
    int missing = 0;
    for (std::size_t i = 0; i < kCycles; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        expectSameRow(everyCycle.cycles[i], everyStep.cycles[i]);
        EXPECT_EQ(everyCycle.commandsAtCycle[i], everyStep.commandsAtCycle[i]);
        missing += everyStep.cycles[i].freshInputs != 0x1FFF ? 1 : 0;
    }
    EXPECT_GT(missing, 0) << "the dropped replies show in the rows";
    EXPECT_NE(everyStep.cycles[0].inputs, everyStep.cycles[kCycles - 1].inputs) << "the loads move on";
}

// Replies that always fail still hand over one by one: the failure watch
// stops the run after the sixth, as it does step by step.
TEST(CycleHandoff, TheFailureWatchSeesEachFailedReply) {
    InstantBoard instant;
    boardlink::sim::Faults faults;
    faults.replyLength = 6;
    instant.board->setFaults(faults);
    boardlink::ControllerLink& link = instant.link;
    acquire::Acquisition& acquisition = instant.acquisition;
    acquisition.setHandoff(boardlink::Handoff::EveryCycle);
    std::vector<std::string> reports;
    int cycles = 0;
    QObject::connect(&acquisition, &acquire::Acquisition::boardStopped, [&](const std::string& reason) {
        reports.push_back(reason);
        acquisition.close();
    });
    QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, [&](const record::Cycle&) { ++cycles; });
    ASSERT_TRUE(acquisition.identify());
    acquisition.prepare();
    acquisition.requestCircuits(0x3F);
    acquisition.requestStart();
    ASSERT_TRUE(processUntil([&] { return link.Thread_Running() == 0; }));
    processUntil([] { return false; }, 10);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], "the board on the simulated board stopped answering (6 failed replies)");
    EXPECT_EQ(link.Read_Fail_Count(), 6) << "closed by the watch, the worker reads no step after the sixth";
    EXPECT_EQ(cycles, 0);
}

}  // namespace
