#pragma once

// What the window benchmarks share: a QApplication on the offscreen platform
// around Google Benchmark's runner, the window on a simulated board, and the
// process figures read from /proc and getrusage.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"
#include "panel/FormMain.h"
#include "panel/fonts.h"
#include "panel/form_view.h"

namespace bench {

// main() of a window benchmark.
inline int runWithApplication(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The window, loaded, on a fresh simulated board. With instant reads a read
// returns what is there at once; without, it waits out its timeout like the
// real controller whenever fewer bytes than asked for have come.
struct SimulatedWindow {
    explicit SimulatedWindow(bool instantReads) {
        using namespace boardlink;
        board = std::make_shared<sim::SimulatedBoard>();
        driver = std::make_shared<sim::SimulatedDriver>(board);
        driver->setInstantReads(instantReads);
        link = std::make_unique<ControllerLink>(driver);
        acquisition = std::make_unique<acquire::Acquisition>(*link);
        form = std::make_unique<panel::FormMain>(*acquisition);
        form->Form_Load();
    }
    ~SimulatedWindow() { form.reset(); }  // before the run, which joins any worker

    std::shared_ptr<boardlink::sim::SimulatedBoard> board;
    std::shared_ptr<boardlink::sim::SimulatedDriver> driver;
    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
    std::unique_ptr<panel::FormMain> form;
};

// Runs the window's event loop for `ms`, timers and queued collect steps
// included; it sleeps when there is nothing to do, as the program's does.
inline void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return static_cast<double>(std::strtol(line.c_str() + 6, nullptr, 10)) / 1024.0;
    }
    return -1;
}

}  // namespace bench
