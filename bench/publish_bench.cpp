// What publishing adds to the collect path: handing one six-circuit cycle to
// the MQTT publisher (and to the database publisher) while a real broker takes
// the messages, and the line protocol formatting the sender thread does.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "publish/line_protocol.h"
#include "publish/mqtt_publisher.h"
#include "record/cycle.h"

extern char** environ;

namespace {

record::Cycle cycleNumber(int64_t i) {
    record::Cycle c;
    c.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797162001423 + 1300 * i));
    c.chosen = 0b111111;
    for (std::size_t k = 0; k < c.loads.size(); ++k) {
        const double phase = 0.001 * static_cast<double>(i) + static_cast<double>(k);
        c.loads[k].current = static_cast<float>(1.5 + std::sin(phase));
        c.loads[k].voltage = static_cast<float>(12.0 + 0.3 * std::cos(phase));
        c.loads[k].currentColour = 65280;
        c.loads[k].voltageColour = 65280;
    }
    return c;
}

// A mosquitto of Debian on a loopback port (without a configuration file it
// listens on loopback only), killed at the end.
class Broker {
public:
    explicit Broker(int port) {
        std::string portText = std::to_string(port);
        std::vector<char*> argv{const_cast<char*>("/usr/sbin/mosquitto"), const_cast<char*>("-p"), portText.data(),
                                nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Broker() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The collect path's whole share: a compact copy of the cycle into the
// bounded queue and a wake of the sender, which then formats and publishes on
// its own thread.
void PublishCycleMqtt(benchmark::State& state) {
    const int port = 20000 + static_cast<int>(getpid() % 20000);
    Broker broker(port);
    if (!broker.running()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    publish::MqttSettings settings;
    settings.broker = {"127.0.0.1", port, false};
    settings.clientId = "currentsense-bench";
    settings.topicRoot = "bench/board";
    settings.queueLimit = 100000;
    publish::Status status;
    status.state = "acquiring";
    publish::MqttPublisher publisher(settings, {"benchhost", "sim"}, status);
    std::string error;
    if (!publisher.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connected
    const record::Cycle cycle = cycleNumber(1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        publisher.publish(publish::Reading::of(cycle));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The board's pace is one cycle in 1.3 s; a short pause (not timed)
        // lets the sender sleep again between cycles, as it does in a run, so
        // that each publish pays for waking it.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    publisher.stop(std::chrono::seconds(5));
    state.counters["dropped"] = static_cast<double>(publisher.dropped());
}
BENCHMARK(PublishCycleMqtt)->Iterations(10000)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The queue alone: what the collect path pays without waking anyone.
void QueueOneReading(benchmark::State& state) {
    publish::BoundedQueue<publish::Reading> queue(100000);
    const record::Cycle cycle = cycleNumber(1);
    publish::Reading out;
    for (auto _ : state) {
        queue.push(publish::Reading::of(cycle));
        queue.pop(out);
    }
}
BENCHMARK(QueueOneReading);

// The formatting the sender thread does per cycle (off the collect path).
void FormatSixCircuitLines(benchmark::State& state) {
    const publish::Reading reading = publish::Reading::of(cycleNumber(1));
    const publish::Tags tags{"rack1-pc3", "FT4ABCD"};
    std::string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(publish::appendLines(out, reading, tags));
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(FormatSixCircuitLines);

}  // namespace

BENCHMARK_MAIN();
