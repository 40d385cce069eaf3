/*
 * Runs external client tools against the program under test. freePort asks the kernel for an
 * unused loopback port by binding to port 0 and reading back the number it chose, then closes the
 * socket so the program can bind that port itself. listening polls with fresh connection attempts
 * until the program accepts or the timeout passes. runTool spawns a command without a shell,
 * gathers its standard output and error from one pipe, and kills it at its deadline.
 */
#include "real_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

// Passed to posix_spawnp so that the tool inherits the test's environment.
extern char** environ;

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; the result stays -1 if bind or getsockname fails.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool listening(int port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // A socket whose connect failed is not used again, so each attempt opens a new one and
        // closes it whatever the outcome.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

ToolRun runTool(const std::vector<std::string>& argv, int seconds) {
    ToolRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error both go to the pipe's write end. The child keeps only these dup2
    // copies, because both pipe ends are O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // posix_spawnp wants non-const char pointers, so the arguments are copied into strings the
    // loop may hand out.
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns 0 only once every copy in the child has
    // closed.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        run.output = "cannot start " + argv[0];
        return run;
    }
    // Read until the tool ends or its time is up.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    bool ended = false;
    for (;;) {
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (!ended && waitpid(pid, &raw, WNOHANG) == pid) ended = true;
        // End of output after the child was reaped: the normal finish.
        if (ended && n == 0) break;
        if (n == 0 && !ended) {
            // The write end is closed but the tool still runs.
            waitpid(pid, &raw, 0);
            ended = true;
            break;
        }
        // Reached when read had no data yet (n < 0). On timeout, status stays -1 and the output
        // says so.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(pipeFds[0]);
            run.output += "\n<killed after " + std::to_string(seconds) + " s>";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(pipeFds[0]);
    // A child ended by a signal also reports -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string debianPython() { return "/usr/bin/python3"; }
