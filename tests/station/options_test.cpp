// The logger's settings from a whole command line: what it reads, and every
// value it refuses.
#include "station/options.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// Reads settings in two stages: the generic command-line parser first, then the logger's own
// options. A line the parser won't run is reported with the parser's error behind a prefix, so a
// failure shows which stage refused it.
std::optional<station::Options> settingsOf(const std::vector<std::string>& args, std::string& error) {
    const core::CommandLine options = core::parseCommandLine(args);
    if (options.action != core::CommandLine::Action::Run) {
        error = "command line refused: " + options.error;
        return std::nullopt;
    }
    return station::readOptions(options, error);
}

// Three command lines cover the three links: with neither --port nor --simulate the link text is
// "usb", --port gives "serial" plus the port, and --simulate gives "simulated". Options left out
// stay unset or false, as duration, gain and overwrite show in the first line.
TEST(Settings, ReadFromTheCommandLine) {
    std::string error;
    const auto usb = settingsOf({"--headless", "--circuits", "1,4,6", "--record", "log.csv"}, error);
    ASSERT_TRUE(usb) << error;
    EXPECT_EQ(usb->circuits, 0b101001);
    EXPECT_EQ(usb->recordPath, "log.csv");
    EXPECT_FALSE(usb->overwrite);
    EXPECT_FALSE(usb->duration);
    EXPECT_FALSE(usb->gain);
    EXPECT_EQ(usb->linkText, "usb");

    const auto serial = settingsOf({"--headless", "--port", "/dev/ttyUSB0", "--circuits", "3", "--gain", "12.5",
                                    "--duration", "15m", "--record", "-", "--overwrite"},
                                   error);
    ASSERT_TRUE(serial) << error;
    EXPECT_EQ(serial->circuits, 0b000100);
    EXPECT_EQ(serial->gain, 12.5f);
    EXPECT_EQ(serial->duration, seconds(900));
    EXPECT_EQ(serial->recordPath, "-");
    EXPECT_TRUE(serial->overwrite);
    EXPECT_EQ(serial->linkText, "serial /dev/ttyUSB0");

    // A gain without circuit 3 does no harm: it goes to the header as Gain.
    const auto simulated =
        settingsOf({"--simulate", "--headless", "--circuits", "2", "--gain", "40", "--record", "a.csv"}, error);
    ASSERT_TRUE(simulated) << error;
    EXPECT_EQ(simulated->gain, 40.0f);
    EXPECT_EQ(simulated->linkText, "simulated");
}

// Each case's arguments follow a fixed "--headless --record a.csv" prefix. Each message starts
// with the option at fault and quotes its value as the value parsers do. Circuit 3 without --gain
// is refused without an option prefix, since no value was given to quote.
TEST(Settings, RefusedValuesNameTheirOption) {
    struct Case {
        std::vector<std::string> args;  // after --headless --record a.csv
        std::string error;
    };
    const Case cases[] = {
        {{"--circuits", "1,7"}, "--circuits \"1,7\": \"7\" is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {{"--circuits", "2,2"}, "--circuits \"2,2\": circuit 2 is named twice"},
        {{"--circuits", "1", "--duration", "ten"}, "--duration \"ten\" is not a duration such as 90, 90s, 15m or 2h"},
        {{"--circuits", "1", "--duration", "0s"}, "--duration \"0s\" is no time at all: give a duration above zero"},
        {{"--circuits", "1", "--gain", "11"}, "--gain \"11\" is not one of the gains 10, 12.5, 20, 25, 40, 50"},
        {{"--circuits", "1,3"},
         "circuit 3 needs --gain G, the gain its jumpers are set to (10, 12.5, 20, 25, 40 or 50)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--record", "a.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        // c.args[1] only labels a failure; in the later cases it is the circuits value, not the
        // refused one.
        EXPECT_FALSE(settingsOf(args, error)) << c.args[1];
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
