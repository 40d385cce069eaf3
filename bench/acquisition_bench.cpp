// The running program over a few seconds of wall time, on a simulated
// controller that answers every command at once but, like the real one, lets
// a read that asks for more than arrived wait out its 100 ms timeout:
// the scan step period, the CPU the process uses and its resident memory,
// while acquiring six circuits and while idle.

#include <QCheckBox>

#include <chrono>
#include <mutex>
#include <vector>

#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRunMs = 5000;

// Times of the scan commands as the board receives them.
class ScanTimes {
public:
    void record() {
        std::lock_guard<std::mutex> lock(mutex_);
        times_.push_back(Clock::now());
    }
    // Mean time between consecutive commands, in ms.
    double meanPeriodMs() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (times_.size() < 2) return 0;
        return std::chrono::duration<double, std::milli>(times_.back() - times_.front()).count() /
               static_cast<double>(times_.size() - 1);
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Clock::time_point> times_;
};

void Acquiring(benchmark::State& state) {
    for (auto _ : state) {
        bench::SimulatedWindow w(false);
        auto times = std::make_shared<ScanTimes>();
        w.board->setCommandObserver([times](const boardlink::sim::Command& c) {
            if (c.kind == boardlink::sim::Command::Kind::Scan) times->record();
        });
        for (int n = 1; n <= 6; ++n) panel::ui(*w.form).circuit(n).check->setChecked(true);
        w.form->show();
        w.form->Command_START_Click();
        bench::runEventLoop(300);  // settle: the first steps and a tick or two

        const double cpu0 = bench::cpuSeconds();
        const auto wall0 = Clock::now();
        bench::runEventLoop(kRunMs);
        const double cpu = bench::cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();

        const double period = times->meanPeriodMs();
        state.counters["steps"] = static_cast<double>(times->count());
        state.counters["period_ms"] = period;
        state.counters["overhead_ms"] = period - boardlink::kScanReadTimeout;
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["rss_MiB"] = bench::residentMiB();
        w.board->setCommandObserver(nullptr);
    }
}
BENCHMARK(Acquiring)->Iterations(1)->Unit(benchmark::kMillisecond);

// Choosing circuits: the tick identifies the board every 200 ms (the read
// waits its 200 ms timeout, as the identification asks for more than comes).
void Idle(benchmark::State& state) {
    for (auto _ : state) {
        bench::SimulatedWindow w(false);
        w.form->show();
        bench::runEventLoop(300);
        const double cpu0 = bench::cpuSeconds();
        const auto wall0 = Clock::now();
        bench::runEventLoop(kRunMs);
        const double cpu = bench::cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["rss_MiB"] = bench::residentMiB();
        state.counters["identifications"] = static_cast<double>(w.driver->opens());
    }
}
BENCHMARK(Idle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
