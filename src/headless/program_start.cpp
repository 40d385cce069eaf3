/*
 * Start-up steps shared by the window program and the logger program, taken before any acquisition
 * begins. answerWithoutRunning settles --help, --version and parse errors with an exit status.
 * takeStartup then checks the calibration file, answers --list, reads the publishing settings,
 * claims the board, reads the alarm and station options and fills the Startup record; it returns a
 * status only when the program must end there. makeDriver builds the link driver for the chosen
 * backend, and openStation opens the station. Each failure is reported as one line on standard
 * error through printProblem.
 */
#include "headless/program_start.h"

#include <QSysInfo>
#include <cstdio>

#include "acquire/acquisition.h"
#include "alarms/alarm_options.h"
#include "headless/problem_line.h"
#include "link/backends/board_claim.h"
#include "link/backends/board_listing.h"
#include "link/backends/serial_driver.h"
#include "link/backends/usb_driver.h"
#include "link/sim/simulated_driver.h"
#include "publish/publish_settings.h"
#include "record/calibration_file.h"
#include "station/station.h"
#include "version.h"

namespace headless {
namespace {

// The exit status for a failure depends on the program that runs, and --headless means the logger.
station::Program programOf(const core::CommandLine& options) {
    return options.headless ? station::Program::Logger : station::Program::Window;
}

// --list: one line per attached FTDI controller; none is status 3, as a
// logger that finds no board ends.
int listAttached() {
    std::vector<boardlink::ListedBoard> boards;
    std::string whyNot;
    // A listing that fails and an empty one both end with the logger's NoBoard status, whichever
    // program was started.
    if (!boardlink::listBoards(&boardlink::makeFtdiBus, boardlink::BoardLock::defaultFolder(), boards, whyNot)) {
        printProblem(whyNot);
        return station::exitStatus(station::Failure::NoBoard, station::Program::Logger);
    }
    if (boards.empty()) {
        printProblem("no FTDI controller is attached");
        return station::exitStatus(station::Failure::NoBoard, station::Program::Logger);
    }
    // Boards go to standard output and problems to standard error, so a script can read the list
    // apart from any complaint.
    for (const boardlink::ListedBoard& board : boards) std::printf("%s\n", boardlink::listingLine(board).c_str());
    return 0;
}

}  // namespace

// Help and Version end with status 0 and Error with kUsageError; Run gives nullopt, and the caller
// goes on to start.
std::optional<int> answerWithoutRunning(const core::CommandLine& options, const std::string& programName,
                                        core::UsageOf usage) {
    switch (options.action) {
        case core::CommandLine::Action::Help:
            std::fputs(core::usageText(programName, usage).c_str(), stdout);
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
    return std::nullopt;
}

// Each check that fails prints one line and returns the status to exit with; nullopt means startup
// now holds the options and, for a real board, its claim.
std::optional<int> takeStartup(const core::CommandLine& options, Startup& startup) {
    // Checked before anything else starts, for the window and the logger alike.
    std::optional<record::Calibration> calibration;
    if (!options.calibrationPath.empty()) {
        record::CalibrationLoad load = record::loadCalibration(options.calibrationPath);
        if (!load.calibration) {
            printProblem(load.error);  // names the file and what is wrong with it
            return kUsageError;
        }
        calibration = load.calibration;
    }

    // --list comes after the calibration check, so a bad --calibration file still ends with a
    // usage error, but before any other setting is read or any board is claimed.
    if (options.list) return listAttached();
    std::string error;
    std::optional<publish::PublishSettings> publishing =
        publish::readPublishSettings(options, {QSysInfo::machineHostName().toStdString(), publish::boardName(options)},
                                     &publish::processEnvironment, error);
    if (!publishing) {
        printProblem(error);
        return kUsageError;
    }
    // The simulated board needs no claim; a real one is claimed by --board or --port, and the
    // claim is held in startup.boardLock.
    if (options.backend != core::Backend::Simulated) {
        const std::string refusal = boardlink::claimBoard(options.board, options.port, startup.boardLock);
        // An empty refusal means the claim succeeded.
        if (!refusal.empty()) {
            printProblem(refusal);
            return station::exitStatus(station::Failure::NoBoard, programOf(options));
        }
    }

    std::optional<alarms::AlarmOptions> alarmOptions;
    // Alarm options are read only when --alarms names a file; otherwise startup.options.alarms is
    // left empty.
    if (!options.alarmsPath.empty()) {
        alarmOptions = alarms::readAlarmOptions(options, error);
        if (!alarmOptions) {
            printProblem(error);
            return kUsageError;
        }
    }
    std::optional<station::Options> read = station::readOptions(options, error);
    if (!read) {
        printProblem(error);
        return kUsageError;
    }
    startup.options = std::move(*read);
    // These three are set after the move, so the record readOptions returned cannot overwrite
    // them.
    startup.options.calibration = calibration;
    startup.options.publishing = std::move(*publishing);
    startup.options.alarms = std::move(alarmOptions);
    return std::nullopt;
}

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
    // Usb falls out of the switch; the driver picks the controller whose serial number is
    // options.board, or the first one when that is empty.
    return std::make_shared<boardlink::UsbDriver>(boardlink::makeFtdiBus(), options.board);
}

// On failure, prints the station's problem and returns false, and the logger program then exits
// with a usage error; on success, prints every warning and returns true.
bool openStation(station::Station& station) {
    const station::Result opened = station.open();
    if (!opened.ok()) {
        printProblem(opened.problem);
        return false;
    }
    for (const std::string& warning : station.warnings()) printProblem(warning);
    return true;
}

}  // namespace headless
