// The remote control as a client sees it and what it costs the program: the
// real headless logger on the simulated board (reads wait out their real
// timeouts), acquiring six circuits, driven over loopback.
//
//  1. Round trip of FETCh:CURRent? from one client: send, wait for the reply
//     line, again; median and 99th percentile over N queries.
//  2. Eight clients, each sending 100 queries a second (FETCh:CURRent?) for
//     S seconds: the program's CPU (utime + stime from /proc) over that time,
//     beside the same program acquiring with no client for S seconds.
//
//   remote_footprint [--queries N] [--seconds S]    (defaults 10000, 30)
//
// Exits 1 when the program did not end normally or a figure is over budget:
// median 1 ms, 99th percentile 5 ms, eight clients 3 % of one core.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMedianBudgetMs = 1.0;
constexpr double kP99BudgetMs = 5.0;
constexpr double kEightClientsBudgetPercent = 3.0;
constexpr int kClients = 8;
constexpr int kQueriesPerSecond = 100;

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

// A blocking client with a line reader.
class Client {
public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Client() { close(fd_); }
    bool ok() const { return ok_; }

    std::string ask(const std::string& query) {
        const std::string line = query + "\n";
        if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "<write failed>";
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string reply = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return reply;
            }
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return "<closed>";
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string buffer_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    long queries = 10000;
    long seconds = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--queries") == 0) queries = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::strtol(argv[i + 1], nullptr, 10);
    }
    char folder[] = "/tmp/cs-remote-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const int port = freePort();
    std::vector<std::string> args = {
        CS_PROGRAM,     "--headless", "--simulate", "--remote", "127.0.0.1:" + std::to_string(port),
        "--remote-dir", folder};
    const pid_t pid = bench::spawnProgram(args, std::string(folder) + "/stderr");
    if (pid < 0) return 1;

    // The program listens once the board has identified itself.
    std::unique_ptr<Client> control;
    for (int attempt = 0; attempt < 200 && !(control && control->ok()); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        control = std::make_unique<Client>(port);
    }
    if (!control->ok()) {
        std::printf("the program did not listen on port %d\n", port);
        kill(pid, SIGKILL);
        return 1;
    }
    control->ask("ROUT:CIRC (@1:6);CIRC3:GAIN 10;INIT;*OPC?");
    const std::string first = control->ask("MEAS:CURR?");  // the first cycle is there

    // 1. Round trips while acquiring.
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(queries));
    bool repliesOk = true;
    for (long i = 0; i < queries; ++i) {
        const auto t0 = Clock::now();
        const std::string reply = control->ask("FETC:CURR?");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        repliesOk = repliesOk && std::count(reply.begin(), reply.end(), ',') == 5;
    }
    const double median = percentile(ms, 0.5);
    const double p99 = percentile(ms, 0.99);

    // 2. The program acquiring with no client, then with eight polling.
    control.reset();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu0 = bench::cpuSeconds(pid);
    auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double idlePercent =
        100.0 * (bench::cpuSeconds(pid) - cpu0) / std::chrono::duration<double>(Clock::now() - w0).count();

    std::atomic<long> answered{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            Client client(port);
            if (!client.ok()) return;
            const auto period = std::chrono::microseconds(1000000 / kQueriesPerSecond);
            // Spread over the period, as independent clients would be.
            auto next = Clock::now() + period * c / kClients;
            while (!stop) {
                std::this_thread::sleep_until(next);
                next += period;
                if (client.ask("FETC:CURR?").find(',') != std::string::npos) ++answered;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu0 = bench::cpuSeconds(pid);
    const long answered0 = answered;
    w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu1 = bench::cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
    const long served = answered - answered0;
    stop = true;
    for (std::thread& t : clients) t.join();
    const double eightPercent = 100.0 * (cpu1 - cpu0) / wall;

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool normalEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::remove((std::string(folder) + "/stderr").c_str());
    rmdir(folder);

    std::printf("remote control, headless logger acquiring six circuits on the simulated board\n");
    std::printf("  first MEAS:CURR?  %s\n", first.c_str());
    std::printf("  FETC:CURR? round trip, %ld queries: median %.3f ms, p99 %.3f ms, max %.3f ms%s\n", queries, median,
                p99, percentile(ms, 1.0), repliesOk ? "" : " (SOME REPLIES WRONG)");
    std::printf("  CPU acquiring, no client, %ld s:         %.3f %% of one core\n", seconds, idlePercent);
    std::printf("  CPU with %d clients x %d queries/s, %.1f s: %.3f %% of one core (%ld replies, %.0f/s)\n", kClients,
                kQueriesPerSecond, wall, eightPercent, served, served / wall);
    std::printf("  end: %s\n", normalEnd ? "status 0 after SIGTERM" : "NOT a normal end");
    const bool within = median <= kMedianBudgetMs && p99 <= kP99BudgetMs && eightPercent <= kEightClientsBudgetPercent;
    if (!within) std::printf("  OVER BUDGET\n");
    return normalEnd && within && repliesOk ? 0 : 1;
}
