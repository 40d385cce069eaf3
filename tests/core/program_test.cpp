// The program itself, started as a user would, without a display.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with `args` and no display of any kind, so that only a
// -platform option can give Qt one.
Outcome runProgram(const std::string& args) {
    // ctest runs the tests of this file side by side, each in its own process.
    const std::string stem = ::testing::TempDir() + "/program_" + std::to_string(getpid());
    const std::string out = stem + "_out.txt", err = stem + "_err.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 '" CURRENTSENSE_PROGRAM
                                "' " +
                                args + " >'" + out + "' 2>'" + err + "'";
    Outcome o;
    const int raw = std::system(command.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = readAll(out);
    o.err = readAll(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return o;
}

}  // namespace

TEST(Program, HelpAndVersionNeedNoDisplay) {
    const Outcome help = runProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
    const Outcome version = runProgram("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("currentsense ", 0), 0u) << version.out;
}

TEST(Program, AnUnknownOptionPrintsOneLineAndExitsWithTwo) {
    const Outcome o = runProgram("-platform offscreen --frobnicate");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "currentsense: unknown argument '--frobnicate' (try --help)\n");
}

// Without a board the window closes itself after about 300 ms, so the run
// ends on its own, once Qt has taken its options: with the link's reason
// line and status 1, not with a complaint about the options.
TEST(Program, ARecordingThatDoesNotReadIsOneLineAndStatusTwo) {
    const std::string path = ::testing::TempDir() + "/open_" + std::to_string(getpid()) + ".csv";
    std::ofstream(path) << "time_utc,elapsed_s,I1_A,V1_V\n2026-12-13T11:40:01.423Z,0.000,1,2\n";
    const Outcome o = runProgram("-platform offscreen --open '" + path + "'");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("currentsense: " + path +
                         ":1: not a recording of this program: it does not begin with '# currentsense VERSION'\n"),
              std::string::npos)
        << o.err;
    std::remove(path.c_str());
}

// A reference that does not read ends the program as a recording that does
// not read does, before any window shows.
TEST(Program, AReferenceThatDoesNotReadIsOneLineAndStatusTwo) {
    const std::string stem = ::testing::TempDir() + "/compare_" + std::to_string(getpid());
    const std::string good = stem + "_a.csv", bad = stem + "_b.csv";
    const std::string header =
        "# currentsense 0.1.0\n# link: simulated\n# started: 2026-12-13T11:40:01.423Z\n"
        "time_utc,elapsed_s,I1_A,V1_V\n";
    std::ofstream(good) << header << "2026-12-13T11:40:01.423Z,0.000,1,2\n";
    std::ofstream(bad) << header << "2026-12-13T11:40:01.423Z,0.000,1,2\n2026-12-13T11:40:02.423Z,1.000,x,2\n";
    const Outcome o = runProgram("-platform offscreen --open '" + good + "' --compare '" + bad + "'");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("currentsense: " + bad + ":6: column 32: field 3 is not a number\n"), std::string::npos)
        << o.err;
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST(Program, QtsOwnOptionsReachQt) {
    const Outcome o = runProgram("-platform offscreen -style fusion --port /nonexistent/ttyUSB0 -reverse");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.find("unknown argument"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("currentsense: /nonexistent/ttyUSB0: cannot open"), std::string::npos) << o.err;
}

// The window reads --rotate as the logger does, and refuses a bad one before
// it shows.
TEST(Program, TheWindowRefusesABadRotationWithOneLine) {
    const Outcome o = runProgram("-platform offscreen --simulate --rotate 5x");
    EXPECT_EQ(o.status, 2);
    // Qt may have said something about the environment before.
    const std::string line =
        "currentsense: --rotate '5x' is neither a period such as 1h or 1d nor a size such as 100MB\n";
    ASSERT_GE(o.err.size(), line.size()) << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - line.size()), line);
}
