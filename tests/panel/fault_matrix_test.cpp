// Every fault the simulated board can play, against the whole window: what
// the readings hold afterwards, whether the program closes itself (and then
// exactly once), and that nothing is left running or open.

#include <QSignalSpy>
#include <QTest>

#include "form_fixture.h"
#include "link/sim/board_model.h"
#include "measure/reading_code.h"
#include "panel/form_view.h"

using boardlink::sim::Faults;

namespace {

// When the fault is switched on.
enum class When {
    BeforeLoad,   // the board is faulty from the first identification
    WhileIdle,    // loaded, choosing circuits, no worker
    BeforeStart,  // switched on just before START
    WhilePaused,  // after a good run and PAUSE; START again afterwards
};

class FaultMatrix;

struct FaultCase {
    const char* name;
    When when;
    void (*fault)(Faults&);
    bool closes;
    void (*stored)(FaultMatrix&);  // what the input voltages hold
};

// Test names and failure messages show the row by its name.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// FT_InBuf before the first faulty read: a code none of the board's replies here carries.
// What FT_InBuf holds before the first read: the load handler stored "0".
constexpr const char* kLoadedBuffer = "0     ";
constexpr double kSimTime = 20.0;  // the fixture's frozen board clock

class FaultMatrix : public FormFixture, public ::testing::WithParamInterface<FaultCase> {
public:
    panel::FormMain& f() { return *form; }

    // The reading the noiseless board gives for input `n`: the six code
    // characters of its reply, and their volts.
    static std::string modelCodeText(int n) {
        boardlink::sim::BoardModel model;
        const auto inputs = model.inputsFor(boardlink::sim::BoardModel::loadsAt(kSimTime));
        return boardlink::sim::SimulatedBoard::readingReply(
                   boardlink::sim::BoardModel::exactCode(inputs[static_cast<std::size_t>(n)]))
            .substr(0, 6);
    }
    static double volts(const std::string& codeText) {
        return measure::codeToVolts(measure::parseReadingCode(codeText));
    }
    static double modelVolts(int n) { return volts(modelCodeText(n)); }
    double stored(int step) const {
        const core::PanelState& state = form->state();
        return state.*measure::kStepInput[step];
    }
    std::size_t scansReceived() const { return board->scanCommandsReceived(); }

    // Driven by hand; the window's own timer may tick in between as well,
    // which changes no outcome here.
    void tick() { f().MAINtimer_Timer(); }
    bool closing() { return !panel::ui(f()).MAINtimer->isActive() && panel::ui(f()).Timer1->isActive(); }

    void loadWithSpy() {
        load();
        unloaded = std::make_unique<QSignalSpy>(form.get(), &panel::FormMain::unloaded);
    }
    void start() {
        panel::ui(f()).Check1->setChecked(true);
        f().Command_START_Click();
        ASSERT_EQ(f().acquisition().runState(), acquire::RunState::Acquiring);
    }
    // Until six failed replies in a row, or a full scan cycle of good ones.
    void runUntilFailedOrCycled() {
        const std::size_t cycle = board->scanCommandsReceived() + boardlink::kScanSteps;
        ASSERT_TRUE(
            processUntil([&] { return link->Read_Fail_Count() > 5 || board->scanCommandsReceived() >= cycle; }));
    }

    void drive(const FaultCase& c) {
        if (c.when == When::BeforeLoad) setFaults(c.fault);
        loadWithSpy();
        switch (c.when) {
            case When::BeforeLoad:
                break;
            case When::WhileIdle:
                setFaults(c.fault);
                tick();  // identifies again
                EXPECT_FALSE(closing()) << "an identification is acted on at the next tick";
                tick();
                break;
            case When::BeforeStart:
                setFaults(c.fault);
                start();
                runUntilFailedOrCycled();
                tick();
                break;
            case When::WhilePaused:
                drivePaused(c);
                break;
        }
    }

    // A good cycle, PAUSE, the fault, a few idle ticks, START again.
    void drivePaused(const FaultCase& c) {
        start();
        runUntilFailedOrCycled();
        f().Command_PAUSE_Click();
        ASSERT_TRUE(processUntil(workerGone));
        QCoreApplication::processEvents();  // the last step's late collect
        pausedAtStep = link->CH_Index();
        lastGoodCode = f().state().READinbuf;
        const QString frozenCurrent = panel::ui(f()).Current1->text();
        const QString frozenVoltage = panel::ui(f()).Voltage1->text();

        setFaults(c.fault);
        tick();
        tick();
        EXPECT_FALSE(closing()) << "a silent board leaves the identification buffer matching";
        EXPECT_EQ(panel::ui(f()).Current1->text(), frozenCurrent);
        EXPECT_EQ(panel::ui(f()).Voltage1->text(), frozenVoltage);

        f().Command_START_Click();
        ASSERT_TRUE(processUntil([this] { return link->Read_Fail_Count() > 5; }));
        tick();
    }

    std::unique_ptr<QSignalSpy> unloaded;
    int pausedAtStep = -1;
    std::string lastGoodCode;
};

void expectNothingAcquired(FaultMatrix& t) {
    EXPECT_EQ(t.scansReceived(), 0u);
    for (int step = 0; step < boardlink::kScanSteps; ++step) EXPECT_EQ(t.stored(step), 0.0) << "step " << step;
}

// clang-format off
const FaultCase kCases[] = {
    {"NoReply", When::BeforeStart, [](Faults& x) { x.replyLength = 0; }, true,
     [](FaultMatrix& t) {
         // Nothing arrives, so every step converts what the buffer held before:
         // the "0" the load handler stored.
         for (int step = 1; step <= 6; ++step) EXPECT_EQ(t.stored(step), t.volts(kLoadedBuffer)) << step;
     }},
    {"ShortReply", When::BeforeStart, [](Faults& x) { x.replyLength = 3; }, true,
     [](FaultMatrix& t) {
         // Three fresh characters, completed by the tail of the earlier content
         // (the spaces after the load handler's "0").
         EXPECT_EQ(t.f().state().READinbuf.substr(3), "   ");
         // (Step 1's reply carries the converter's power-up code, steps 2 and
         // 3 the conversions of CH01 and CH02.)
         EXPECT_EQ(t.stored(2), t.volts(t.modelCodeText(1).substr(0, 3) + "   "));
         EXPECT_EQ(t.stored(3), t.volts(t.modelCodeText(2).substr(0, 3) + "   "));
     }},
    {"LongReply", When::BeforeStart, [](Faults& x) { x.replyLength = 12; }, true,
     [](FaultMatrix& t) {
         // The right code in front: stored correctly, yet each reply counts as failed.
         EXPECT_EQ(t.stored(2), t.modelVolts(1));
         EXPECT_EQ(t.stored(3), t.modelVolts(2));
         EXPECT_EQ(t.stored(4), t.modelVolts(3));
     }},
    {"Garbage", When::BeforeStart, [](Faults& x) { x.garbage = true; }, false,
     [](FaultMatrix& t) {
         // Seven bytes are a good length: no failure count, just -5 V everywhere.
         EXPECT_EQ(t.f().link().Read_Fail_Count(), 0);
         for (int step = 0; step < boardlink::kScanSteps; ++step) EXPECT_EQ(t.stored(step), -5.0) << step;
     }},
    {"WrongIdentificationAtStart", When::BeforeLoad,
     [](Faults& x) { x.identification = "QZA4481 EVK21B CURRENT SENSE"; }, true,
     [](FaultMatrix& t) {
         expectNothingAcquired(t);
         EXPECT_EQ(t.f().state().V1_constant, 0.0f) << "no calibration is loaded without a board";
     }},
    {"IdentificationLostWhileIdle", When::WhileIdle, [](Faults& x) { x.identification = "QZB9999 OTHER"; },
     true, expectNothingAcquired},
    // The controller vanishes: reads deliver nothing, the identification
    // buffer keeps the last good text, and the program carries on.
    {"ControllerGoneWhileIdle", When::WhileIdle, [](Faults& x) { x.goneAfterScans = 0; }, false,
     expectNothingAcquired},
    {"ControllerGoneMidRun", When::BeforeStart, [](Faults& x) { x.goneAfterScans = 4; }, true,
     [](FaultMatrix& t) {
         // Three replies arrive; from the fourth command on nothing does, so the
         // third reply's code is stored again in each of the failed steps.
         for (int step = 3; step <= 9; ++step) EXPECT_EQ(t.stored(step), t.modelVolts(2)) << step;
         // The run may have wrapped round before the tick stopped it; then the
         // first two steps hold the repeated code as well. Unwrapped, step 1
         // holds the converter's power-up code (0 V), step 2 CH01.
         const double first = t.stored(1);
         EXPECT_TRUE(first == 0.0 || first == t.modelVolts(2)) << "1: " << first;
         const double second = t.stored(2);
         EXPECT_TRUE(second == t.modelVolts(1) || second == t.modelVolts(2)) << "2: " << second;
     }},
    {"ControllerGoneWhilePaused", When::WhilePaused, [](Faults& x) { x.goneAfterScans = 0; }, true,
     [](FaultMatrix& t) {
         // The second run opens nothing; each of its steps repeats the last good code.
         ASSERT_GE(t.pausedAtStep, 0);
         for (int i = 1; i <= 6; ++i) {
             const int step = (t.pausedAtStep + i) % boardlink::kScanSteps;
             EXPECT_EQ(t.stored(step), t.volts(t.lastGoodCode)) << "step " << step;
         }
     }},
};
// clang-format on

}  // namespace

TEST_P(FaultMatrix, OutcomeHoldsAndNothingIsLeftRunning) {
    const FaultCase& c = GetParam();
    drive(c);
    if (HasFatalFailure()) return;

    if (c.closes) {
        EXPECT_TRUE(closing()) << "the exit action has run";
        EXPECT_EQ(panel::ui(f()).Timer1->interval(), 300);
    } else {
        EXPECT_FALSE(closing());
        f().ExitBtn_Click();  // the user ends it
    }
    ASSERT_TRUE(processUntil([&] { return unloaded->count() > 0; }, 2000)) << "never unloaded";
    ASSERT_TRUE(processUntil(workerGone));
    f().MAINtimer_Timer();  // a tick already under way when the exit action ran
    QTest::qWait(400);      // long enough for a second unload, were one armed
    EXPECT_EQ(unloaded->count(), 1);
    EXPECT_EQ(link->Thread_Running(), 0);
    EXPECT_FALSE(driver->isOpen());

    c.stored(*this);
}

INSTANTIATE_TEST_SUITE_P(SimulatedBoard, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
