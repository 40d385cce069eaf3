#include "core/command_line.h"

namespace core {
namespace {

CommandLine failure(std::string message) {
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.error = std::move(message);
    return c;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    bool linkChosen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (a == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        std::string port;
        if (a == "--simulate") {
            if (linkChosen) return failure("choose one link: --simulate or --port, once");
            result.backend = Backend::Simulated;
        } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
            if (linkChosen) return failure("choose one link: --simulate or --port, once");
            if (a == "--port") {
                if (i + 1 >= args.size() || args[i + 1].empty()) return failure("--port needs a device path");
                port = args[++i];
            } else {
                port = a.substr(7);
                if (port.empty()) return failure("--port needs a device path");
            }
            result.backend = Backend::Serial;
            result.port = port;
        } else {
            return failure("unknown argument '" + a + "' (try --help)");
        }
        linkChosen = true;
    }
    return result;
}

std::string usageText(const std::string& programName) {
    return "Usage: " + programName + " [--simulate | --port PATH]\n"
           "Front panel of the EVK21 current-sense evaluation board.\n"
           "\n"
           "  (no option)    the board on USB: the first FTDI controller attached\n"
           "  --port PATH    the board's controller as a serial port, e.g. /dev/ttyUSB0\n"
           "  --simulate     a simulated EVK21 board built into the program\n"
           "  --help         this text\n"
           "  --version      the program's version\n"
           "\n"
           "Without a board that identifies itself the window closes again after a moment.\n"
           "USB access without root: install the udev rule shipped with the program\n"
           "(see the README, 'Running with the real board') and plug the board in again.\n";
}

}  // namespace core
