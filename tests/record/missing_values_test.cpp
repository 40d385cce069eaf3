// A value whose reply failed is missing: an empty CSV field (in the recording
// and in a span exported from history), kept out of n, min, max, mean and σ
// but counted as missed, and no end of a charge or energy trapezoid.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cycles.h"
#include "record/csv_reader.h"
#include "record/session.h"
#include "record/span_export.h"
#include "temp_folder.h"

namespace {

using recordtest::makeCycle;

// Circuit 1 at 1, 3 and 5 A and 10 V, an hour apart; which of its values
// are missing in each of the three cycles.
struct Gap {
    // True where circuit 1's current or voltage reply failed in that cycle.
    bool current;
    bool voltage;
};
// One scenario together with the figures circuit 1 should end with: counts of values taken and
// missed, the mean current, and the charge and energy over the two hours.
struct MissingCase {
    const char* name;
    std::array<Gap, 3> gaps;
    uint64_t currentN, currentMissed, voltageN, voltageMissed;
    double currentMean;
    double chargeAh, energyWh;
};

// Lets gtest print a parameter by its name alone.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingValues : public ::testing::TestWithParam<MissingCase> {};

// Circuit 1's currents in the three cycles; at 10 V this gives powers of 10, 30 and 50 W.
constexpr float kCurrents[3] = {1, 3, 5};

std::vector<record::Cycle> cyclesOf(const MissingCase& c) {
    std::vector<record::Cycle> cycles;
    for (int i = 0; i < 3; ++i) {
        // Cycles at 0, 3600 and 7200 s. Circuit 2 draws 0.5 A at 2 V in every cycle and never
        // misses.
        record::Cycle cycle = makeCycle(3600.0 * i, {{1, kCurrents[i], 10}, {2, 0.5f, 2}});
        cycle.loads[0].currentMissing = c.gaps[i].current;
        cycle.loads[0].voltageMissing = c.gaps[i].voltage;
        cycles.push_back(cycle);
    }
    return cycles;
}

// The values of a recording's circuit 1 columns, row by row.
std::vector<std::pair<std::optional<float>, std::optional<float>>> circuit1(const record::Recording& r) {
    std::vector<std::pair<std::optional<float>, std::optional<float>>> values;
    // Columns are found by name, so the test does not depend on where the time and elapsed columns
    // sit.
    const int i = r.valueIndex("I1_A");
    const int v = r.valueIndex("V1_V");
    for (const record::Recording::Row& row : r.rows) values.emplace_back(row.values[i], row.values[v]);
    return values;
}

TEST_P(MissingValues, EmptyFieldsMissedCountsAndNoTrapezoid) {
    const MissingCase& c = GetParam();
    recordtest::TempFolder dir;
    record::Session session(16);
    std::string error;
    ASSERT_TRUE(session.startRecording(dir.file("r.csv"), {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    for (const record::Cycle& cycle : cyclesOf(c)) session.add(cycle);
    session.stopRecording();

    const auto recorded = record::readRecordingFile(dir.file("r.csv"), error);
    ASSERT_TRUE(recorded) << error;
    // The span is exported from the samples held in history, not from cycles, so missing flags
    // must survive toSample.
    ASSERT_TRUE(record::exportSamples(dir.file("span.csv"), record::ExistingFile::Refuse, {"simulated"},
                                      session.history(), session.calibrations(), 0, 3, error))
        << error;
    const auto exported = record::readRecordingFile(dir.file("span.csv"), error);
    ASSERT_TRUE(exported) << error;
    // The recording and the exported span are checked the same way: a missing value is an empty
    // field and reads back as nullopt.
    for (const auto* file : {&*recorded, &*exported}) {
        const auto values = circuit1(*file);
        ASSERT_EQ(values.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(values[i].first, c.gaps[i].current ? std::nullopt : std::optional<float>(kCurrents[i])) << i;
            EXPECT_EQ(values[i].second, c.gaps[i].voltage ? std::nullopt : std::optional<float>(10.0f)) << i;
            // Circuit 2 never misses anything.
            EXPECT_EQ(file->rows[i].values[static_cast<std::size_t>(file->valueIndex("I2_A"))], 0.5f);
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const record::Sample& s = session.history().at(i);
        EXPECT_EQ(s.isCurrentMissing(1), c.gaps[i].current);
        EXPECT_EQ(s.isVoltageMissing(1), c.gaps[i].voltage);
        EXPECT_FALSE(s.isCurrentMissing(2) || s.isVoltageMissing(2));
    }

    const record::CircuitStatistics s = session.statistics().circuit(1);
    EXPECT_EQ(s.current.n, c.currentN);
    EXPECT_EQ(s.current.missed, c.currentMissed);
    EXPECT_EQ(s.voltage.n, c.voltageN);
    EXPECT_EQ(s.voltage.missed, c.voltageMissed);
    EXPECT_EQ(s.current.nonFinite + s.voltage.nonFinite, 0u);
    EXPECT_DOUBLE_EQ(s.current.mean, c.currentMean);
    // A trapezoid needs both of its ends. With nothing missing, charge is (1+3)/2 + (3+5)/2 = 6
    // Ah; a missing middle current leaves no pair, so charge is 0.
    EXPECT_DOUBLE_EQ(s.chargeAh, c.chargeAh);
    EXPECT_DOUBLE_EQ(s.energyWh, c.energyWh);
    // Acquiring time runs from the first cycle to the last, 0 to 7200 s, whatever values are
    // missing.
    EXPECT_DOUBLE_EQ(s.acquiringSeconds, 7200.0);  // missing values do not stop the clock
    // Circuit 2: 0.5 A for 2 h gives 1.0 Ah.
    EXPECT_DOUBLE_EQ(session.statistics().circuit(2).chargeAh, 1.0);
}

constexpr Gap kNone{false, false};

// CurrentFirst keeps only 3 and 5 A: mean 4, charge (3+5)/2 = 4 Ah, energy (30+50)/2 = 40 Wh.
// VoltageLast loses the 30–50 W trapezoid, leaving 20 Wh while charge stays 6 Ah.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingValues,
    ::testing::Values(
        MissingCase{"NoneMissing", {kNone, kNone, kNone}, 3, 0, 3, 0, 3.0, 6.0, 60.0},
        MissingCase{"CurrentInTheMiddle", {kNone, Gap{true, false}, kNone}, 2, 1, 3, 0, 3.0, 0.0, 0.0},
        MissingCase{"CurrentFirst", {Gap{true, false}, kNone, kNone}, 2, 1, 3, 0, 4.0, 4.0, 40.0},
        MissingCase{"VoltageLast", {kNone, kNone, Gap{false, true}}, 3, 0, 2, 1, 3.0, 6.0, 20.0},
        MissingCase{"BothInTheMiddle", {kNone, Gap{true, true}, kNone}, 2, 1, 2, 1, 3.0, 0.0, 0.0},
        MissingCase{"AllMissing", {Gap{true, true}, Gap{true, true}, Gap{true, true}}, 0, 3, 0, 3, 0.0, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
