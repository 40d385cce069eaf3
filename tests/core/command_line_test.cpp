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

TEST(CommandLine, RejectsAnythingElseWithOneLine) {
    const std::vector<std::vector<std::string>> bad = {
        {"--port"}, {"--port="}, {"--port", ""}, {"--frobnicate"}, {"extra"},
        {"--simulate", "--port", "/dev/ttyUSB0"}, {"--simulate", "--simulate"}};
    for (const auto& args : bad) {
        const CommandLine c = parseCommandLine(args);
        EXPECT_EQ(c.action, CommandLine::Action::Error) << args[0];
        EXPECT_FALSE(c.error.empty());
        EXPECT_EQ(c.error.find('\n'), std::string::npos);
    }
}
