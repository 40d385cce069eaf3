// Soak run of the acquisition link: a worker on a simulated board with
// instant reads, a stand-in for the window's thread that runs every collect
// step, and random stops and starts (PAUSE, RESET, START while the old worker
// is still closing). Prints the step rate and the process's resident memory
// and open descriptors before and after; fails when either has grown.
//
//   soak [--steps N] [--seed S]

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "core/panel_state.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"
#include "measure/reading_code.h"

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int openDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') ++n;
    }
    closedir(dir);
    return n - 1;  // the directory stream's own descriptor
}

// The window's thread in miniature: a queue of notifications from the worker.
class SoakWindow final : public boardlink::CollectTarget {
public:
    struct Note {
        boardlink::CollectNotice notice;  // runEvent null: the worker has ended
    };

    void postCollect(boardlink::CollectNotice notice) override { push({std::move(notice)}); }
    void postWorkerEnded() override { push({}); }

    Note next() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !queue_.empty(); });
        Note n = std::move(queue_.front());
        queue_.pop_front();
        return n;
    }

    // The collect step, as the window runs it.
    void collect(const Note& n) {
        measure::storeReading(state, n.notice.step,
                              std::string_view(n.notice.replyFront.data(), n.notice.replyFront.size()));
        boardlink::ControllerLink::SignalWorker(n.notice.runEvent);
    }

    core::PanelState state;

private:
    void push(Note n) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(n));
        }
        cv_.notify_one();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Note> queue_;
};

struct Options {
    long steps = 1000000;
    unsigned seed = 21;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            o.steps = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return false;
        }
    }
    return o.steps > 0;
}

struct Usage {
    long rssKiB;
    int fds;
};
Usage usage() { return {residentKiB(), openDescriptors()}; }

struct Result {
    long steps = 0, stops = 0, startsWhileClosing = 0;
    long warmUp = 0;
    Usage afterWarmUp{};
    double seconds = 0;
};

// Runs and stops the worker until `opt.steps` collect steps have been run.
Result soak(const Options& opt, SoakWindow& window, boardlink::ControllerLink& link) {
    using namespace boardlink;
    std::mt19937 rng(opt.seed);
    // Mean run of about 5000 steps: every stop costs the worker's 20 ms close.
    std::uniform_int_distribution<long> runLength(1, 10000);
    std::uniform_int_distribution<int> kind(0, 2);

    Result r;
    // Warm-up fills the board's bounded write log; growth is judged after it.
    r.warmUp = std::min<long>(opt.steps / 10, 50000);
    r.afterWarmUp = usage();
    long untilStop = runLength(rng);
    bool stopping = false;

    const auto t0 = std::chrono::steady_clock::now();
    link.StartAcquisition(window);
    for (;;) {
        const SoakWindow::Note n = window.next();
        if (!n.notice.runEvent) {  // the worker has ended: START again, or finish
            stopping = false;
            if (r.steps >= opt.steps) break;
            link.StartAcquisition(window);
            continue;
        }
        window.collect(n);
        ++r.steps;
        if (r.steps == r.warmUp) r.afterWarmUp = usage();
        if (stopping) continue;  // a late collect step after the stop request
        if (r.steps >= opt.steps || --untilStop == 0) {
            const int k = kind(rng);
            if (k == 1) core::ClearReadings(window.state);  // RESET clears, then stops
            link.StopAcquisition();
            ++r.stops;
            stopping = true;
            if (k == 2) {  // START at once: the closing worker must keep it from starting another
                link.StartAcquisition(window);
                ++r.startsWhileClosing;
            }
            untilStop = runLength(rng);
        }
    }
    link.JoinWorker();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

bool verdict(const Result& r, const Usage& atStart, const Usage& atEnd, const boardlink::sim::SimulatedDriver& driver,
             const boardlink::ControllerLink& link) {
    bool ok = true;
    // A worker per run and its event must not pile up: one open per run.
    if (driver.opens() != r.stops) {
        std::printf("FAIL: %ld opens for %ld runs\n", driver.opens(), r.stops);
        ok = false;
    }
    if (driver.isOpen() || link.Thread_Running() != 0) {
        std::printf("FAIL: the controller is still held after the last run\n");
        ok = false;
    }
    // Allocator noise stays well below a megabyte; a leak per step or per
    // run over this many steps does not.
    if (atEnd.rssKiB - r.afterWarmUp.rssKiB > 1024) {
        std::printf("FAIL: resident memory grew by %ld KiB after warm-up\n", atEnd.rssKiB - r.afterWarmUp.rssKiB);
        ok = false;
    }
    if (atEnd.fds != atStart.fds) {
        std::printf("FAIL: open descriptors went from %d to %d\n", atStart.fds, atEnd.fds);
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        std::fprintf(stderr, "usage: soak [--steps N] [--seed S]\n");
        return 2;
    }
    const Usage atStart = usage();

    auto board = std::make_shared<boardlink::sim::SimulatedBoard>();
    auto driver = std::make_shared<boardlink::sim::SimulatedDriver>(board);
    driver->setInstantReads(true);
    SoakWindow window;
    boardlink::ControllerLink link(driver);
    link.resetScan();

    const Result r = soak(opt, window, link);
    const Usage atEnd = usage();

    std::printf("steps                %ld in %.2f s: %.0f steps/s\n", r.steps, r.seconds, r.steps / r.seconds);
    std::printf("stops                %ld (%ld with an immediate START)\n", r.stops, r.startsWhileClosing);
    std::printf("controller opens     %ld\n", driver->opens());
    std::printf("resident memory      start %ld KiB, after %ld steps %ld KiB, end %ld KiB\n", atStart.rssKiB, r.warmUp,
                r.afterWarmUp.rssKiB, atEnd.rssKiB);
    std::printf("open descriptors     start %d, end %d\n", atStart.fds, atEnd.fds);

    const bool ok = verdict(r, atStart, atEnd, *driver, link);
    std::printf("%s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
