/*
 * Runs one program as a child process, with no display variables in its environment, and keeps
 * what it writes in a private temporary folder made on construction and removed on destruction.
 * start spawns the program, under prlimit when a file-size limit is set, with standard error
 * always going to a file and standard output going either to a file or to a pipe whose reader is
 * already closed. wait reaps the child within a timeout, and out and err read the captured files
 * afterwards. A second start throws until wait has reaped the first run.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The caller's environment without any display, so that the run proves the
// program needs none.
std::vector<std::string> environmentWithoutDisplay() {
    // Entries are matched by prefix, so DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are dropped
    // whatever their values.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("QT_QPA_PLATFORM=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    return env;
}

// The pointers point into the strings' own buffers, so `texts` must stay alive and unchanged until
// the spawn; the final nullptr ends the argv or envp list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramRun::ProgramRun() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cs-program-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
}

void ProgramRun::start(const std::vector<std::string>& args, Output output) {
    if (pid_ > 0) throw std::runtime_error("the program is already running");
    std::vector<std::string> argvText{program_};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::string path = program_;
    if (fileSizeLimit_ > 0) {
        // An ignored signal stays ignored across exec: the program gets EFBIG
        // rather than being killed.
        ::signal(SIGXFSZ, SIG_IGN);
        path = "/usr/bin/prlimit";
        // The command becomes prlimit --fsize=N -- program args..., so prlimit is what gets
        // spawned and the limit reaches the program through it.
        argvText.insert(argvText.begin(), {path, "--fsize=" + std::to_string(fileSizeLimit_), "--"});
    }
    std::vector<std::string> envText = environmentWithoutDisplay();
    std::vector<char*> argv = pointers(argvText);
    std::vector<char*> envp = pointers(envText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (output == Output::ClosedPipe) {
        // O_CLOEXEC keeps both pipe ends out of the child, except the copy that dup2 places on its
        // standard output.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    started_ = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[0] >= 0) {
        close(pipeFds[0]);  // the reader goes before the program writes a byte
        close(pipeFds[1]);
    }
    if (spawned != 0) {
        // Reset so that signal, wait and the destructor do not act on a pid that never ran.
        pid_ = -1;
        throw std::runtime_error("cannot start " + program_ + ": " + std::strerror(spawned));
    }
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0) {
        // A run that was never waited for is killed and reaped, so no zombie outlives the object.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ProgramRun::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

int ProgramRun::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    for (;;) {
        // Polls every 10 ms without blocking. Past the deadline the program is killed and reaped
        // and -1 comes back, as it also does for a run that never started or one ended by a
        // signal.
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            ended_ = std::chrono::steady_clock::now();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended_ = std::chrono::steady_clock::now();
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// When standard output went to the closed pipe, no stdout file exists and this returns an empty
// string.
std::string ProgramRun::out() const { return readFile(file("stdout")); }
std::string ProgramRun::err() const { return readFile(file("stderr")); }
