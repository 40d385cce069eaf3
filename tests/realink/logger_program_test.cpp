// The logger program beside the window program: it loads none of the
// window's libraries, runs on its own, and is what `currentsense --headless`
// becomes; without it the window program logs by itself.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "loopback_socket.h"
#include "program_run.h"
#include "remote/real_clients.h"

namespace {

// What a process of the window program maps and the logger never may.
const char* const kWindowLibraries[] = {"libQt6Gui", "libQt6Widgets", "libQt6PrintSupport", "qcustomplot", "libEGL",
                                        "libGLX",    "libxcb"};

std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

std::vector<std::string> windowLibrariesIn(const std::string& text) {
    std::vector<std::string> found;
    for (const char* library : kWindowLibraries) {
        if (text.find(library) != std::string::npos) found.emplace_back(library);
    }
    return found;
}

std::string linkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A recording holds its column line and at least one row.
bool waitForARow(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(readFile(path));
        int unhashed = 0;
        for (std::string line; std::getline(lines, line);) unhashed += !line.empty() && line[0] != '#';
        if (unhashed >= 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The first line 127.0.0.1:`port` answers to `query`, or "" when none
// comes within two seconds.
std::string askLoopback(int port, const std::string& query) {
    const int fd = connectLoopback(port, 2);
    if (fd < 0) return {};
    std::string reply;
    if (::send(fd, query.data(), query.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(query.size())) {
        char c;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n') reply += c;
    }
    ::close(fd);
    return reply;
}

}  // namespace

TEST(LoggerProgram, LoadsNoLibraryOfTheWindow) {
    const std::string loaded = commandOutput("ldd '" CS_LOGGER "'");
    ASSERT_NE(loaded.find("libQt6Core"), std::string::npos) << loaded;
    EXPECT_EQ(windowLibrariesIn(loaded), std::vector<std::string>{}) << loaded;
    // The window program's list, read the same way, names them.
    EXPECT_FALSE(windowLibrariesIn(commandOutput("ldd '" CS_PROGRAM "'")).empty());
}

TEST(LoggerProgram, RunsOnItsOwnWithHeadlessImplied) {
    ProgramRun run;
    run.setProgram(CS_LOGGER);
    run.start({"--simulate", "--circuits", "1", "--duration", "3", "--record", "-"});
    ASSERT_EQ(run.wait(), 0) << run.err();
    EXPECT_NE(run.out().find("\ntime_utc,elapsed_s,I1_A,V1_V\n"), std::string::npos) << run.out();
    EXPECT_NE(run.err().find(" recorded to standard output"), std::string::npos) << run.err();
}

// `currentsense --headless` becomes the logger program in its own process
// (the same id, so signals and service managers see one program); a window
// program with no logger program beside it logs by itself.
TEST(LoggerProgram, TheWindowProgramHandsHeadlessOverOrLogsItself) {
    const std::string logger = std::filesystem::canonical(CS_LOGGER).string();
    ProgramRun alone;
    const std::string lonely = alone.file("currentsense");
    std::error_code linked;
    std::filesystem::create_hard_link(CS_PROGRAM, lonely, linked);
    if (linked) std::filesystem::copy_file(CS_PROGRAM, lonely);
    const std::string lonelyReal = std::filesystem::canonical(lonely).string();

    struct Case {
        const char* what;
        std::string program;
        std::string runs;  // what the process's executable is once it records
        bool windowLibraries;
    };
    const Case cases[] = {
        {"beside the logger program", CS_PROGRAM, logger, false},
        {"alone", lonely, lonelyReal, true},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        run.setProgram(c.program);
        run.start({"--headless", "--simulate", "--circuits", "1", "--record", run.file("rec.csv")});
        ASSERT_TRUE(waitForARow(run.file("rec.csv"))) << c.what << ": " << run.err();
        const std::string proc = "/proc/" + std::to_string(run.pid());
        EXPECT_EQ(linkTarget(proc + "/exe"), c.runs) << c.what;
        EXPECT_EQ(!windowLibrariesIn(readFile(proc + "/maps")).empty(), c.windowLibraries) << c.what;
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 0) << c.what << ": " << run.err();
        EXPECT_NE(run.err().find(" recorded to " + run.file("rec.csv")), std::string::npos) << c.what << run.err();
    }
}

// libmosquitto, and the TLS library it brings, are mapped only by a run that
// publishes over MQTT; that run still delivers (tests/publish).
TEST(LoggerProgram, MapsTheMqttLibraryOnlyWhenAskedToPublish) {
    EXPECT_EQ(commandOutput("ldd '" CS_LOGGER "'").find("libmosquitto"), std::string::npos);
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        bool mapped;
    };
    // Port 9 (discard) has no broker: the run goes on and keeps its cycles.
    const Case cases[] = {
        {"recording only", {}, false},
        {"publishing over MQTT", {"--mqtt", "mqtt://127.0.0.1:9"}, true},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        run.setProgram(CS_LOGGER);
        std::vector<std::string> args{"--simulate", "--circuits", "1", "--record", run.file("rec.csv")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        run.start(args);
        ASSERT_TRUE(waitForARow(run.file("rec.csv"))) << c.what << ": " << run.err();
        const std::string maps = readFile("/proc/" + std::to_string(run.pid()) + "/maps");
        EXPECT_EQ(maps.find("libmosquitto") != std::string::npos, c.mapped) << c.what;
        EXPECT_EQ(maps.find("libcrypto") != std::string::npos, c.mapped) << c.what;
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 0) << c.what << ": " << run.err();
    }
}

// Qt Network, and what it brings, is mapped only by a run that asks for a
// part that needs it (--remote here; --http and --influx load the same module,
// and their program tests in tests/web and tests/publish use what it serves).
TEST(LoggerProgram, MapsQtNetworkOnlyWhenAskedForRemoteControl) {
    const std::string linked = commandOutput("ldd '" CS_LOGGER "'");
    EXPECT_EQ(linked.find("libQt6Network"), std::string::npos) << linked;
    const int port = freePort();
    ASSERT_GT(port, 0);
    for (const bool remote : {false, true}) {
        ProgramRun run;
        run.setProgram(CS_LOGGER);
        std::vector<std::string> args{"--simulate", "--circuits", "1", "--record", run.file("rec.csv")};
        if (remote) args.insert(args.end(), {"--remote", "127.0.0.1:" + std::to_string(port)});
        run.start(args);
        ASSERT_TRUE(waitForARow(run.file("rec.csv"))) << remote << ": " << run.err();
        const std::string maps = readFile("/proc/" + std::to_string(run.pid()) + "/maps");
        EXPECT_EQ(maps.find("libQt6Network") != std::string::npos, remote) << maps;
        EXPECT_EQ(maps.find("libcurrentsense-net") != std::string::npos, remote) << maps;
        if (remote) {
            const std::string identity = askLoopback(port, "*IDN?\n");
            EXPECT_EQ(identity.rfind("currentsense,", 0), 0u) << identity;
        }
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 0) << remote << ": " << run.err();
    }
}

// A complaint starts with the name the user typed: the logger program's own,
// or currentsense's for `currentsense --headless`, which becomes the logger.
// Usage errors come from the command line's checks and from the logger's own
// reading of the values; the disk guard's line goes the same way.
TEST(LoggerProgram, ItsLinesOnStandardErrorBeginWithTheNameItWasStartedBy) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {CS_LOGGER, {"--frobnicate"}, "currentsense-logger: unknown argument '--frobnicate' (try --help)\n"},
        {CS_LOGGER, {"--simulate", "--circuits", "9", "--record", "-"}, "currentsense-logger: "},
        {CS_PROGRAM, {"--headless", "--simulate", "--circuits", "9", "--record", "-"}, "currentsense: "},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        run.setProgram(c.program);
        run.start(c.args);
        EXPECT_EQ(run.wait(), 2) << c.program;
        const std::string err = run.err();
        EXPECT_EQ(err.substr(0, c.line.size()), c.line) << c.program;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
