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
           "Without a board that identifies itself the window closes again after a moment;\n"
           "the same happens when the USB controller is missing or may not be opened.\n"
           "\n"
           "USB access without root needs the udev rule 60-evk21.rules, which opens FTDI\n"
           "controllers (vendor 0403) to the logged-in user and to the group plugdev.\n"
           "Installed with the program it is in PREFIX/lib/udev/rules.d (udev reads\n"
           "/usr/lib/udev/rules.d and /etc/udev/rules.d); from the sources:\n"
           "  sudo cp packaging/linux/60-evk21.rules /etc/udev/rules.d/\n"
           "  sudo udevadm control --reload-rules\n"
           "then unplug the board and plug it in again.\n";
}

}  // namespace core
