// A recording that fails under the logger: one a remote client started ends
// alone and the clients hear why; the one of --record ends the run.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <string>
#include <thread>

#include "loopback_socket.h"
#include "program_run.h"
#include "real_clients.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Less than a recording's header, so that its first write fails as on a full
// disk; more than the program's lines on standard error, which is a file too.
constexpr unsigned long kFileSizeLimit = 400;

// One line out, one line back, over a blocking socket on loopback.
class LineClient {
public:
    explicit LineClient(int port) : fd_(connectLoopback(port, 5)) {}
    ~LineClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        // MSG_NOSIGNAL: a program that has ended fails the test, not the test program.
        if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << line;
    }
    // The reply; "<none>" when none came within the socket's timeout.
    std::string ask(const std::string& query) {
        send(query);
        std::string line;
        for (char c; ::read(fd_, &c, 1) == 1;) {
            if (c == '\n') return line;
            line += c;
        }
        return "<none>";
    }

private:
    int fd_;
};

TEST(RemoteRecording, AFailedWriteEndsTheClientsRecordingAndNotTheRun) {
    const int port = freePort();
    ProgramRun run;
    run.setFileSizeLimit(kFileSizeLimit);
    run.start({"--headless", "--simulate", "--circuits", "1", "--remote", "127.0.0.1:" + std::to_string(port),
               "--remote-dir", run.file("")});
    ASSERT_TRUE(listening(port, seconds(20))) << run.err();
    LineClient client(port);
    ASSERT_TRUE(client.connected());
    client.send("REC:FILE \"remote.csv\";REC:STAT ON");
    EXPECT_EQ(client.ask("SYST:ERR?"), "0,\"No error\"") << "the recording started";
    // Its first row comes with the first whole scan.
    const auto deadline = std::chrono::steady_clock::now() + seconds(15);
    std::string state;
    while ((state = client.ask("REC:STAT?")) == "1" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(state, "0");
    const std::string stopped = "Recording to " + run.file("remote.csv") + " stopped: File too large.";
    const std::string error = client.ask("SYST:ERR?");
    EXPECT_EQ(error.rfind("-250,\"Mass storage error;" + stopped, 0), 0u) << error;
    EXPECT_EQ(client.ask("ACQ:STAT?"), "ACQUIRING") << "the run goes on";
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(seconds(10)), 0) << run.err();
    EXPECT_EQ(run.err().rfind("currentsense: " + stopped, 0), 0u) << run.err();
}

// As documented: the recording the command line asked for ends the run.
TEST(RemoteRecording, AFailedWriteToTheRecordingOfTheCommandLineEndsTheRunWithStatus5) {
    const int port = freePort();
    ProgramRun run;
    run.setFileSizeLimit(kFileSizeLimit);
    run.start({"--headless", "--simulate", "--circuits", "1", "--record", run.file("start.csv"), "--remote",
               "127.0.0.1:" + std::to_string(port), "--remote-dir", run.file("")});
    EXPECT_EQ(run.wait(seconds(20)), 5);
    EXPECT_EQ(run.err(), "currentsense: Recording to " + run.file("start.csv") +
                             " stopped: File too large. It holds 0 whole rows.\n");
}

}  // namespace
