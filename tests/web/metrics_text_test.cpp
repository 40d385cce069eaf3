// The metrics text: what a reading that is no number becomes, and the text
// a scraper needs around the numbers.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "measure/limits.h"
#include "web/metrics_text.h"

namespace {

// The leading newline lets the first line match, and the trailing one makes the match whole. In "a
// 1\nb 2\n", "a 1" matches but "a" does not.
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The board name holds a quote, a backslash and a newline, which the labels must escape as the
// test expects. Circuit 1 reads OVER, circuit 2 lacks its voltage and circuit 3 is plain.
web::BoardSnapshot snapshotWithOddValues() {
    web::BoardSnapshot s;
    s.board = "rack \"7\"\\a\nb";
    s.link = "usb";
    s.version = "1.2.3";
    s.state = "paused";
    record::Cycle cycle;
    cycle.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797235524780));
    cycle.chosen = 0b000111;  // circuits 1, 2, 3
    cycle.loads[0] = {std::numeric_limits<float>::infinity(), 3.5f, measure::kRed, measure::kGreen};
    cycle.loads[1] = {0.25f, 12.0f, measure::kGreen, measure::kGreen};
    cycle.loads[1].voltageMissing = true;
    cycle.loads[2] = {0.1f, 5.0f, measure::kGreen, measure::kGreen};
    s.cycle = cycle;
    record::CircuitStatistics figures;
    figures.chargeAh = 0.5;
    figures.current.missed = 2;
    figures.voltage.missed = 3;
    // Statistics index 1 is circuit 2, so only c2 carries run figures. Its missed count is 2 for
    // current and 3 for voltage.
    s.statistics[1] = figures;
    s.alarms = {{"high", 2, true}, {"low", 3, false}};
    return s;
}

TEST(MetricsText, LeavesOutWhatIsNoNumberAndKeepsTheRest) {
    const std::string text = web::metricsText(snapshotWithOddValues());
    const std::string board = R"(board="rack \"7\"\\a\nb")";
    const std::string c1 = board + R"(,circuit="1",device="QZA4470KVT4")";
    // Circuit 2's device value is not checked, so this prefix stops at its opening quote.
    const std::string c2 = board + R"(,circuit="2",device=")";
    const std::string c3 = board + R"(,circuit="3",device="QZB558WNP6")";
    // OVER: no current and no power for circuit 1, its voltage stays.
    EXPECT_EQ(text.find("currentsense_current_amperes{" + c1), std::string::npos) << text;
    EXPECT_EQ(text.find("currentsense_power_watts{" + c1), std::string::npos) << text;
    EXPECT_TRUE(hasLine(text, "currentsense_voltage_volts{" + c1 + "} 3.5 1797235524780")) << text;
    // Missing voltage: no voltage and no power for circuit 2, its current stays.
    EXPECT_NE(text.find("currentsense_current_amperes{" + c2), std::string::npos) << text;
    EXPECT_EQ(text.find("currentsense_voltage_volts{" + c2), std::string::npos) << text;
    EXPECT_EQ(text.find("currentsense_power_watts{" + c2), std::string::npos) << text;
    // A Single in its shortest text; the power of the two Singles in double.
    EXPECT_TRUE(hasLine(text, "currentsense_current_amperes{" + c3 + "} 0.1 1797235524780")) << text;
    // 0.1f widens to 0.100000001490116..., and times 5.0 this gives 0.5000000074505806 in double.
    EXPECT_TRUE(hasLine(text, "currentsense_power_watts{" + c3 + "} 0.5000000074505806 1797235524780")) << text;
    // Run figures only where the run has them; missed is the larger count.
    EXPECT_NE(text.find("currentsense_charge_ampere_hours_total{" + c2), std::string::npos);
    EXPECT_NE(text.find(R"(currentsense_missed_total{)" + c2), std::string::npos);
    // The larger missed count, 3, ends a sample line.
    EXPECT_NE(text.find("\"} 3\n"), std::string::npos);
    EXPECT_EQ(text.find("currentsense_charge_ampere_hours_total{" + c1), std::string::npos);
    // Every state gets a line: 1 for the current state and 0 for the others.
    EXPECT_TRUE(hasLine(text, "currentsense_state{" + board + R"(,state="paused"} 1)"));
    EXPECT_TRUE(hasLine(text, "currentsense_state{" + board + R"(,state="acquiring"} 0)"));
    EXPECT_TRUE(hasLine(text, "currentsense_alarm_active{" + board + R"(,rule="high",circuit="2"} 1)"));
    EXPECT_TRUE(hasLine(text, "currentsense_alarm_active{" + board + R"(,rule="low",circuit="3"} 0)"));
    for (const char* family : {"currentsense_current_amperes gauge", "currentsense_missed_total counter",
                               "currentsense_info gauge", "currentsense_alarm_active gauge"}) {
        EXPECT_NE(text.find(std::string("# TYPE ") + family + "\n"), std::string::npos) << family;
    }
}

// A snapshot with no cycle gives no reading lines, yet the cycle counter reads 0 and the state
// line is still there.
TEST(MetricsText, BeforeTheFirstCycleHasNoReadingsButEveryFamily) {
    web::BoardSnapshot s;
    s.board = "sim";
    s.state = "choosing";
    const std::string text = web::metricsText(s);
    EXPECT_EQ(text.find("currentsense_current_amperes{"), std::string::npos);
    EXPECT_TRUE(hasLine(text, R"(currentsense_cycles_total{board="sim"} 0)"));
    EXPECT_TRUE(hasLine(text, R"(currentsense_state{board="sim",state="choosing"} 1)"));
}

}  // namespace
