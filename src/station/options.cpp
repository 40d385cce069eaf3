/*
 * Builds an Options record from the parsed command line, reading each option's text through the
 * strict parsers and stopping at the first one that is refused. Each failure message is the
 * parser's text with the option's flag in front, so one `why` string serves every option. Options
 * left empty keep the struct's defaults. The plain strings and flags are copied as they are.
 */
#include "station/options.h"

#include "remote/server.h"
#include "station/option_values.h"

namespace station {

std::optional<Options> readOptions(const core::CommandLine& options, std::string& error) {
    Options settings;
    std::string why;
    // Left out only with remote control, whose client chooses them.
    if (!options.circuits.empty()) {
        const std::optional<uint8_t> circuits = parseCircuitList(options.circuits, why);
        if (!circuits) {
            error = "--circuits " + why;
            return std::nullopt;
        }
        settings.circuits = *circuits;
    }
    if (!options.duration.empty()) {
        settings.duration = parseDuration(options.duration, why);
        if (!settings.duration) {
            error = "--duration " + why;
            return std::nullopt;
        }
    }
    // The window's gain is the user's pick in its gain list.
    if (options.headless && !options.gain.empty()) {
        settings.gain = parseGain(options.gain, why);
        if (!settings.gain) {
            error = "--gain " + why;
            return std::nullopt;
        }
    }
    // The board's jumpers, not the program, set circuit 3's gain: the
    // readings mean nothing unless the user says which one they are set to.
    constexpr uint8_t kCircuit3 = 1U << 2;
    // This check runs after --circuits and --gain are read. Outside headless mode settings.gain
    // stays empty, so a circuit list naming circuit 3 ends the read here.
    if ((settings.circuits & kCircuit3) != 0 && !settings.gain) {
        error = "circuit 3 needs --gain G, the gain its jumpers are set to (10, 12.5, 20, 25, 40 or 50)";
        return std::nullopt;
    }
    if (!options.rotate.empty()) {
        const std::optional<record::Rotation> rotation = record::parseRotation(options.rotate, why);
        if (!rotation) {
            error = "--rotate " + why;
            return std::nullopt;
        }
        settings.rotation = *rotation;
    }
    if (!options.minFree.empty()) {
        const std::optional<uint64_t> bytes = record::parseByteSize(options.minFree, why);
        if (!bytes) {
            error = "--min-free " + why;
            return std::nullopt;
        }
        settings.minFreeBytes = *bytes;
    }
    settings.remoteAddress = options.remote;
    settings.remoteFolder = options.remoteDir;
    settings.httpAddress = options.http;
    // The server's default holds unless --remote-idle reads. The parsed seconds convert into the
    // millisecond field without loss.
    settings.remoteIdle = remote::Server::kDefaultIdleTimeout;
    if (!options.remoteIdle.empty()) {
        const std::optional<std::chrono::seconds> idle = parseDuration(options.remoteIdle, why);
        if (!idle) {
            error = "--remote-idle " + why;
            return std::nullopt;
        }
        settings.remoteIdle = *idle;
    }
    // Only the logger shrinks its history; the window keeps the struct's default depth.
    if (options.headless) settings.historyDepth = kLoggerHistoryDepth;
    settings.alarmsPath = options.alarmsPath;
    settings.failOnAlarm = options.failOnAlarm;
    settings.recordPath = options.recordPath;
    settings.overwrite = options.overwrite;
    settings.linkText = core::linkText(options);
    return settings;
}

}  // namespace station
