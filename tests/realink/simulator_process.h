#pragma once

// Runs the evk21-sim tool for one test: started with the test's options and a
// command log in a temporary file, stopped with SIGTERM when the test ends.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class SimulatorProcess {
public:
    // Throws std::runtime_error when the simulator cannot be started or does
    // not report its serial end.
    explicit SimulatorProcess(const std::vector<std::string>& options = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The serial end the program under test opens.
    const std::string& path() const { return path_; }

    // Sends SIGTERM and waits; true when the simulator exited with status 0.
    bool stop();

    // The command log, once it has at least `lines` lines or `timeout` passed
    // (a command's line is written when the line goes quiet after it).
    std::vector<std::string> logLines(std::size_t lines,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;

private:
    std::vector<std::string> readLog() const;

    pid_t pid_ = -1;
    int output_ = -1;
    std::string path_;
    std::string logPath_;
};
