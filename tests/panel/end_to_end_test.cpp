#include <QElapsedTimer>

#include "form_fixture.h"
#include "link/sim/board_model.h"
#include "measure/circuits.h"
#include "panel/form_view.h"

namespace {

QColor textColour(const QLineEdit* box) { return box->palette().color(QPalette::Active, QPalette::Text); }

QColor fromBgr(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>(bgr >> 16));
}

void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

// The whole chain on the simulated board with the window's own timers: the
// readouts show the model's loads, in the colours of their bands.
TEST_F(FormFixture, ReadoutsShowTheSimulatedLoadsAndFreezeOnPause) {
    constexpr double kSeconds = 20.0;  // the fixture's board clock
    panel::FormMain& f = load();
    panel::ui(f).Check1->setChecked(true);
    panel::ui(f).Check4->setChecked(true);
    panel::ui(f).Check6->setChecked(true);
    ASSERT_TRUE(processUntil([&] { return panel::ui(f).Command_START->isEnabled(); })) << "no tick enabled START";
    panel::ui(f).Command_START->click();
    const std::size_t target = board->scanCommandsReceived() + 2U * boardlink::kScanSteps + 1;
    ASSERT_TRUE(processUntil([&] { return board->scanCommandsReceived() >= target; }));
    // The timer's own ticks may lag behind a busy event loop (sanitizer
    // builds): one tick now shows the inputs of two full cycles.
    f.MAINtimer_Timer();

    const auto loads = boardlink::sim::BoardModel::loadsAt(kSeconds);
    for (int n : {1, 4, 6}) {
        const auto& c = panel::ui(f).circuit(n);
        const auto& load = loads[static_cast<std::size_t>(n - 1)];
        EXPECT_NEAR(c.current->text().trimmed().chopped(1).toDouble(), load.current, 0.006) << "circuit " << n;
        EXPECT_NEAR(c.voltage->text().trimmed().chopped(1).toDouble(), load.voltage, 0.006) << "circuit " << n;
        const auto& limits = measure::kCircuits[n - 1];
        EXPECT_EQ(textColour(c.current),
                  fromBgr(measure::chooseColour(static_cast<float>(load.current), limits.currentLimits)));
        EXPECT_EQ(textColour(c.voltage),
                  fromBgr(measure::chooseColour(static_cast<float>(load.voltage), limits.voltageLimits)));
    }

    panel::ui(f).Command_PAUSE->click();
    ASSERT_TRUE(processUntil(workerGone));
    record::Calibration doubled = f.acquisition().calibration();
    doubled.voltageFactor[0] *= 2;
    f.acquisition().setCalibration(doubled);  // a change while paused must not show
    const QString frozen = panel::ui(f).Voltage1->text();
    waitMs(450);
    EXPECT_EQ(panel::ui(f).Voltage1->text(), frozen);
}
