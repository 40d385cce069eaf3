// The 200 ms supervisor tick while acquiring with all six circuits in readout
// mode: START gating, the gain prompt test and six readout refreshes.

#include <QCheckBox>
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
        for (int step = 0; step < 13; ++step) f.state().*measure::kStepInput[step] = 0.1 * step + drift;
        f.MAINtimer_Timer();
    }
    benchmark::DoNotOptimize(f.state().VoltageReadCH00);
}
BENCHMARK(SupervisorTickAcquiringSix)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
