/*
 * Tests for parseCommandLine and usageText. The parser turns an argument list into a CommandLine
 * whose action is Run, Help, Version or Error. It chooses a Backend and keeps each option's value
 * exactly as typed. The cases cover choosing the link, skipping Qt's own options and their values,
 * and the one-line error for anything unknown. They also cover the option groups for the window,
 * the headless logger, rotation, remote control, reports and open/compare, and the exact messages
 * for options that conflict. The usage text is checked for both the window program and the logger
 * program.
 */
#include <gtest/gtest.h>

#include "core/command_line.h"

using core::Backend;
using core::CommandLine;
using core::parseCommandLine;

TEST(CommandLine, ChoosesTheLink) {
    // With no arguments the link is Usb. --simulate picks Simulated, and --port picks Serial and
    // keeps the path.
    EXPECT_EQ(parseCommandLine({}).backend, Backend::Usb);
    EXPECT_EQ(parseCommandLine({"--simulate"}).backend, Backend::Simulated);
    const CommandLine serial = parseCommandLine({"--port", "/dev/ttyUSB0"});
    EXPECT_EQ(serial.backend, Backend::Serial);
    EXPECT_EQ(serial.port, "/dev/ttyUSB0");
    // The value may also be joined with '='; only the port is checked here.
    EXPECT_EQ(parseCommandLine({"--port=/dev/pts/3"}).port, "/dev/pts/3");
    EXPECT_EQ(parseCommandLine({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parseCommandLine({"-h"}).action, CommandLine::Action::Help);
    // The short form the parser takes is listed, beside the long one.
    EXPECT_NE(core::usageText("currentsense").find("\n  -h, --help          this text\n"), std::string::npos);
    // The logger program's runs need no --headless, and it has no window.
    const std::string logger = core::usageText("currentsense-logger", core::UsageOf::LoggerProgram);
    // rfind from position 0 matches only a prefix, so the logger's usage must begin with this
    // synopsis, in which --circuits and --record are required.
    EXPECT_EQ(logger.rfind("Usage: currentsense-logger --circuits LIST --record FILE", 0), 0U) << logger;
    // Each string belongs only to the window program's usage, so none may appear in the logger's.
    // The spaces around --headless make it match an option line of the list.
    for (const char* windowOnly :
         {"--headless --circuits", "  --headless  ", "--trends", "Window:", "Qt options", "the window closes"}) {
        EXPECT_EQ(logger.find(windowOnly), std::string::npos) << windowOnly;
    }
    // Options shared by both programs must still be listed for the logger, and so must the rules
    // file name.
    for (const char* both :
         {"  --duration D", "  --mqtt URL", "  --remote [HOST:]PORT", "  -h, --help", "60-evk21.rules"}) {
        EXPECT_NE(logger.find(both), std::string::npos) << both;
    }
    // --version replaces Run even after --simulate has chosen a link.
    EXPECT_EQ(parseCommandLine({"--simulate", "--version"}).action, CommandLine::Action::Version);
}

// Qt takes its own options out of the arguments when the application object
// is created; they must not be mistaken for ours, nor their values.
TEST(CommandLine, PassesOverQtsOwnOptionsAndTheirValues) {
    // Each case pairs an argument list with the link expected once Qt's options and their values
    // have been passed over.
    struct Case {
        std::vector<std::string> args;
        Backend backend;
    };
    // Qt options appear here with one dash, with two dashes, or with '=' for the value. Options
    // without a value, such as -reverse, -nograb and -widgetcount, take nothing. -qwindowtitle
    // consumes the next word even though it reads --simulate, so that case stays on Usb.
    const Case cases[] = {
        {{"-platform", "offscreen"}, Backend::Usb},
        {{"-platform", "offscreen", "--simulate"}, Backend::Simulated},
        {{"-style", "fusion", "--port", "/dev/ttyUSB1", "-reverse"}, Backend::Serial},
        {{"-style=fusion", "-stylesheet=panel.qss", "--simulate"}, Backend::Simulated},
        {{"-display", ":1", "-geometry", "715x509+0+0", "--simulate"}, Backend::Simulated},
        // The window title here is "--simulate".
        {{"--platform", "xcb", "--display", ":0", "-name", "panel", "-qwindowtitle", "--simulate"}, Backend::Usb},
        {{"-widgetcount", "-nograb", "-platformtheme", "gtk3", "-plugin", "evdevtouch"}, Backend::Usb},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parseCommandLine(c.args);
        // A Qt option must never cause an error; the streamed error text shows which case failed.
        EXPECT_EQ(parsed.action, CommandLine::Action::Run) << c.args[0] << ": " << parsed.error;
        EXPECT_EQ(parsed.backend, c.backend) << c.args[0];
    }
    // Skipping -style's value must not shift --port's, so the path that follows is still the port.
    EXPECT_EQ(parseCommandLine({"-style", "fusion", "--port", "/dev/ttyUSB1"}).port, "/dev/ttyUSB1");
}

// Refused forms include a missing or empty --port value, two link choices, a repeated flag, a
// value on a flag, -platform without its value or written with '=', three dashes, and one of our
// options with a single dash. Each must give Error with a non-empty single-line message.
TEST(CommandLine, RejectsAnythingElseWithOneLine) {
    // clang-format off
    const std::vector<std::vector<std::string>> bad = {
        {"--port"}, {"--port="}, {"--port", ""}, {"--frobnicate"}, {"extra"},
        {"--simulate", "--port", "/dev/ttyUSB0"}, {"--simulate", "--simulate"}, {"--simulate=yes"},
        {"-platform"}, {"-platform=offscreen"}, {"-reverse=1"}, {"---platform", "xcb"}, {"-simulate"}};
    // clang-format on
    for (const auto& args : bad) {
        const CommandLine c = parseCommandLine(args);
        // args[0] names the failing case in the output.
        EXPECT_EQ(c.action, CommandLine::Action::Error) << args[0];
        EXPECT_FALSE(c.error.empty());
        EXPECT_EQ(c.error.find('\n'), std::string::npos);
    }
}

// Without --headless the window still accepts --record, --calibration and --trends, each given
// with '=' or as a separate word.
TEST(CommandLine, CarriesTheRecordingOptionsOfTheWindow) {
    const CommandLine c =
        parseCommandLine({"-platform", "offscreen", "--record=run.csv", "--calibration", "cal.json", "--trends"});
    // ASSERT ends the test here, so the fields of a failed parse are never compared.
    ASSERT_EQ(c.action, CommandLine::Action::Run) << c.error;
    EXPECT_FALSE(c.headless);
    EXPECT_EQ(c.recordPath, "run.csv");
    EXPECT_EQ(c.calibrationPath, "cal.json");
    EXPECT_TRUE(c.trends);
}

// The logger's values stay as typed: reading them is the logger's business.
TEST(CommandLine, CarriesTheLoggerOptionsAsTyped) {
    // "-" after --record is taken as the value, not as an option. Duration and gain stay strings
    // because the logger reads them itself.
    const CommandLine c =
        parseCommandLine({"--headless", "--circuits", "1,4,6", "--record", "-", "--duration=2h", "--gain", "12.5",
                          "--overwrite", "--calibration", "cal.json", "--simulate"});
    ASSERT_EQ(c.action, CommandLine::Action::Run) << c.error;
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.circuits, "1,4,6");
    EXPECT_EQ(c.recordPath, "-");
    EXPECT_EQ(c.duration, "2h");
    EXPECT_EQ(c.gain, "12.5");
    EXPECT_TRUE(c.overwrite);
    EXPECT_EQ(c.calibrationPath, "cal.json");
    EXPECT_EQ(c.backend, Backend::Simulated);
    // --trends is false unless it is given.
    EXPECT_FALSE(c.trends);
}

// The window's recordings rotate and keep free space as the logger's do; the
// values are read where they are used, as the logger's are.
TEST(CommandLine, RotationAndTheDiskGuardGoWithTheWindowToo) {
    // Separate and '=' forms are mixed. Both options are accepted without --headless.
    const CommandLine window = parseCommandLine({"--simulate", "--rotate", "1h", "--min-free=200MB"});
    ASSERT_EQ(window.action, CommandLine::Action::Run) << window.error;
    EXPECT_FALSE(window.headless);
    EXPECT_EQ(window.rotate, "1h");
    EXPECT_EQ(window.minFree, "200MB");
    // A repeated option is refused by name, and the exact message is compared.
    EXPECT_EQ(parseCommandLine({"--rotate", "1h", "--rotate", "1d"}).error, "give --rotate once");
    // A missing value names the expected form of the value in the error.
    EXPECT_EQ(parseCommandLine({"--min-free"}).error, "--min-free needs a size such as 200MB");
}

// With remote control the logger may start with nothing chosen: a client
// chooses the circuits and the recording.
TEST(CommandLine, CarriesTheRemoteControlOptions) {
    const CommandLine window =
        parseCommandLine({"--simulate", "--remote", "0.0.0.0:5025", "--remote-dir=/srv/runs", "--remote-idle", "90s"});
    ASSERT_EQ(window.action, CommandLine::Action::Run) << window.error;
    EXPECT_EQ(window.remote, "0.0.0.0:5025");
    EXPECT_EQ(window.remoteDir, "/srv/runs");
    EXPECT_EQ(window.remoteIdle, "90s");
    // With --remote, --headless needs neither --circuits nor --record, unlike the refused headless
    // cases in RefusesOptionsThatDoNotFitTogether.
    const CommandLine logger = parseCommandLine({"--headless", "--simulate", "--remote", "5025"});
    ASSERT_EQ(logger.action, CommandLine::Action::Run) << logger.error;
    EXPECT_TRUE(logger.headless);
    EXPECT_EQ(logger.remote, "5025");
}

TEST(CommandLine, CarriesTheReportsFilesAndRange) {
    // Every bare word after --report is a report file, even after --to or --json appear in
    // between. Here c.csv, which follows --to=90, is still collected.
    const CommandLine c = parseCommandLine(
        {"--report", "a.csv", "b.csv", "--to=90", "c.csv", "--json", "--from", "2026-12-13T11:40:01.423Z"});
    ASSERT_EQ(c.action, CommandLine::Action::Run) << c.error;
    // The files keep the order in which they were typed.
    EXPECT_EQ(c.reportFiles, (std::vector<std::string>{"a.csv", "b.csv", "c.csv"}));
    EXPECT_EQ(c.from, "2026-12-13T11:40:01.423Z");
    EXPECT_EQ(c.to, "90");
    EXPECT_TRUE(c.json);
}

// Each file goes to the last of --open and --compare before it, in either order.
TEST(CommandLine, CarriesTheRecordingAndItsReference) {
    // Each bare word goes to whichever of --open and --compare came last before it, so both orders
    // split the files the same way.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--open", "a.csv", "b.csv", "--compare", "c.csv", "d.csv"},
          std::vector<std::string>{"--compare", "c.csv", "d.csv", "--open", "a.csv", "b.csv"}}) {
        const CommandLine c = parseCommandLine(args);
        ASSERT_EQ(c.action, CommandLine::Action::Run) << c.error;
        EXPECT_EQ(c.openFiles, (std::vector<std::string>{"a.csv", "b.csv"}));
        EXPECT_EQ(c.compareFiles, (std::vector<std::string>{"c.csv", "d.csv"}));
    }
}

// Each case pairs an argument list with the exact error expected.
TEST(CommandLine, RefusesOptionsThatDoNotFitTogether) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The order of checks shows in the expected errors. "--headless --overwrite --overwrite"
    // reports the repeat, not the missing --circuits, and "--headless --circuits" reports the
    // missing value rather than the missing --record. Of --circuits and --record, the one missing
    // is the one named.
    const Case cases[] = {
        {{"--circuits", "1"}, "--circuits belongs to the headless logger: add --headless"},
        {{"--record", "a.csv", "--duration", "90"}, "--duration belongs to the headless logger: add --headless"},
        {{"--gain", "10"}, "--gain belongs to the headless logger: add --headless"},
        {{"--record", "a.csv", "--overwrite"}, "--overwrite belongs to the headless logger: add --headless"},
        {{"--headless", "--record", "a.csv"}, "a logging run needs --circuits LIST, e.g. --circuits 1,4,6"},
        {{"--headless", "--circuits", "1"}, "a logging run needs --record FILE (- for standard output)"},
        {{"--headless", "--circuits", "1", "--record", "-", "--trends"},
         "--trends opens a window, which a logging run has not"},
        {{"--record", "a.csv", "--record", "b.csv"}, "give --record once"},
        {{"--calibration", "a.json", "--calibration=b.json"}, "give --calibration once"},
        {{"--trends", "--trends"}, "give --trends once"},
        {{"--headless", "--headless"}, "give --headless once"},
        {{"--headless", "--circuits", "1", "--circuits", "2"}, "give --circuits once"},
        {{"--headless", "--overwrite", "--overwrite"}, "give --overwrite once"},
        {{"--record"}, "--record needs a file name (- for standard output)"},
        {{"--record", ""}, "--record needs a file name (- for standard output)"},
        {{"--calibration="}, "--calibration needs a file name"},
        {{"--headless", "--circuits"}, "--circuits needs a list of circuits such as 1,4,6"},
        {{"--headless", "--duration"}, "--duration needs a duration such as 90, 90s, 15m or 2h"},
        {{"--headless", "--gain"}, "--gain needs one of the gains 10, 12.5, 20, 25, 40, 50"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--trends=yes"}, "--trends takes no value"},
        {{"--remote-dir", "/srv"}, "--remote-dir goes with --remote [HOST:]PORT"},
        {{"--remote-idle", "1m"}, "--remote-idle goes with --remote [HOST:]PORT"},
        {{"--remote", "5025", "--remote", "5026"}, "give --remote once"},
        {{"--remote"}, "--remote needs [HOST:]PORT, e.g. 5025"},
        {{"--from", "5"}, "--from belongs to --report FILE..."},
        {{"--json"}, "--json belongs to --report FILE..."},
        {{"--report", "a.csv", "--simulate"}, "--report FILE... goes alone, with --from, --to and --json only"},
        {{"--report", "a.csv", "--report", "b.csv"}, "give --report once"},
        {{"--report"}, "--report needs a recording (one or more files)"},
        {{"--compare", "b.csv"}, "--compare belongs to --open FILE..."},
        {{"--open", "a.csv", "--compare", "b.csv", "--compare", "c.csv"}, "give --compare once"},
        {{"a.csv"}, "unknown argument 'a.csv' (try --help)"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parseCommandLine(c.args);
        EXPECT_EQ(parsed.action, CommandLine::Action::Error) << c.args[0];
        // Messages are compared in full, so changing any wording means updating these cases.
        EXPECT_EQ(parsed.error, c.error);
    }
}
