// What one cycle costs on its way into history, statistics and a CSV row on
// disk, and what a full history of a million cycles holds in memory.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/panel_state.h"
#include "record/range_statistics.h"
#include "record/session.h"

namespace {

double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return -1;
}

// Six circuits with values that change every cycle, so that every row has
// texts of the usual lengths.
record::Cycle cycleNumber(int64_t i) {
    static const record::Calibration calibration = [] {
        core::PanelState s;
        core::LoadDefaultCal(s);
        return record::Calibration::fromPanel(s);
    }();
    record::Cycle c;
    const auto offset = std::chrono::milliseconds(1300 * i);
    c.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797162001423)) + offset;
    c.steady = std::chrono::steady_clock::time_point(std::chrono::hours(1)) + offset;
    c.run = 1;
    c.stretch = 1;
    c.chosen = 0b111111;
    c.calibration = calibration;
    for (std::size_t k = 0; k < c.loads.size(); ++k) {
        const double phase = 0.001 * static_cast<double>(i) + static_cast<double>(k);
        c.loads[k].current = static_cast<float>(1.5 + std::sin(phase));
        c.loads[k].voltage = static_cast<float>(12.0 + 0.3 * std::cos(phase));
    }
    return c;
}

std::string benchFile() {
    return (std::filesystem::temp_directory_path() / ("cs-record-bench-" + std::to_string(getpid()) + ".csv")).string();
}

// The whole way of one cycle while recording: history, statistics, and the
// row formatted and handed to the operating system with write(2).
void AddCycleRecording(benchmark::State& state) {
    const std::string path = benchFile();
    record::Session session;
    std::string error;
    if (!session.startRecording(path, {"simulated"}, record::ExistingFile::Replace, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t i = 0;
    for (auto _ : state) session.add(cycleNumber(i++));
    state.counters["row_bytes"] =
        static_cast<double>(session.recordingFigures().bytes) / static_cast<double>(session.rowsWritten());
    session.stopRecording();
    std::filesystem::remove(path);
}
BENCHMARK(AddCycleRecording)->Iterations(200000);

// The same without a recording: history and statistics only.
void AddCycleNotRecording(benchmark::State& state) {
    record::Session session;
    int64_t i = 0;
    for (auto _ : state) session.add(cycleNumber(i++));
}
BENCHMARK(AddCycleNotRecording)->Iterations(200000);

// Building the cycle itself, to subtract from the two above.
void MakeCycleOnly(benchmark::State& state) {
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(cycleNumber(i++));
}
BENCHMARK(MakeCycleOnly)->Iterations(200000);

// Resident memory that a history of a million cycles adds, filled to its
// default capacity and beyond (the ring then overwrites, allocating nothing).
void HistoryOfAMillion(benchmark::State& state) {
    for (auto _ : state) {
        const double before = residentMiB();
        auto history = std::make_unique<record::History>();
        const record::Sample sample = record::toSample(cycleNumber(0));
        const std::size_t count = history->capacity() + history->capacity() / 4;
        for (std::size_t i = 0; i < count; ++i) history->append(sample);
        const double after = residentMiB();
        state.counters["samples"] = static_cast<double>(history->size());
        state.counters["rss_added_MiB"] = after - before;
        state.counters["bytes_per_sample"] = (after - before) * 1024 * 1024 / static_cast<double>(history->size());
        benchmark::DoNotOptimize(history->newest());
    }
}
BENCHMARK(HistoryOfAMillion)->Iterations(1)->Unit(benchmark::kMillisecond);

// The figures of a range of 10^6 cycles of six circuits, read from the
// block summaries (a few samples at each end, the blocks between), and the
// memory the summaries take per sample of history.
void RangeOfAMillion(benchmark::State& state) {
    auto history = std::make_unique<record::History>();
    for (std::size_t i = 0; i < history->capacity(); ++i) history->append(cycleNumber(static_cast<int64_t>(i)));
    record::RangeStatistics ranges;
    ranges.update(*history);
    // What the summaries hold per sample: a block's part per 64 samples and
    // a superblock's per 4096 (the deques' own bookkeeping aside).
    constexpr double kPartsPerSample =
        1.0 / record::RangeStatistics::kBlockSize +
        1.0 / (record::RangeStatistics::kBlockSize * record::RangeStatistics::kBlocksPerSuper);
    state.counters["summary_bytes_per_sample"] = sizeof(record::RangeStatistics::Part) * kPartsPerSample;
    std::size_t last = history->size() - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ranges.over(*history, 3, last));
        last = last == history->size() - 1 ? last - 1 : last + 1;
    }
}
BENCHMARK(RangeOfAMillion)->Unit(benchmark::kMicrosecond);

// Folding a million cycles into the summaries at once (the first time a
// window shows a range of a long history).
void FoldAMillion(benchmark::State& state) {
    auto history = std::make_unique<record::History>();
    for (std::size_t i = 0; i < history->capacity(); ++i) history->append(cycleNumber(static_cast<int64_t>(i)));
    for (auto _ : state) {
        record::RangeStatistics ranges;
        ranges.update(*history);
        benchmark::DoNotOptimize(ranges);
    }
}
BENCHMARK(FoldAMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
