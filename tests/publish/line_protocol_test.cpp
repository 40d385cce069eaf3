// The line protocol of a cycle: tags escaped, missing values left out, a
// circuit with nothing measured left out, the cycle's own time to the
// millisecond its recording row carries.

#include "publish/line_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "measure/limits.h"
#include "record/csv_text.h"
#include "record/cycle.h"

namespace {

// 2026-12-13T11:40:01.423456789Z
constexpr int64_t kNs = 1797162001423456789;

record::Cycle cycleAt(int64_t ns) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns)));
    return c;
}

void choose(record::Cycle& c, int circuit, float current, float voltage, uint32_t currentColour = measure::kGreen,
            uint32_t voltageColour = measure::kGreen) {
    c.chosen = static_cast<uint8_t>(c.chosen | (1U << (circuit - 1)));
    record::Load& l = c.loads[static_cast<std::size_t>(circuit - 1)];
    l.current = current;
    l.voltage = voltage;
    l.currentColour = currentColour;
    l.voltageColour = voltageColour;
}

const publish::Tags kLineTags{"rack-7", "FT4ABCD"};

TEST(LineProtocol, EscapesTagValues) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain-host.lab", "plain-host.lab"},
        {"a b", "a\\ b"},
        {"a,b=c", "a\\,b\\=c"},
        {"back\\slash", "back\\\\slash"},
        {"line\nbreak\ttab", "line_break_tab"},
        {"", "unknown"},
        {"ttyUSB0", "ttyUSB0"},
    };
    for (const Case& c : cases) EXPECT_EQ(publish::escapeTag(c.in), c.out) << c.in;
}

TEST(LineProtocol, OneLinePerChosenCircuitWithTheCycleTime) {
    record::Cycle c = cycleAt(kNs);
    choose(c, 1, 0.25f, 3.3f, measure::kGreen, measure::kRed);
    choose(c, 4, -0.0125f, 12.0f, measure::kYellow, measure::kGreen);
    const std::string d1 = measure::kCircuits[0].device;
    const std::string d4 = measure::kCircuits[3].device;
    EXPECT_EQ(publish::cycleLines(c, kLineTags),
              "currentsense,host=rack-7,board=FT4ABCD,circuit=1,device=" + d1 +
                  " current_a=0.25,voltage_v=3.3,current_band=\"green\",voltage_band=\"red\" 1797162001423000000\n"
                  "currentsense,host=rack-7,board=FT4ABCD,circuit=4,device=" +
                  d4 +
                  " current_a=-0.0125,voltage_v=12,current_band=\"yellow\",voltage_band=\"green\" "
                  "1797162001423000000\n");
}

// The recording rounds a cycle's time to the millisecond; a point stored
// with any other time would not join its row.
TEST(LineProtocol, TheTimeIsTheMillisecondOfTheRecordingRow) {
    struct Case {
        int64_t ns;
        const char* time;  // as the line ends
    } cases[] = {
        {1797162001423456789, " 1797162001423000000\n"},
        {1797162001423500000, " 1797162001424000000\n"},
        {1797162001999999999, " 1797162002000000000\n"},
        {1797162001000000000, " 1797162001000000000\n"},
    };
    for (const Case& k : cases) {
        record::Cycle c = cycleAt(k.ns);
        choose(c, 5, 1, 2);
        const std::string line = publish::cycleLines(c, kLineTags);
        const std::string recorded = record::utcText(record::utcMilliseconds(c.utc));
        ASSERT_GT(line.size(), std::strlen(k.time));
        EXPECT_EQ(line.substr(line.size() - std::strlen(k.time)), k.time) << recorded;
    }
}

TEST(LineProtocol, MissingAndUnwritableValuesAreLeftOut) {
    const std::string head =
        "currentsense,host=my\\ host,board=sim,circuit=2,device=" + std::string(measure::kCircuits[1].device);
    struct Case {
        const char* what;
        bool currentMissing;
        bool voltageMissing;
        float current;
        std::string line;  // empty: no line at all
    } cases[] = {
        {"current missing", true, false, 1.5f, head + " voltage_v=5,voltage_band=\"green\" 1000000\n"},
        {"voltage missing", false, true, 1.5f, head + " current_a=1.5,current_band=\"green\" 1000000\n"},
        {"both missing", true, true, 1.5f, ""},
        {"current OVER", false, false, std::numeric_limits<float>::infinity(),
         head + " voltage_v=5,current_band=\"red\",voltage_band=\"green\" 1000000\n"},
        {"current NaN", false, false, std::nanf(""),
         head + " voltage_v=5,current_band=\"red\",voltage_band=\"green\" 1000000\n"},
    };
    for (const Case& k : cases) {
        record::Cycle c = cycleAt(1000000);
        choose(c, 2, k.current, 5.0f, std::isfinite(k.current) ? measure::kGreen : measure::kRed);
        c.loads[1].currentMissing = k.currentMissing;
        c.loads[1].voltageMissing = k.voltageMissing;
        EXPECT_EQ(publish::cycleLines(c, {"my host", "sim"}), k.line) << k.what;
    }
}

TEST(LineProtocol, ACycleWithNothingMeasuredGivesNoLines) {
    record::Cycle c = cycleAt(kNs);
    choose(c, 3, 1, 1);
    c.loads[2].currentMissing = c.loads[2].voltageMissing = true;
    std::string out = "kept";
    EXPECT_EQ(publish::appendLines(out, publish::Reading::of(c), kLineTags), 0);
    EXPECT_EQ(out, "kept");
}

}  // namespace
