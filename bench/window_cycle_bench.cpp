// The window program acquiring six circuits on the simulated board, whose
// reads wait out their timeouts as the real controller's do: CPU of the
// whole process (window's thread, worker, timers, painting) per scan cycle,
// with the Trends window closed (argument 0) and open (1). The readings
// drift and carry the model's few codes of noise, so some readouts change
// from one tick to the next and others hold.

#include <QCheckBox>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/window_program.h"
#include "bench_support.h"
#include "station/station.h"
#include "trends/redraw_throttle.h"
#include "trends/trend_window.h"

namespace {

constexpr int kCycles = 10;            // measured, about 13 s
constexpr int kCycleTimeoutMs = 5000;  // a cycle takes about 1.3 s

// Runs the event loop until `cycles` has reached `target`; false if a cycle
// took far longer than the scan does.
bool runUntil(const int& cycles, int target, const acquire::Acquisition& acquisition) {
    while (cycles < target) {
        QEventLoop loop;
        const QMetaObject::Connection next =
            QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, &loop, &QEventLoop::quit);
        QTimer::singleShot(kCycleTimeoutMs, &loop, &QEventLoop::quit);
        const int before = cycles;
        loop.exec();
        QObject::disconnect(next);
        if (cycles == before) return false;
    }
    return true;
}

void CpuPerCycle(benchmark::State& state) {
    const bool trendsOpen = state.range(0) != 0;
    // The Trends window keeps its geometry in the settings: not the user's.
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    for (auto _ : state) {
        using namespace boardlink;
        auto board = std::make_shared<sim::SimulatedBoard>();
        auto driver = std::make_shared<sim::SimulatedDriver>(board);
        ControllerLink link(driver);
        acquire::Acquisition acquisition(link);
        {
            station::Options options;
            options.linkText = "simulated";
            station::Station runStation(acquisition, options);
            app::WindowProgram program(runStation);
            program.start();
            for (int n = 1; n <= 6; ++n) panel::ui(program.form()).circuit(n).check->setChecked(true);
            program.form().Command_START_Click();
            if (trendsOpen) program.showTrends();
            int cycles = 0;
            QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, &program, [&cycles] { ++cycles; });
            // How often a readout's text changes: the work the window cannot skip.
            int textChanges = 0;
            for (int n = 1; n <= 6; ++n) {
                for (QLineEdit* box :
                     {panel::ui(program.form()).circuit(n).current, panel::ui(program.form()).circuit(n).voltage}) {
                    QObject::connect(box, &QLineEdit::textChanged, &program, [&textChanges] { ++textChanges; });
                }
            }
            // Settle: the first cycle (and the Trends window's first redraw).
            if (!runUntil(cycles, 2, acquisition)) {
                state.SkipWithError("the simulated board does not complete cycles");
                break;
            }
            const int textChanges0 = textChanges;
            const double cpu0 = bench::cpuSeconds();
            const bool ran = runUntil(cycles, 2 + kCycles, acquisition);
            const double cpu = bench::cpuSeconds() - cpu0;
            if (!ran) {
                state.SkipWithError("a cycle did not complete");
                break;
            }
            state.counters["cpu_ms_per_cycle"] = 1000.0 * cpu / kCycles;
            state.counters["readout_texts_changed_per_cycle"] =
                static_cast<double>(textChanges - textChanges0) / kCycles;
            state.counters["trends_redraws"] = program.trends().throttle().redraws();
        }  // the window goes first and stops the worker; the link joins it
    }
    state.SetLabel(trendsOpen ? "Trends open" : "Trends closed");
}
BENCHMARK(CpuPerCycle)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
