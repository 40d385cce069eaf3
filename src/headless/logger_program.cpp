#include "headless/logger_program.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "acquire/acquisition.h"
#include "alarms/event.h"
#include "alarms/monitor.h"
#include "headless/headless_log.h"
#include "headless/logger.h"
#include "headless/program_start.h"
#include "headless/stop_signals.h"
#include "headless/summary.h"
#include "link/controller_link.h"
#include "measure/circuits.h"
#include "station/station.h"

namespace headless {
namespace {

// The summary on the way out: the recording, each circuit's figures and
// what the alarms did.
void printSummary(const station::Station& station) {
    const record::Session& session = station.session();
    // Circuits a remote client chose count as much as those of --circuits.
    uint8_t circuits = station.options().circuits;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (session.statistics().has(n)) circuits = static_cast<uint8_t>(circuits | (1U << (n - 1)));
    }
    std::fputs(summaryText(session.statistics(), circuits, session.recordingFigures()).c_str(), stderr);
    const alarms::Monitor* alarms = station.alarms();
    if (!alarms) return;
    if (const uint64_t dropped = alarms->eventsDropped(); dropped > 0) {
        std::fprintf(stderr, "(%llu earlier alarm events not listed)\n", static_cast<unsigned long long>(dropped));
    }
    for (const alarms::Event& event : alarms->events()) std::fprintf(stderr, "%s\n", alarms::eventText(event).c_str());
}

int runLogger(int argc, char** argv, const core::CommandLine& options, station::Options settings) {
    // Before any thread exists, so that every thread keeps them blocked.
    StopSignals stops;
    // A reader of standard output that goes away makes the next row's write
    // fail with EPIPE, which ends the recording like any failed write.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    boardlink::ControllerLink link(makeDriver(options));
    acquire::Acquisition acquisition(link);
    station::Station station(acquisition, std::move(settings));
    if (!openStation(station)) return kUsageError;
    station::Result result;
    {
        Logger logger(station);
        result = logger.run(stops);
    }
    // The queued cycles go out and the status says offline before the end.
    station.closePublishers();
    const int status = station::exitStatus(result.failure, station::Program::Logger);
    if (!result.ok() && result.failure != station::Failure::AlarmFired) {
        printProblem(result.problem);
        return status;
    }
    printSummary(station);
    return status;
}

}  // namespace

int runLoggerProgram(int argc, char** argv, const core::CommandLine& options) {
    Startup startup;
    if (const std::optional<int> status = takeStartup(options, startup)) return *status;
    return runLogger(argc, argv, options, std::move(startup.options));
}

void handOverToLoggerProgram(char** argv) {
    // The folder this program was started from, whatever name or link it
    // was started by.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    path.replace(slash + 1, std::string::npos, kLoggerProgramName);
    ::execv(path.c_str(), argv);
    // Only a failed exec comes back: the logger then runs in this process,
    // which the user sees no difference in.
    const int error = errno;
    qCDebug(headlessLog).noquote() << "cannot start" << QString::fromStdString(path) << "-" << std::strerror(error)
                                   << "- logging in this process";
}

}  // namespace headless
