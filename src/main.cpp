// Program entry: the command line chooses the link to the board, then either
// the window is created, loaded, shown and run until it unloads itself, or the
// headless logger records without one.

#include <QApplication>
#include <QCoreApplication>
#include <QSysInfo>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "acquire/acquisition.h"
#include "alarms/alarm_options.h"
#include "alarms/event.h"
#include "alarms/monitor.h"
#include "app/window_program.h"
#include "core/command_line.h"
#include "headless/logger.h"
#include "headless/settings.h"
#include "headless/stop_signals.h"
#include "headless/summary.h"
#include "link/backends/board_claim.h"
#include "link/backends/board_listing.h"
#include "link/backends/serial_driver.h"
#include "link/backends/usb_driver.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"
#include "measure/circuits.h"
#include "panel/FormMain.h"
#include "panel/fonts.h"
#include "publish/publishers.h"
#include "record/calibration_file.h"
#include "remote/remote_control.h"
#include "version.h"

namespace {

constexpr int kUsageError = 2;

std::shared_ptr<boardlink::Driver> makeDriver(const core::CommandLine& options) {
    switch (options.backend) {
        case core::Backend::Simulated: {
            auto board = std::make_shared<boardlink::sim::SimulatedBoard>();
            board->setWritesKept(0);
            return std::make_shared<boardlink::sim::SimulatedDriver>(board);
        }
        case core::Backend::Serial:
            return std::make_shared<boardlink::SerialDriver>(options.port);
        case core::Backend::Usb:
            break;
    }
    return std::make_shared<boardlink::UsbDriver>(boardlink::makeFtdiBus(), options.board);
}

void printProblem(const std::string& line) { std::fprintf(stderr, "currentsense: %s\n", line.c_str()); }

// --list: one line per attached FTDI controller; none is status 3, as a
// logger that finds no board ends.
int listAttached() {
    std::vector<boardlink::ListedBoard> boards;
    std::string whyNot;
    if (!boardlink::listBoards(&boardlink::makeFtdiBus, boardlink::BoardLock::defaultFolder(), boards, whyNot)) {
        printProblem(whyNot);
        return headless::kNoBoard;
    }
    if (boards.empty()) {
        printProblem("no FTDI controller is attached");
        return headless::kNoBoard;
    }
    for (const boardlink::ListedBoard& board : boards) std::printf("%s\n", boardlink::listingLine(board).c_str());
    return 0;
}

// The publishers the options ask for, watching `acquisition`; null with a
// line printed when one cannot work at all.
std::unique_ptr<publish::Publishers> startPublishers(const publish::PublishSettings& settings,
                                                     acquire::Acquisition& acquisition) {
    auto publishers = std::make_unique<publish::Publishers>(settings, CURRENTSENSE_VERSION);
    std::string error;
    if (!publishers->start(error)) {
        printProblem(error);
        return nullptr;
    }
    publishers->watch(acquisition);
    return publishers;
}

// An alarm that fired or cleared, to the publishers; the notes of its
// actions (a capture written, a command that failed) stay in the recording
// and the event lists.
void publishAlarm(publish::Publishers& publishers, const alarms::Event& event) {
    if (event.kind == alarms::Event::Kind::Note) return;
    publish::AlarmMessage message;
    message.name = event.name;
    message.circuit = event.circuit;
    message.quantity = event.quantity;
    message.fired = event.kind == alarms::Event::Kind::Fired;
    message.utcMs = event.utcMs;
    message.value = event.value;
    publishers.publishAlarm(message);
}

// The remote control next to the run and its session, when --remote asks for
// it; false (the line printed) when it cannot listen.
bool startRemote(const core::CommandLine& options, acquire::Acquisition& acquisition, record::Session& session,
                 std::unique_ptr<remote::RemoteControl>& control) {
    if (options.remote.empty()) return true;
    std::string error, warning;
    control = remote::RemoteControl::start(acquisition, session, {core::linkText(options)}, options.remote,
                                           options.remoteDir, error, warning);
    if (!control) {
        printProblem(error);
        return false;
    }
    if (!warning.empty()) printProblem(warning);
    return true;
}

int runWindow(int argc, char** argv, const core::CommandLine& options,
              const std::optional<record::Calibration>& calibration, std::optional<alarms::AlarmOptions> alarmOptions,
              const publish::PublishSettings& publishing) {
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    boardlink::ControllerLink link(makeDriver(options));
    acquire::Acquisition acquisition(link);
    const std::unique_ptr<publish::Publishers> publishers = startPublishers(publishing, acquisition);
    if (!publishers) return kUsageError;

    int status = 0;
    {
        app::WindowProgram program(acquisition, record::RecordingInfo{core::linkText(options)});
        // Several windows on one machine: each says which board it drives.
        program.form().setWindowTitle(program.form().windowTitle() + QString::fromUtf8(" \u2014 ") +
                                      QString::fromStdString(publishing.tags.board));
        std::unique_ptr<remote::RemoteControl> remoteControl;
        if (!startRemote(options, acquisition, program.session(), remoteControl)) return kUsageError;
        if (std::string error; !program.setRecordingLimits(options.rotate, options.minFree, error)) {
            printProblem(error);
            return kUsageError;
        }
        if (!options.recordPath.empty()) {
            std::string error;
            if (!program.recordFromStart(options.recordPath, error)) {
                printProblem(error);
                return headless::kCannotRecord;
            }
        }
        if (calibration) program.loadCalibrationAtStart(*calibration);
        if (options.trends) program.openTrendsAtStart();
        if (alarmOptions) program.armAlarms(std::move(*alarmOptions));
        QObject::connect(&program, &app::WindowProgram::alarmEventAdded, &program,
                         [&publishers](const alarms::Event& event) { publishAlarm(*publishers, event); });
        QObject::connect(&program, &app::WindowProgram::finished, &app, &QApplication::quit, Qt::QueuedConnection);
        program.start();
        status = app.exec();
        // The window closes itself without a word when the board is missing
        // or stops answering; a terminal still deserves to know which.
        if (!program.form().failureReason().empty()) {
            printProblem(program.form().failureReason());
            status = 1;
        }
    }  // the Acquisition's destructor ends any worker that is still closing
    return status;
}

int runHeadless(int argc, char** argv, const core::CommandLine& options, std::optional<record::Calibration> calibration,
                std::optional<alarms::AlarmOptions> alarmOptions, const publish::PublishSettings& publishing) {
    std::string error;
    const std::optional<headless::Settings> settings = headless::readSettings(options, error);
    if (!settings) {
        printProblem(error);
        return kUsageError;
    }
    // Before any thread exists, so that every thread keeps them blocked.
    headless::StopSignals stops;
    // A reader of standard output that goes away makes the next row's write
    // fail with EPIPE, which ends the recording like any failed write.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    boardlink::ControllerLink link(makeDriver(options));
    acquire::Acquisition acquisition(link);
    const std::unique_ptr<publish::Publishers> publishers = startPublishers(publishing, acquisition);
    if (!publishers) return kUsageError;
    headless::Logger logger(acquisition, *settings, std::move(calibration));
    if (alarmOptions) logger.armAlarms(std::move(*alarmOptions));
    if (logger.alarms()) {
        QObject::connect(logger.alarms(), &alarms::Monitor::eventAdded, &logger,
                         [&publishers](const alarms::Event& event) { publishAlarm(*publishers, event); });
    }
    std::unique_ptr<remote::RemoteControl> remoteControl;
    if (!startRemote(options, acquisition, logger.session(), remoteControl)) return kUsageError;
    const headless::ExitStatus status = logger.run(stops);
    // The queued cycles go out and the status says offline before the end.
    publishers->stop();
    if (status != headless::kFinished && status != headless::kAlarmFired) {
        printProblem(logger.problem());
        return status;
    }
    const record::Session& session = logger.session();
    const headless::RecordingFigures recording{session.rowsWritten(), session.fileName(), session.elapsedSeconds()};
    // Circuits a remote client chose count as much as those of --circuits.
    uint8_t circuits = settings->circuits;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (session.statistics().has(n)) circuits = static_cast<uint8_t>(circuits | (1U << (n - 1)));
    }
    std::fputs(headless::summaryText(session.statistics(), circuits, recording).c_str(), stderr);
    if (const uint64_t dropped = logger.alarmEventsDropped(); dropped > 0) {
        std::fprintf(stderr, "(%llu earlier alarm events not listed)\n", static_cast<unsigned long long>(dropped));
    }
    for (const alarms::Event& event : logger.alarmEvents())
        std::fprintf(stderr, "%s\n", alarms::eventText(event).c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "currentsense";
    const core::CommandLine options =
        core::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (options.action) {
        case core::CommandLine::Action::Help:
            std::fputs(core::usageText(program).c_str(), stdout);
            return 0;
        case core::CommandLine::Action::Version:
            std::printf("currentsense %s\n", CURRENTSENSE_VERSION);
            return 0;
        case core::CommandLine::Action::Error:
            printProblem(options.error);
            return kUsageError;
        case core::CommandLine::Action::Run:
            break;
    }

    // Checked before anything else starts, for the window and the logger alike.
    std::optional<record::Calibration> calibration;
    if (!options.calibrationPath.empty()) {
        record::CalibrationLoad load = record::loadCalibration(options.calibrationPath);
        if (!load.calibration) {
            printProblem(load.error);  // names the file and what is wrong with it
            return kUsageError;
        }
        calibration = std::move(load.calibration);
    }

    if (options.list) return listAttached();
    std::string publishError;
    const std::optional<publish::PublishSettings> publishing =
        publish::readPublishSettings(options, {QSysInfo::machineHostName().toStdString(), publish::boardName(options)},
                                     &publish::processEnvironment, publishError);
    if (!publishing) {
        printProblem(publishError);
        return kUsageError;
    }
    // Held until the program ends, so that no second program drives the board.
    boardlink::BoardLock boardLock;
    if (options.backend != core::Backend::Simulated) {
        const std::string refusal = boardlink::claimBoard(options.board, options.port, boardLock);
        if (!refusal.empty()) {
            printProblem(refusal);
            return options.headless ? headless::kNoBoard : 1;
        }
    }

    std::optional<alarms::AlarmOptions> alarmOptions;
    if (!options.alarmsPath.empty()) {
        std::string error;
        alarmOptions = alarms::readAlarmOptions(options, error);
        if (!alarmOptions) {
            printProblem(error);
            return kUsageError;
        }
    }

    if (options.headless) {
        return runHeadless(argc, argv, options, std::move(calibration), std::move(alarmOptions), *publishing);
    }
    return runWindow(argc, argv, options, calibration, std::move(alarmOptions), *publishing);
}
