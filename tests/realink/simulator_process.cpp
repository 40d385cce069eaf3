/*
 * Starts evk21-sim as a child process through posix_spawn, with its standard output on a pipe, and
 * takes the first line it prints as the path of its serial end. It keeps the child's pid, the
 * pipe's read end and a temporary log path. The constructor has read that path before it returns,
 * so a test can open it at once. stop() sends SIGTERM, reaps the child and sets pid_ to -1, so the
 * destructor's own call to stop() does nothing a second time. logLines rereads the whole log file
 * until it has enough lines.
 */
#include "simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

// The test's own environment is handed to posix_spawn, so CURRENTSENSE_TOOLS_DIR and everything
// else reach the simulator unchanged.
extern char** environ;

namespace {

// An unset variable and an empty one both throw, rather than building a path from nothing.
std::string simulatorBinary() {
    const char* tools = std::getenv("CURRENTSENSE_TOOLS_DIR");
    if (!tools || !*tools) throw std::runtime_error("CURRENTSENSE_TOOLS_DIR is not set: run the tests through ctest");
    return std::string(tools) + "/evk21-sim/evk21-sim";
}

// mkstemp creates the file so the name is taken; the descriptor is closed at once because only the
// path goes to the simulator through --log, and the destructor unlinks it.
std::string temporaryLogPath() {
    char name[] = "/tmp/evk21-sim-log-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    close(fd);
    return name;
}

// The first line the simulator prints, within `timeout`.
std::string readFirstLine(int fd, std::chrono::milliseconds timeout) {
    // Reads in chunks until a newline shows up, each poll waiting only for the time left before
    // the deadline. A timeout, end of file or read error ends the loop, and with no newline seen
    // the result is empty. Text after the first newline is dropped.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char c[256];
        const ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) break;
        line.append(c, static_cast<std::size_t>(n));
    }
    const std::size_t end = line.find('\n');
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

}  // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& options) {
    const std::string binary = simulatorBinary();
    logPath_ = temporaryLogPath();
    // The binary is argv[0], then comes --log with the temporary path, then the test's options in
    // their order.
    std::vector<std::string> args{binary, "--log", logPath_};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay alive and unchanged until
    // posix_spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe descriptors out of the child; adddup2 gives the child a standard
    // output that is not close-on-exec, so it survives the exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the write end, so a simulator that exits gives read() end of file instead
    // of a wait for the whole deadline.
    close(pipeFds[1]);
    output_ = pipeFds[0];
    // posix_spawn returns its error number instead of setting errno, which is why strerror takes
    // spawned.
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + binary + ": " + std::strerror(spawned));
    }
    path_ = readFirstLine(output_, std::chrono::seconds(5));
    // The child is reaped before the throw, because a constructor that throws never reaches the
    // destructor.
    if (path_.empty()) {
        stop();
        throw std::runtime_error(binary + " did not print the path of its serial end");
    }
}

SimulatorProcess::~SimulatorProcess() {
    stop();
    if (output_ >= 0) close(output_);
    if (!logPath_.empty()) unlink(logPath_.c_str());
}

bool SimulatorProcess::stop() {
    if (pid_ < 0) return false;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until the child ends, with no timeout after the SIGTERM.
    const pid_t waited = waitpid(pid_, &status, 0);
    pid_ = -1;
    // An end by a signal, or a nonzero status, gives false.
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> SimulatorProcess::readLog() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath_);
    // A log that does not exist yet reads as no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> SimulatorProcess::logLines(std::size_t lines, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> log = readLog();
    // Polls every 10 ms. At the deadline it may return fewer lines than asked for, and callers
    // check the size themselves.
    while (log.size() < lines && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = readLog();
    }
    return log;
}
