// Writes a recording as the logger makes one, for the reading benchmarks:
// all six circuits, one row per 1.3 s, slowly drifting loads with a little
// noise, a missing value now and then, a pause and an alarm line every
// 100000 rows.
//
//   make_recording FILE ROWS

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/panel_state.h"
#include "record/csv_recorder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_recording FILE ROWS\n");
        return 2;
    }
    // A ROWS argument that does not parse as a number reads as 0, and then the loop below adds no
    // rows.
    const long rows = std::strtol(argv[2], nullptr, 10);
    std::string error;
    auto recorder = record::CsvRecorder::create(argv[1], {"simulated"}, record::ExistingFile::Replace, error);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    core::PanelState panel;
    core::LoadDefaultCal(panel);
    record::Cycle cycle;
    cycle.calibration = record::Calibration::fromPanel(panel);
    cycle.chosen = 0b111111;
    cycle.run = 1;
    const auto utc0 = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797162001423));
    const auto steady0 = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    // A fixed seed makes each run with the same ROWS write the same noise, so the reading
    // benchmarks always see the same file.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.002f);
    recorder->hold();
    for (long i = 0; i < rows; ++i) {
        // Each block of 100000 rows is shifted another 60 s to leave room for its pause. For
        // example, row 100000 sits at 100000 × 1.3 s + 60 s = 130060 s.
        const auto offset = std::chrono::milliseconds(i * 1300 + (i / 100000) * 60000);
        // Every block after the first opens with a pause: Paused 59 s before its first row,
        // Started 0.1 s before it, and a new stretch.
        if (i > 0 && i % 100000 == 0) {
            recorder->addRunEvent(record::RunEvent::Paused, utc0 + offset - std::chrono::seconds(59));
            recorder->addRunEvent(record::RunEvent::Started, utc0 + offset - std::chrono::milliseconds(100));
            ++cycle.stretch;
        }
        cycle.utc = utc0 + offset;
        cycle.steady = steady0 + offset;
        for (int n = 0; n < 6; ++n) {
            record::Load& load = cycle.loads[static_cast<std::size_t>(n)];
            load.current = 0.5f + 0.1f * n + 0.05f * std::sin(static_cast<float>(i) / 500.0f + n) + noise(random);
            load.voltage = 12.0f - n + noise(random);
            // Circuit n loses its current on rows where i mod 997 is n, so the six gaps fall on
            // six consecutive rows.
            load.currentMissing = i % 997 == static_cast<long>(n);
            load.voltageMissing = false;
        }
        recorder->add(cycle);
        if (i % 100000 == 50000) recorder->addNote("alarm high fired 2026-12-13T11:40:01.423Z 0.61");
        // Rows are held in runs of 1024, released after each run and held again.
        if (i % 1024 == 1023 && !(recorder->release(), true)) return 1;
        if (i % 1024 == 1023) recorder->hold();
    }
    recorder->close();
    // A write that failed anywhere along the way is reported here, once the recorder is closed.
    if (recorder->failed()) {
        std::fprintf(stderr, "%s\n", recorder->error().c_str());
        return 1;
    }
    return 0;
}
