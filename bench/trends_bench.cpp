// The Trends window over a long history: replot of six circuits (12 traces)
// over 10^6 cycles, a redraw at a resize, the visible update after one new
// cycle, CPU while cycles arrive, and resident memory with the history held.
// For comparison, plain QCustomPlot drawing the same 12 x 10^6 points with
// its own adaptive sampling.

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>

#include "bench_support.h"
#include "record/session.h"
#include "trends/cursors.h"
#include "trends/redraw_throttle.h"
#include "trends/statistics_table.h"
#include "trends/trace_decimator.h"
#include "trends/trend_plots.h"
#include "trends/trend_window.h"
#include "trends_feed.h"

namespace {

constexpr std::size_t kCycles = 1'000'000;
constexpr double kCyclePeriod = 1.3;  // seconds, the scan's pace on the real board
constexpr uint32_t kCyclesPerStretch = 100'000;

// 10^6 cycles of six circuits, a PAUSE every 10^5 cycles; built once.
struct LongSession {
    LongSession() : feed(QDateTime::currentSecsSinceEpoch() - kCycles * 2.0) {
        for (std::size_t i = 0; i < kCycles; ++i) add();
    }
    const record::Cycle& add() {
        const auto stretch = static_cast<uint32_t>(next / kCyclesPerStretch + 1);
        // Each PAUSE lasts a minute.
        last = feed.cycleAt(static_cast<double>(next) * kCyclePeriod + 60.0 * (stretch - 1), 1, stretch);
        session.add(last);
        ++next;
        return last;
    }
    record::Session session;
    bench::ModelFeed feed;
    record::Cycle last;
    std::size_t next = 0;
};

LongSession& longSession() {
    static LongSession s;
    return s;
}

std::unique_ptr<trends::TrendWindow> shownWindow(trends::TimeSpan span) {
    auto w = std::make_unique<trends::TrendWindow>(longSession().session, record::RecordingInfo{"simulated"});
    w->resize(1000, 700);
    w->setSpan(span);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

trends::TimeSpan spanArg(const benchmark::State& state) { return static_cast<trends::TimeSpan>(state.range(0)); }

void setSpanLabel(benchmark::State& state) { state.SetLabel(trends::spanLabel(spanArg(state))); }

// First, before any other benchmark has allocated: resident memory with 10^6
// cycles held and the window showing all of them.
void ResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        LongSession& s = longSession();
        auto w = shownWindow(trends::TimeSpan::All);
        w->redraw();
        w->plots().replot(QCustomPlot::rpImmediateRefresh);
        state.counters["cycles_held"] = static_cast<double>(s.session.history().size());
        state.counters["rss_MiB"] = bench::residentMiB();
    }
}
BENCHMARK(ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the history to pixels: decimate 12 traces, hand them over, replot,
// paint.
void Replot(benchmark::State& state) {
    auto w = shownWindow(spanArg(state));
    for (auto _ : state) {
        w->redraw();
        QCoreApplication::processEvents();
    }
    setSpanLabel(state);
}
BENCHMARK(Replot)
    ->Arg(static_cast<int>(trends::TimeSpan::All))
    ->Arg(static_cast<int>(trends::TimeSpan::OneHour))
    ->Unit(benchmark::kMillisecond);

// The plots alone drawn again with one circuit selected: its two traces
// have a pen two pixels wide, which the raster engine strokes with joins
// instead of its one-pixel line drawing.
void ReplotSelected(benchmark::State& state) {
    auto w = shownWindow(trends::TimeSpan::All);
    w->selectCircuit(static_cast<int>(state.range(0)));
    QCoreApplication::processEvents();
    for (auto _ : state) w->plots().replot(QCustomPlot::rpImmediateRefresh);
    state.SetLabel(state.range(0) == 0 ? "none selected" : "circuit 1 selected");
}
BENCHMARK(ReplotSelected)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Lets Qt deliver what a change posted: the resize's layout, the plots'
// queued replot, then the paint of what changed.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// One full redraw at a resize, all 10^6 cycles in view: the window made
// wider and taller, then narrower and shorter, by turns (argument 1), or
// only taller and shorter (0, the plots alone change size), the resize
// delivered, laid out, replotted and the whole window painted.
void RedrawAtResize(benchmark::State& state) {
    const bool widthChanges = state.range(0) != 0;
    auto w = shownWindow(trends::TimeSpan::All);
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        w->resize(widthChanges ? 1000 + 40 * turn : 1000, 700 + 40 * turn);
        settle();
    }
    state.SetLabel(widthChanges ? "width and height" : "height");
}
BENCHMARK(RedrawAtResize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The decimation alone, over the whole history.
void DecimateWholeHistory(benchmark::State& state) {
    const record::History& history = longSession().session.history();
    trends::TraceDecimator decimator(history);
    trends::TraceSet traces;
    const trends::TimeWindow all{history.at(0).utcSeconds, history.newest().utcSeconds};
    for (auto _ : state) {
        decimator.decimate(all, 1000, traces);
        benchmark::DoNotOptimize(traces);
    }
}
BENCHMARK(DecimateWholeHistory)->Unit(benchmark::kMillisecond);

// One new cycle until it is on the screen, while following: history,
// statistics, traces, table and recording line brought up to date, the
// plots replotted and every changed widget painted. (The window's throttle,
// which only decides when this runs, is left out.)
void NewCycleToScreen(benchmark::State& state) {
    auto w = shownWindow(spanArg(state));
    LongSession& s = longSession();
    for (auto _ : state) {
        s.add();
        w->redraw();
        QCoreApplication::processEvents();
    }
    setSpanLabel(state);
}
BENCHMARK(NewCycleToScreen)
    ->Arg(static_cast<int>(trends::TimeSpan::OneMinute))
    ->Arg(static_cast<int>(trends::TimeSpan::All))
    ->Unit(benchmark::kMillisecond);

// A cursor moved by one cycle with all 10^6 cycles between the two: the
// samples between them found, their figures read off the block summaries,
// and the statistics table's cells set (what the window does before the
// next paint). The summaries are folded once, before timing, when the
// table is switched to the range; that first fold is its own figure.
void CursorStepBetweenCursors(benchmark::State& state) {
    auto w = shownWindow(trends::TimeSpan::All);
    LongSession& s = longSession();
    const record::History& history = s.session.history();
    trends::Cursors& cursors = w->cursors();
    cursors.setShown(true);
    cursors.setTime(trends::Cursors::A, history.at(0).utcSeconds);
    cursors.setTime(trends::Cursors::B, history.newest().utcSeconds);
    const double fold0 = bench::cpuSeconds();
    w->setStatisticsMode(trends::TrendWindow::StatisticsMode::BetweenCursors);
    state.counters["first_fold_ms"] = 1000.0 * (bench::cpuSeconds() - fold0);
    cursors.select(trends::Cursors::B);
    int direction = -1;
    for (auto _ : state) {
        cursors.step(direction);
        direction = -direction;
    }
    state.counters["cycles_between"] = static_cast<double>(cursors.endIndex() - cursors.firstIndex());
    state.counters["rows"] = w->table().rowCount();
    w->setStatisticsMode(trends::TrendWindow::StatisticsMode::WholeRun);
    cursors.setShown(false);
}
BENCHMARK(CursorStepBetweenCursors)->Unit(benchmark::kMillisecond);

// The window open while cycles arrive every `periodMs` for `runMs`, through
// its own throttle and the event loop, painting included: CPU of the whole
// process over wall time.
void CpuWhileAcquiring(benchmark::State& state) {
    const int periodMs = static_cast<int>(state.range(0));
    const int runMs = static_cast<int>(state.range(1));
    auto w = shownWindow(trends::TimeSpan::TenMinutes);
    LongSession& s = longSession();
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] { w->cycleAdded(s.add()); });
    for (auto _ : state) {
        const int redraws0 = w->throttle().redraws();
        const double cpu0 = bench::cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        feeder.start(periodMs);
        bench::runEventLoop(runMs);
        feeder.stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (bench::cpuSeconds() - cpu0) / wall;
        state.counters["redraws_per_s"] = (w->throttle().redraws() - redraws0) / wall;
    }
}
BENCHMARK(CpuWhileAcquiring)->Args({1300, 13000})->Args({10, 5000})->Iterations(1)->Unit(benchmark::kMillisecond);

// Plain QCustomPlot: the 12 traces of the whole history handed over as they
// are, left to its adaptive sampling.
void PlainQCustomPlotReplot(benchmark::State& state) {
    const record::History& history = longSession().session.history();
    QCustomPlot plot;
    plot.resize(1000, 560);
    auto* lower = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(1, 0, lower);
    for (int c = 0; c < measure::kCircuitCount; ++c) {
        for (QCPAxisRect* rect : {plot.axisRect(), lower}) {
            const bool voltage = rect == lower;
            QVector<QCPGraphData> points(static_cast<int>(history.size()));
            for (std::size_t i = 0; i < history.size(); ++i) {
                const record::Sample& sample = history.at(i);
                points[static_cast<int>(i)] = {sample.utcSeconds, voltage ? sample.voltage[c] : sample.current[c]};
            }
            QCPGraph* g = plot.addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            g->data()->set(points, true);
        }
    }
    for (QCPAxisRect* rect : {plot.axisRect(), lower}) {
        for (QCPAxis* axis : rect->axes()) axis->rescale();
    }
    plot.show();
    QCoreApplication::processEvents();
    for (auto _ : state) plot.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(PlainQCustomPlotReplot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
