// The summary the logger prints at its end, from statistics of known cycles.
#include "headless/summary.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a cycle at steady-clock time `at` with circuit 1 at the given current and voltage, and
// circuit 3 fixed at 0.5 A and 12 V. loads is indexed from zero, so loads[2] is circuit 3.
record::Cycle cycleAt(std::chrono::seconds at, float current1, float voltage1) {
    record::Cycle c;
    c.steady = std::chrono::steady_clock::time_point(at);
    c.run = 1;
    c.stretch = 1;
    c.chosen = 0b000101;  // circuits 1 and 3
    c.loads[0] = {current1, voltage1, 0, 0};
    c.loads[2] = {0.5f, 12.0f, 0, 0};
    return c;
}

TEST(Summary, ChosenCircuitsWithTheirFigures) {
    record::Statistics statistics;
    // An hour at 1 A, then 3 A: 2 A·h; at 10 V, 20 W·h.
    statistics.add(cycleAt(std::chrono::hours(0), 1.0f, 10.0f));
    statistics.add(cycleAt(std::chrono::hours(1), 3.0f, 10.0f));
    // The mask 0b000101 selects circuits 1 and 3. The outputs show the figures as files, rows,
    // bytes, seconds and name, and 3600.04 is printed as 3600.0. Charge averages the two readings
    // over the hour: (1+3)/2 A × 1 h = 2 A·h. σ is the sample deviation of {1, 3}, which is √2 ≈
    // 1.41421.
    const std::string text = headless::summaryText(statistics, 0b000101, {1, 2, 190, 3600.04, "log.csv"});
    EXPECT_EQ(text,
              "2 rows recorded to log.csv (3600.0 s from the first to the last)\n"
              "circuit 1\n"
              "  current A: n 2  missed 0  min 1  mean 2  max 3  σ 1.41421\n"
              "  voltage V: n 2  missed 0  min 10  mean 10  max 10  σ 0\n"
              "  charge 2 A·h, energy 20 W·h\n"
              "circuit 3\n"
              "  current A: n 2  missed 0  min 0.5  mean 0.5  max 0.5  σ 0\n"
              "  voltage V: n 2  missed 0  min 12  mean 12  max 12  σ 0\n"
              "  charge 0.5 A·h, energy 6 W·h\n");
}

TEST(Summary, ValuesBeyondTheReadoutAndCircuitsNeverSeen) {
    record::Statistics statistics;
    // An infinite current is counted as beyond the readout's range and left out of n and the
    // statistics.
    statistics.add(cycleAt(std::chrono::seconds(0), std::numeric_limits<float>::infinity(), 10.0f));
    // The mask 0b000011 also selects circuit 2, which no cycle carries, so it shows n 0 with no
    // min, mean or max. A single cycle spans 0 s, giving zero charge and energy.
    const std::string text = headless::summaryText(statistics, 0b000011, {1, 1, 80, 0, "standard output"});
    EXPECT_EQ(text,
              "1 row recorded to standard output (0.0 s from the first to the last)\n"
              "circuit 1\n"
              "  current A: n 0  missed 0  (1 beyond the readout's range, left out)\n"
              "  voltage V: n 1  missed 0  min 10  mean 10  max 10  σ 0\n"
              "  charge 0 A·h, energy 0 W·h\n"
              "circuit 2\n"
              "  current A: n 0  missed 0\n"
              "  voltage V: n 0  missed 0\n"
              "  charge 0 A·h, energy 0 W·h\n");
}

// A rotating recording: the whole of it, and the file it ended in.
TEST(Summary, RecordingOverSeveralFiles) {
    // Empty statistics with mask 0 give only the headline. With more than one file, the headline
    // names the last file and adds the byte total, and 14.24 s is printed as 14.2.
    const std::string text = headless::summaryText({}, 0, {3, 7, 2451, 14.24, "s-20261214T000010.000Z.csv"});
    EXPECT_EQ(text,
              "7 rows recorded to 3 files, the last s-20261214T000010.000Z.csv (14.2 s from the first to the last, "
              "2451 bytes in all)\n");
}

}  // namespace
