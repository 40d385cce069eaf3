// Program entry of the window program: the command line chooses the link to
// the board, then the window is created, loaded, shown and run until it
// unloads itself. --headless is the logger program's: handed over to it, or
// run here when it is not installed beside this program.

#include <QApplication>
#include <memory>
#include <optional>

#include "acquire/acquisition.h"
#include "alarms/alarm_options.h"
#include "alarms/event.h"
#include "app/recording_program.h"
#include "app/window_program.h"
#include "core/command_line.h"
#include "headless/logger.h"
#include "headless/logger_program.h"
#include "headless/program_start.h"
#include "headless/report.h"
#include "link/controller_link.h"
#include "panel/FormMain.h"
#include "panel/fonts.h"
#include "publish/publishers.h"
#include "remote/remote_control.h"
#include "web/live_endpoint.h"

namespace {

using headless::kUsageError;
using headless::makeDriver;
using headless::printProblem;
using headless::startPublishers;
using headless::startRemote;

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
        program.nameBoard(publishing.tags.board, !options.board.empty());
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
        if (alarmOptions) program.armAlarms(std::move(*alarmOptions), options.alarmsPath);
        QObject::connect(&program, &app::WindowProgram::alarmEventAdded, &program,
                         [&publishers](const alarms::Event& event) { headless::publishAlarm(*publishers, event); });
        std::unique_ptr<web::LiveEndpoint> livePage;
        if (!headless::startHttp(options, publishing.tags.board, acquisition, program.session(), program.alarms(),
                                 livePage))
            return kUsageError;
        if (livePage) {
            QObject::connect(&program, &app::WindowProgram::alarmEventAdded, livePage.get(),
                             [&livePage](const alarms::Event& event) { headless::showAlarm(*livePage, event); });
        }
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
    headless::stopPublishers(*publishers);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "currentsense";
    const core::CommandLine options =
        core::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const std::optional<int> status = headless::answerWithoutRunning(options, program)) return *status;
    if (!options.reportFiles.empty()) return headless::runReport(options);
    if (!options.openFiles.empty())
        return app::runRecordingProgram(argc, argv, options.openFiles, options.compareFiles);
    if (options.headless) {
        headless::handOverToLoggerProgram(argv);
        return headless::runLoggerProgram(argc, argv, options);
    }

    headless::Startup startup;
    if (const std::optional<int> status = headless::takeStartup(options, startup)) return *status;
    return runWindow(argc, argv, options, startup.calibration, std::move(startup.alarmOptions), startup.publishing);
}
