// The 200 ms supervisor tick while acquiring with all six circuits in readout
// mode: START gating, the gain prompt test and six readout refreshes.

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include "bench_support.h"
#include "measure/reading_code.h"

namespace {

void SupervisorTickAcquiringSix(benchmark::State& state) {
    bench::SimulatedWindow w(true);
    panel::FormMain& f = *w.form;
    for (int n = 1; n <= 6; ++n) panel::ui(f).circuit(n).check->setChecked(true);
    f.show();
    // The worker posts its first collect step and waits for it: it is running,
    // so the tick does no identification, as while acquiring.
    f.Command_START_Click();
    panel::ui(f).MAINtimer->stop();  // ticks are driven here
    double drift = 0;
    for (auto _ : state) {
        // New readings each tick, so every box gets a new text as it would.
        drift += 1e-5;
        for (int step = 0; step < 13; ++step) w.acquisition->storeInput(step, 0.1 * step + drift);
        f.MAINtimer_Timer();
    }
    benchmark::DoNotOptimize(f.state().VoltageReadCH00);
}
BENCHMARK(SupervisorTickAcquiringSix)->Unit(benchmark::kMicrosecond);

// The same tick and the paint of what it changed. With argument 1 the
// readings change before every tick, so every box gets a new text; with 0
// they hold still, as they do between two readings of an input, and no box
// has anything new to show.
void SupervisorTickAndPaint(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    bench::SimulatedWindow w(true);
    panel::FormMain& f = *w.form;
    // The worker's steps are held back, so that the readings are the ones
    // set here while the event loop runs for the paint.
    w.acquisition->holdNotices(true);
    for (int n = 1; n <= 6; ++n) panel::ui(f).circuit(n).check->setChecked(true);
    f.show();
    f.Command_START_Click();
    panel::ui(f).MAINtimer->stop();
    int textChanges = 0;
    for (int n = 1; n <= 6; ++n) {
        for (QLineEdit* box : {panel::ui(f).circuit(n).current, panel::ui(f).circuit(n).voltage}) {
            QObject::connect(box, &QLineEdit::textChanged, [&textChanges] { ++textChanges; });
        }
    }
    int tick = 0;
    for (auto _ : state) {
        // 50 mV more on every input every other tick: a new text in every box.
        const double offset = changing && (++tick % 2 == 1) ? 0.05 : 0.0;
        for (int step = 0; step < 13; ++step) w.acquisition->storeInput(step, 0.1 * step + offset);
        f.MAINtimer_Timer();
        QCoreApplication::processEvents();
    }
    w.acquisition->holdNotices(false);
    state.counters["texts_changed_per_tick"] =
        static_cast<double>(textChanges) / static_cast<double>(state.iterations());
    state.SetLabel(changing ? "readings changing" : "readings holding");
}
BENCHMARK(SupervisorTickAndPaint)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
