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
#include "headless/settings.h"
#include "headless/stop_signals.h"
#include "headless/summary.h"
#include "link/controller_link.h"
#include "measure/circuits.h"
#include "publish/publishers.h"
#include "remote/remote_control.h"
#include "web/live_endpoint.h"

namespace headless {
namespace {

int runLogger(int argc, char** argv, const core::CommandLine& options, Startup startup) {
    std::string error;
    const std::optional<Settings> settings = readSettings(options, error);
    if (!settings) {
        printProblem(error);
        return kUsageError;
    }
    // Before any thread exists, so that every thread keeps them blocked.
    StopSignals stops;
    // A reader of standard output that goes away makes the next row's write
    // fail with EPIPE, which ends the recording like any failed write.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    boardlink::ControllerLink link(makeDriver(options));
    acquire::Acquisition acquisition(link);
    const std::unique_ptr<publish::Publishers> publishers = startPublishers(startup.publishing, acquisition);
    if (!publishers) return kUsageError;
    Logger logger(acquisition, *settings, std::move(startup.calibration));
    if (startup.alarmOptions) logger.armAlarms(std::move(*startup.alarmOptions));
    if (logger.alarms()) {
        QObject::connect(logger.alarms(), &alarms::Monitor::eventAdded, &logger,
                         [&publishers](const alarms::Event& event) { publishAlarm(*publishers, event); });
    }
    std::unique_ptr<remote::RemoteControl> remoteControl;
    if (!startRemote(options, acquisition, logger.session(), remoteControl)) return kUsageError;
    std::unique_ptr<web::LiveEndpoint> livePage;
    if (!startHttp(options, startup.publishing.tags.board, acquisition, logger.session(), logger.alarms(), livePage))
        return kUsageError;
    if (livePage && logger.alarms()) {
        QObject::connect(logger.alarms(), &alarms::Monitor::eventAdded, livePage.get(),
                         [&livePage](const alarms::Event& event) { showAlarm(*livePage, event); });
    }
    const ExitStatus status = logger.run(stops);
    // The queued cycles go out and the status says offline before the end.
    stopPublishers(*publishers);
    if (status != kFinished && status != kAlarmFired) {
        printProblem(logger.problem());
        return status;
    }
    const record::Session& session = logger.session();
    const record::RecordingFigures recording = session.recordingFigures();
    // Circuits a remote client chose count as much as those of --circuits.
    uint8_t circuits = settings->circuits;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (session.statistics().has(n)) circuits = static_cast<uint8_t>(circuits | (1U << (n - 1)));
    }
    std::fputs(summaryText(session.statistics(), circuits, recording).c_str(), stderr);
    if (const uint64_t dropped = logger.alarmEventsDropped(); dropped > 0) {
        std::fprintf(stderr, "(%llu earlier alarm events not listed)\n", static_cast<unsigned long long>(dropped));
    }
    for (const alarms::Event& event : logger.alarmEvents())
        std::fprintf(stderr, "%s\n", alarms::eventText(event).c_str());
    return status;
}

}  // namespace

int runLoggerProgram(int argc, char** argv, const core::CommandLine& options) {
    Startup startup;
    if (const std::optional<int> status = takeStartup(options, startup)) return *status;
    return runLogger(argc, argv, options, std::move(startup));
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
