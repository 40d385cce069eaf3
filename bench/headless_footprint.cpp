// CPU and resident memory of the headless logger as a user runs it: the real
// program, recording six circuits of the simulated board (reads wait out their
// real timeouts) to a CSV file. Reads the process's own figures from /proc
// after a settling time, every 30 s and at the end, then stops it with SIGTERM
// the way a service manager would. Ten minutes by default: a slow growth
// (something kept per write or per row up to a bound) shows only over minutes.
//
//   headless_footprint [--seconds N]     (default 600; --seconds 60 for a quick check)
//
// Exits 1 when the program did not end normally or a figure is over budget:
// CPU 0.5 % of one core, resident memory 20 MB.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"

extern char** environ;

namespace {

constexpr double kCpuBudgetPercent = 0.5;
constexpr double kMemoryBudgetMB = 20.0;
constexpr auto kSettle = std::chrono::seconds(3);
constexpr long kSampleEverySeconds = 30;

// A "Vm...:" figure of /proc/PID/status in KiB.
long statusKiB(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    }
    return -1;
}

long lineCount(const std::string& path) {
    std::ifstream in(path);
    long n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::strtol(argv[i + 1], nullptr, 10);
    }
    char folder[] = "/tmp/cs-footprint-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string record = std::string(folder) + "/six.csv";
    std::vector<std::string> args = {CS_PROGRAM, "--headless", "--simulate", "--circuits", "1,2,3,4,5,6",
                                     "--gain",   "10",         "--record",   record};
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = bench::spawnProgram(args, std::string(folder) + "/stderr");
    if (pid < 0) return 1;

    std::this_thread::sleep_for(kSettle);
    const double cpuAtSettle = bench::cpuSeconds(pid);
    const long rowsAtSettle = lineCount(record);
    const long rssAtSettleKiB = statusKiB(pid, "VmRSS:");
    const auto settled = std::chrono::steady_clock::now();
    // Resident memory along the way: flat after the first minute, or growing.
    std::printf("  resident after settling: %ld KiB\n", rssAtSettleKiB);
    long previousKiB = rssAtSettleKiB;
    for (long at = kSampleEverySeconds; at < seconds; at += kSampleEverySeconds) {
        std::this_thread::sleep_until(settled + std::chrono::seconds(at));
        const long kiB = statusKiB(pid, "VmRSS:");
        std::printf("  resident at %4ld s: %ld KiB (%+ld KiB)\n", at, kiB, kiB - previousKiB);
        std::fflush(stdout);
        previousKiB = kiB;
    }
    std::this_thread::sleep_until(settled + std::chrono::seconds(seconds));
    const double cpuAtEnd = bench::cpuSeconds(pid);
    const auto ended = std::chrono::steady_clock::now();
    const long rssKiB = statusKiB(pid, "VmRSS:");
    const long peakKiB = statusKiB(pid, "VmHWM:");
    const long rows = lineCount(record) - rowsAtSettle;

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool normalEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    const double wall = std::chrono::duration<double>(ended - settled).count();
    const double cpuPercent = 100.0 * (cpuAtEnd - cpuAtSettle) / wall;
    const double startPercent = 100.0 * cpuAtSettle / std::chrono::duration<double>(settled - started).count();
    const double rssMB = static_cast<double>(rssKiB) * 1024 / 1e6;
    const double peakMB = static_cast<double>(peakKiB) * 1024 / 1e6;
    std::printf("headless logger, six circuits, simulated board, %.1f s measured after %lld s settling\n", wall,
                static_cast<long long>(kSettle.count()));
    std::printf("  CPU            %.3f %% of one core (%.2f s user+system; start-up %.1f %% over the settling)\n",
                cpuPercent, cpuAtEnd - cpuAtSettle, startPercent);
    std::printf("  resident       %.1f MB at the end (%ld KiB; %ld KiB after settling), peak %.1f MB (%ld KiB)\n",
                rssMB, rssKiB, rssAtSettleKiB, peakMB, peakKiB);
    std::printf("  rows recorded  %ld while measured (%.2f s a row)\n", rows, rows > 0 ? wall / rows : 0.0);
    std::printf("  end            %s\n", normalEnd ? "status 0 after SIGTERM" : "NOT a normal end");

    std::remove(record.c_str());
    std::remove((std::string(folder) + "/stderr").c_str());
    rmdir(folder);
    const bool withinBudget = cpuPercent <= kCpuBudgetPercent && peakMB <= kMemoryBudgetMB;
    if (!withinBudget) std::printf("  OVER BUDGET (CPU %.1f %%, memory %.0f MB)\n", kCpuBudgetPercent, kMemoryBudgetMB);
    return normalEnd && withinBudget && rows > 0 ? 0 : 1;
}
