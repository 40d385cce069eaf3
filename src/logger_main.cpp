// Program entry of the logger program: the headless logger on its own, with
// Qt Core and Network only, for long unattended runs. It takes the window
// program's command line; --headless is implied.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "headless/logger_program.h"
#include "headless/program_start.h"
#include "headless/report.h"

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "currentsense-logger";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // --list goes alone; everything else is a logger's run, as typed or as
    // the window program handed it over.
    const auto given = [&args](const char* option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    // --report reads a recording and runs nothing.
    if (!given("--headless") && !given("--list") && !given("--report")) args.insert(args.begin(), "--headless");
    const core::CommandLine options = core::parseCommandLine(args);
    if (const std::optional<int> status =
            headless::answerWithoutRunning(options, program, core::UsageOf::LoggerProgram))
        return *status;
    if (!options.reportFiles.empty()) return headless::runReport(options);
    return headless::runLoggerProgram(argc, argv, options);
}
