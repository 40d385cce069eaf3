#include "headless/program_start.h"

#include <QSysInfo>
#include <cstdio>

#include "acquire/acquisition.h"
#include "alarms/event.h"
#include "alarms/monitor.h"
#include "headless/headless_options.h"
#include "headless/logger.h"
#include "headless/problem_line.h"
#include "link/backends/board_claim.h"
#include "link/backends/board_listing.h"
#include "link/backends/serial_driver.h"
#include "link/backends/usb_driver.h"
#include "link/sim/simulated_driver.h"
#include "publish/publishers.h"
#include "record/calibration_file.h"
#include "remote/listen_address.h"
#include "remote/remote_control.h"
#include "remote/server.h"
#include "version.h"
#include "web/live_endpoint.h"

namespace headless {
namespace {

// --list: one line per attached FTDI controller; none is status 3, as a
// logger that finds no board ends.
int listAttached() {
    std::vector<boardlink::ListedBoard> boards;
    std::string whyNot;
    if (!boardlink::listBoards(&boardlink::makeFtdiBus, boardlink::BoardLock::defaultFolder(), boards, whyNot)) {
        printProblem(whyNot);
        return kNoBoard;
    }
    if (boards.empty()) {
        printProblem("no FTDI controller is attached");
        return kNoBoard;
    }
    for (const boardlink::ListedBoard& board : boards) std::printf("%s\n", boardlink::listingLine(board).c_str());
    return 0;
}

}  // namespace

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

std::optional<int> takeStartup(const core::CommandLine& options, Startup& startup) {
    // Checked before anything else starts, for the window and the logger alike.
    if (!options.calibrationPath.empty()) {
        record::CalibrationLoad load = record::loadCalibration(options.calibrationPath);
        if (!load.calibration) {
            printProblem(load.error);  // names the file and what is wrong with it
            return kUsageError;
        }
        startup.calibration = std::move(load.calibration);
    }

    if (options.list) return listAttached();
    std::string publishError;
    std::optional<publish::PublishSettings> publishing =
        publish::readPublishSettings(options, {QSysInfo::machineHostName().toStdString(), publish::boardName(options)},
                                     &publish::processEnvironment, publishError);
    if (!publishing) {
        printProblem(publishError);
        return kUsageError;
    }
    startup.publishing = std::move(*publishing);
    if (options.backend != core::Backend::Simulated) {
        const std::string refusal = boardlink::claimBoard(options.board, options.port, startup.boardLock);
        if (!refusal.empty()) {
            printProblem(refusal);
            return options.headless ? kNoBoard : 1;
        }
    }

    if (!options.alarmsPath.empty()) {
        std::string error;
        startup.alarmOptions = alarms::readAlarmOptions(options, error);
        if (!startup.alarmOptions) {
            printProblem(error);
            return kUsageError;
        }
    }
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
    return std::make_shared<boardlink::UsbDriver>(boardlink::makeFtdiBus(), options.board);
}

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

void stopPublishers(publish::Publishers& publishers) {
    publishers.stop();
    for (const publish::Delivery& delivery : publishers.deliveries())
        std::fprintf(stderr, "%s\n", publish::deliveryText(delivery).c_str());
}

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

bool startRemote(const core::CommandLine& options, acquire::Acquisition& acquisition, record::Session& session,
                 std::unique_ptr<remote::RemoteControl>& control) {
    if (options.remote.empty()) return true;
    std::string error, warning;
    std::chrono::milliseconds idle = remote::Server::kDefaultIdleTimeout;
    if (!options.remoteIdle.empty()) {
        const std::optional<std::chrono::seconds> given = parseDuration(options.remoteIdle, error);
        if (!given) {
            printProblem("--remote-idle " + error);
            return false;
        }
        idle = *given;
    }
    control = remote::RemoteControl::start(acquisition, session, {core::linkText(options)}, options.remote,
                                           options.remoteDir, idle, error, warning);
    if (!control) {
        printProblem(error);
        return false;
    }
    if (!warning.empty()) printProblem(warning);
    return true;
}

bool startHttp(const core::CommandLine& options, const std::string& board, acquire::Acquisition& acquisition,
               const record::Session& session, const alarms::Monitor* alarms,
               std::unique_ptr<web::LiveEndpoint>& endpoint) {
    if (options.http.empty()) return true;
    std::string error;
    const std::optional<remote::ListenAddress> address = remote::parseListenAddress(options.http, error, "--http");
    if (!address) {
        printProblem(error);
        return false;
    }
    endpoint = std::make_unique<web::LiveEndpoint>(
        acquisition, session, web::EndpointInfo{board, core::linkText(options), CURRENTSENSE_VERSION});
    if (alarms) {
        for (const alarms::Rule& rule : alarms->rules().rules()) endpoint->addAlarmRule(rule.name, rule.circuit);
    }
    if (!endpoint->listen(QHostAddress(QString::fromStdString(address->host)), address->port, error)) {
        printProblem(error);
        endpoint.reset();
        return false;
    }
    if (!address->loopback) printProblem(remote::exposureWarning(*address, "the live page", "watch the board"));
    return true;
}

void showAlarm(web::LiveEndpoint& endpoint, const alarms::Event& event) {
    if (event.kind == alarms::Event::Kind::Note) return;
    endpoint.alarmChanged({event.name, event.circuit, event.quantity, event.kind == alarms::Event::Kind::Fired,
                           event.utcMs, event.value});
}

}  // namespace headless
