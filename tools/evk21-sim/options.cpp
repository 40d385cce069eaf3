/*
 * Turns the command-line arguments into an Options value, scanning them left to right. --help or
 * -h ends the scan at once, but an error found before it wins. --garbage is the only option
 * without a value; every name that takesValue accepts consumes the next argument, whatever it
 * looks like. The first bad argument ends the scan with Action::Error and a one-line message. A
 * repeated option overwrites its earlier value, except --step, whose steps add up in order.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace evk21sim {
namespace {

Options failure(std::string message) {
    Options o;
    o.action = Options::Action::Error;
    o.error = std::move(message);
    return o;
}

// This list decides which names reach the value branches. A listed name without its own branch in
// parseOptions would be treated as --log.
bool takesValue(const std::string& name) {
    static const char* const kNames[] = {"--id",    "--drop-every",  "--reply-length", "--hang-up-after",
                                         "--noise", "--jumper-gain", "--freeze-time",  "--log",
                                         "--step"};
    for (const char* known : kNames) {
        if (name == known) return true;
    }
    return false;
}

bool parseCount(const std::string& text, long& out) {
    // The sign check makes strtol's own sign handling unreachable, so "-3" and "+3" are both
    // rejected.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits, so "12abc" fails on the leftover 'a'. The upper limit keeps
    // later casts to int in range.
    if (errno != 0 || *end != '\0' || value > 1000000000L) return false;
    out = value;
    return true;
}

bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // Unlike parseCount, signs and exponents pass here; "inf" and "nan" are rejected as not
    // finite.
    if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            o.action = Options::Action::Help;
            return o;
        }
        if (name == "--garbage") {
            o.faults.garbage = true;
            continue;
        }
        if (!takesValue(name)) return failure("unknown argument '" + name + "' (try --help)");
        if (i + 1 >= args.size()) return failure(name + " needs a value (try --help)");
        // The value is taken as is, so "--id --garbage" sets the identification to "--garbage".
        const std::string& value = args[++i];
        long count = 0;
        double number = 0;
        if (name == "--id") {
            o.faults.identification = value;
        } else if (name == "--drop-every") {
            if (!parseCount(value, count)) return failure("--drop-every needs a whole number >= 0");
            o.faults.dropEvery = static_cast<int>(count);
        } else if (name == "--reply-length") {
            if (!parseCount(value, count) || count > 4096)
                return failure("--reply-length needs a whole number 0..4096");
            o.faults.replyLength = static_cast<int>(count);
        } else if (name == "--hang-up-after") {
            if (!parseCount(value, count)) return failure("--hang-up-after needs a whole number >= 0");
            // The model counts the reading command that finds the controller
            // gone; here N commands are still answered.
            o.faults.goneAfterScans = count + 1;
        } else if (name == "--jumper-gain") {
            // Zero and negative gains are rejected.
            if (!parseNumber(value, number) || number <= 0) return failure("--jumper-gain needs a positive number");
            o.jumperGain = number;
        } else if (name == "--noise") {
            if (!parseCount(value, count) || count > 100000)
                return failure("--noise needs a whole number of codes >= 0");
            o.noiseCodes = static_cast<int>(count);
        } else if (name == "--step") {
            const auto step = boardlink::sim::parseProfileStep(value);
            if (!step) return failure("--step needs CIRCUIT:current=VALUE@CYCLE or CIRCUIT:voltage=VALUE@CYCLE");
            o.profile.push_back(*step);
        } else if (name == "--freeze-time") {
            if (!parseNumber(value, number) || number < 0)
                return failure("--freeze-time needs a number of seconds >= 0");
            o.frozenSeconds = number;
        } else {
            // Only --log reaches this branch. An empty name is refused because an empty logPath
            // means "no log".
            if (value.empty()) return failure("--log needs a file name or -");
            o.logPath = value;
        }
    }
    // Options not given keep their defaults and the action stays Run.
    return o;
}

// The text repeats the limits that parseOptions enforces; keep the two in step when changing
// either.
std::string usageText(const std::string& programName) {
    return "Usage: " + programName +
           " [options]\n"
           "Plays the EVK21 board's USB controller on a pseudo-terminal. The first line\n"
           "printed is the path of its serial end: run 'currentsense --port PATH'.\n"
           "Runs until interrupted (Ctrl+C or SIGTERM).\n"
           "\n"
           "  --id TEXT           reply to the identification query\n"
           "                      (default \"QZA4480 EVK21B CURRENT SENSE\"; '' = no reply)\n"
           "  --reply-length N    bytes in every reading reply: 7 is right, 0..6 short, 8+ long\n"
           "  --drop-every N      leave every Nth reading command unanswered\n"
           "  --garbage           reading replies that are not hexadecimal\n"
           "  --hang-up-after N   answer N reading commands, then the controller is gone:\n"
           "                      the pseudo-terminal is closed, so every later read, write\n"
           "                      and open of its serial end fails\n"
           "  --jumper-gain G     gain set by circuit 3's jumpers (10, 12.5, 20, 25, 40, 50)\n"
           "  --noise CODES       converter noise in codes (default 3; 0 = exact)\n"
           "  --freeze-time S     hold the loads where they are S seconds after power-up\n"
           "  --step C:Q=V@N      from scan cycle N on (13 readings a cycle, from 0) circuit\n"
           "                      C's Q (current or voltage) is V, e.g. 1:current=6@20;\n"
           "                      may be given more than once\n"
           "  --log FILE          one line per received command: seconds since start,\n"
           "                      bytes the host sent for it, its text; '-' = stderr\n"
           "  --help              this text\n";
}

}  // namespace evk21sim
