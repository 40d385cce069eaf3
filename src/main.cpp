// Program entry of the window program: the command line chooses the link to
// the board, then the window is created, loaded, shown and run until it
// unloads itself. --headless is the logger program's: handed over to it, or
// run here when it is not installed beside this program.

#include <QApplication>
#include <optional>
#include <string>
#include <utility>

#include "acquire/acquisition.h"
#include "app/recording_program.h"
#include "app/window_program.h"
#include "core/command_line.h"
#include "headless/logger_program.h"
#include "headless/program_start.h"
#include "headless/report.h"
#include "link/controller_link.h"
#include "panel/FormMain.h"
#include "panel/fonts.h"
#include "station/station.h"

namespace {

using headless::printProblem;

int runWindow(int argc, char** argv, const core::CommandLine& line, station::Options options) {
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    boardlink::ControllerLink link(headless::makeDriver(line));
    acquire::Acquisition acquisition(link);
    station::Station station(acquisition, std::move(options));
    if (!headless::openStation(station)) return headless::kUsageError;
    constexpr station::Program kWindow = station::Program::Window;

    int status = 0;
    {
        app::WindowProgram program(station);
        program.nameBoard(station.options().publishing.tags.board, !line.board.empty());
        if (std::string error; !program.setRecordingLimits(line.rotate, line.minFree, error)) {
            printProblem(error);
            return headless::kUsageError;
        }
        if (const station::Result recording = station.recordFromStart(); !recording.ok()) {
            printProblem(recording.problem);
            return station::exitStatus(recording.failure, kWindow);
        }
        if (line.trends) program.openTrendsAtStart();
        QObject::connect(&program, &app::WindowProgram::finished, &app, &QApplication::quit, Qt::QueuedConnection);
        program.start();
        status = QApplication::exec();
        // The window closes itself without a word when the board is missing
        // or stops answering; a terminal still deserves to know which.
        if (!program.form().failureReason().empty()) {
            printProblem(program.form().failureReason());
            status = station::exitStatus(station::Failure::BoardStopped, kWindow);
        }
    }
    station.closePublishers();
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
    return runWindow(argc, argv, options, std::move(startup.options));
}
