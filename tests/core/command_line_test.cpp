#include <gtest/gtest.h>

#include "core/command_line.h"

using core::Backend;
using core::CommandLine;
using core::parseCommandLine;

TEST(CommandLine, ChoosesTheLink) {
    EXPECT_EQ(parseCommandLine({}).backend, Backend::Usb);
    EXPECT_EQ(parseCommandLine({"--simulate"}).backend, Backend::Simulated);
    const CommandLine serial = parseCommandLine({"--port", "/dev/ttyUSB0"});
    EXPECT_EQ(serial.backend, Backend::Serial);
    EXPECT_EQ(serial.port, "/dev/ttyUSB0");
    EXPECT_EQ(parseCommandLine({"--port=/dev/pts/3"}).port, "/dev/pts/3");
    EXPECT_EQ(parseCommandLine({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parseCommandLine({"--simulate", "--version"}).action, CommandLine::Action::Version);
}

// Qt takes its own options out of the arguments when the application object
// is created; they must not be mistaken for ours, nor their values.
TEST(CommandLine, PassesOverQtsOwnOptionsAndTheirValues) {
    struct Case {
        std::vector<std::string> args;
        Backend backend;
    };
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
        EXPECT_EQ(parsed.action, CommandLine::Action::Run) << c.args[0] << ": " << parsed.error;
        EXPECT_EQ(parsed.backend, c.backend) << c.args[0];
    }
    EXPECT_EQ(parseCommandLine({"-style", "fusion", "--port", "/dev/ttyUSB1"}).port, "/dev/ttyUSB1");
}

TEST(CommandLine, RejectsAnythingElseWithOneLine) {
    const std::vector<std::vector<std::string>> bad = {
        {"--port"}, {"--port="}, {"--port", ""}, {"--frobnicate"}, {"extra"},
        {"--simulate", "--port", "/dev/ttyUSB0"}, {"--simulate", "--simulate"}, {"--simulate=yes"},
        {"-platform"}, {"-platform=offscreen"}, {"-reverse=1"}, {"---platform", "xcb"}, {"-simulate"}};
    for (const auto& args : bad) {
        const CommandLine c = parseCommandLine(args);
        EXPECT_EQ(c.action, CommandLine::Action::Error) << args[0];
        EXPECT_FALSE(c.error.empty());
        EXPECT_EQ(c.error.find('\n'), std::string::npos);
    }
}
