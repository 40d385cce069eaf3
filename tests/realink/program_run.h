#pragma once

// The program under test (CS_PROGRAM) as a user starts it from a shell with no
// display: its own process, standard output and error caught in files of a
// fresh folder, signals sent from outside.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class ProgramRun {
public:
    // Where standard output goes.
    enum class Output {
        File,        // a file in the run's folder (out())
        ClosedPipe,  // a pipe whose reader has already gone
    };

    // Makes the run's folder; throws std::runtime_error when it cannot.
    ProgramRun();
    // Kills a program still running and removes the folder.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The run's own folder, for files the test hands the program.
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    // Runs `path` instead of CS_PROGRAM from the next start() on.
    void setProgram(std::string path) { program_ = std::move(path); }
    // From the next start() on, a write that would make a file larger than
    // `bytes` fails with EFBIG (prlimit --fsize), as on a file system that
    // has run full; the signal such a write raises is ignored. 0: no limit.
    void setFileSizeLimit(unsigned long bytes) { fileSizeLimit_ = bytes; }
    // Throws std::runtime_error when the program cannot be started.
    void start(const std::vector<std::string>& args, Output output = Output::File);
    void signal(int number) const;
    // The running program's process id; -1 when none runs.
    pid_t pid() const { return pid_; }
    // The exit status once the program has ended; -1 when it did not end
    // within `timeout` (it is then killed) or ended by a signal.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Wall time from the start to the end seen by wait().
    double seconds() const { return std::chrono::duration<double>(ended_ - started_).count(); }

    std::string out() const;
    std::string err() const;

private:
    std::string program_ = CS_PROGRAM;
    unsigned long fileSizeLimit_ = 0;
    std::string folder_;
    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point ended_;
};

std::string readFile(const std::string& path);
