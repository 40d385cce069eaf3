// Start to window shown: a fresh process (this program, run again as a
// child) that does what main() does, from loading the libraries to a window
// the platform reports exposed. The simulated board answers with instant
// reads, so the identification's read timeout is not part of the figure.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench_support.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--startup-child";

// The child: main()'s sequence on the simulated board, then one line on
// stdout once the window is exposed.
int runChild(int argc, char** argv) {
    const auto t0 = std::chrono::steady_clock::now();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    auto driver = std::make_shared<boardlink::sim::SimulatedDriver>(std::make_shared<boardlink::sim::SimulatedBoard>());
    driver->setInstantReads(true);
    boardlink::ControllerLink link(driver);
    acquire::Acquisition acquisition(link);
    panel::FormMain form(acquisition);
    form.Form_Load();
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    QCoreApplication::processEvents();  // the first paint
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    return 0;
}

void StartToWindowShown(benchmark::State& state) {
    double inProcessMs = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char self[] = "/proc/self/exe";
        char flag[32];
        std::strcpy(flag, kChildFlag);
        char* args[] = {self, flag, nullptr};

        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ);
        close(out[1]);
        char line[64] = {};
        std::size_t got = 0;
        while (spawned == 0 && got + 1 < sizeof line) {
            const ssize_t n = read(out[0], line + got, sizeof line - 1 - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            if (std::memchr(line, '\n', got)) break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        close(out[0]);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned == 0) waitpid(pid, &status, 0);
        if (spawned != 0 || got == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not show its window");
            return;
        }
        state.SetIterationTime(seconds);
        inProcessMs += std::strtod(line, nullptr);
    }
    state.counters["after_main_ms"] = inProcessMs / static_cast<double>(state.iterations());
}
BENCHMARK(StartToWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return runChild(argc, argv);
    return bench::runWithApplication(argc, argv);
}
