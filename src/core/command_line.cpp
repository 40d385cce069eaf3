/*
 * Turns the program's arguments into a CommandLine and builds its help text. parseCommandLine
 * walks the arguments once. Each one is split at '=' and looked up first in the table of the
 * program's own options, whose apply functions fill the result and refuse repeats or a second
 * link. Failing that it is looked up among the toolkit's options, which are stepped over together
 * with their values. Bare words after --report, --open or --compare join that option's file list.
 * Help and version end the walk at once, the first error ends it as an Error result, and
 * checkCombination then judges the options together. usageText assembles the window or logger help
 * from fixed sections, and linkText names the chosen link in a few words.
 */
#include "core/command_line.h"

namespace core {
namespace {

// One option of the program's own. `apply` records it, or returns why it
// cannot be taken (one line, without the program name).
struct OwnOption {
    const char* name;
    const char* valueName;  // null for an option without a value
    // Returns an empty string when the option is taken. For an option without valueName,
    // takeOwnOption passes an empty value, and those apply functions ignore it.
    std::string (*apply)(CommandLine& result, const std::string& value);
};

// The three link options share one slot. Usb with no board is the untouched default, so any
// earlier --simulate, --port or --board makes this refuse. For example, in "--port a --simulate"
// the first sets Serial, and the second finds the backend no longer Usb and fails.
std::string chooseLink(CommandLine& result, Backend backend, const std::string& port) {
    if (result.backend != Backend::Usb || !result.board.empty()) {
        return "choose one link: --simulate, --port or --board, once";
    }
    result.backend = backend;
    result.port = port;
    return {};
}

// Once-only is judged by emptiness. takeOwnOption refuses empty values before apply runs, so an
// empty field always means the option has not been given yet.
std::string takeValueOnce(std::string& field, const char* name, const std::string& value) {
    if (!field.empty()) return std::string("give ") + name + " once";
    field = value;
    return {};
}

// The flag counterpart of takeValueOnce: a flag already set refuses a second mention, with the
// option's name in the message.
std::string setFlagOnce(bool& flag, const char* name) {
    if (flag) return std::string("give ") + name + " once";
    flag = true;
    return {};
}

// Secrets never come from the command line, where every user of the machine
// can read them in the process list: refused with where they go instead.
std::string refuseSecret(const char* name, const char* variable) {
    // The message names the environment variable as the only place the secret is taken from;
    // nothing is stored in the result.
    return std::string(name) + " is refused: a secret on the command line is visible to every user; set " + variable +
           " in the environment instead";
}

// findOwn searches this table by exact name, so "--remote-dir" is an entry of its own and not
// --remote with a suffix. A null valueName makes an option a flag. The two secret entries are
// flags too, so they refuse whether or not a value follows them.
const OwnOption kOwnOptions[] = {
    {"--simulate", nullptr, [](CommandLine& r, const std::string&) { return chooseLink(r, Backend::Simulated, {}); }},
    {"--port", "a device path",
     [](CommandLine& r, const std::string& path) { return chooseLink(r, Backend::Serial, path); }},
    {"--board", "an FTDI serial number (see --list)",
     [](CommandLine& r, const std::string& v) {
         // Refused after --simulate or --port. A second --board passes this test but reaches
         // takeValueOnce, which refuses it because board is already filled. chooseLink likewise
         // refuses --port or --simulate after --board.
         if (r.backend != Backend::Usb) return std::string("choose one link: --simulate, --port or --board, once");
         return takeValueOnce(r.board, "--board", v);
     }},
    {"--list", nullptr, [](CommandLine& r, const std::string&) { return setFlagOnce(r.list, "--list"); }},
    {"--record", "a file name (- for standard output)",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.recordPath, "--record", v); }},
    {"--calibration", "a file name",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.calibrationPath, "--calibration", v); }},
    {"--trends", nullptr, [](CommandLine& r, const std::string&) { return setFlagOnce(r.trends, "--trends"); }},
    {"--headless", nullptr, [](CommandLine& r, const std::string&) { return setFlagOnce(r.headless, "--headless"); }},
    {"--circuits", "a list of circuits such as 1,4,6",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.circuits, "--circuits", v); }},
    {"--duration", "a duration such as 90, 90s, 15m or 2h",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.duration, "--duration", v); }},
    {"--gain", "one of the gains 10, 12.5, 20, 25, 40, 50",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.gain, "--gain", v); }},
    {"--overwrite", nullptr,
     [](CommandLine& r, const std::string&) { return setFlagOnce(r.overwrite, "--overwrite"); }},
    {"--alarms", "a rules file",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.alarmsPath, "--alarms", v); }},
    {"--pre", "a number of cycles",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.preCycles, "--pre", v); }},
    {"--post", "a number of cycles",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.postCycles, "--post", v); }},
    {"--rotate", "a period or size such as 1h, 1d or 100MB",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.rotate, "--rotate", v); }},
    {"--min-free", "a size such as 200MB",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.minFree, "--min-free", v); }},
    {"--fail-on-alarm", nullptr,
     [](CommandLine& r, const std::string&) { return setFlagOnce(r.failOnAlarm, "--fail-on-alarm"); }},
    {"--mqtt", "a broker URL such as mqtt://host:1883",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.mqttUrl, "--mqtt", v); }},
    {"--mqtt-ca", "a CA certificate file",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.mqttCa, "--mqtt-ca", v); }},
    {"--mqtt-user", "a user name",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.mqttUser, "--mqtt-user", v); }},
    {"--mqtt-topic", "a topic root such as lab/rack1/board7",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.mqttTopic, "--mqtt-topic", v); }},
    {"--mqtt-queue", "a number of cycles",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.mqttQueue, "--mqtt-queue", v); }},
    {"--mqtt-password", nullptr,
     [](CommandLine&, const std::string&) { return refuseSecret("--mqtt-password", "CURRENTSENSE_MQTT_PASSWORD"); }},
    {"--influx", "a database write URL such as http://host:8428/write",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.influxUrl, "--influx", v); }},
    {"--influx-token", nullptr,
     [](CommandLine&, const std::string&) { return refuseSecret("--influx-token", "CURRENTSENSE_INFLUX_TOKEN"); }},
    {"--remote", "[HOST:]PORT, e.g. 5025",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.remote, "--remote", v); }},
    {"--http", "[HOST:]PORT, e.g. 9121",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.http, "--http", v); }},
    {"--report", "a recording (one or more files)",
     [](CommandLine& r, const std::string& v) {
         // Only the first file comes through here; parseCommandLine appends the rest to the same
         // list. So a list that is not empty here means --report was given earlier.
         if (!r.reportFiles.empty()) return std::string("give --report once");
         r.reportFiles.push_back(v);
         return std::string();
     }},
    {"--open", "a recording (one or more files)",
     [](CommandLine& r, const std::string& v) {
         // As for --report: the first file only, the rest are appended by the parse loop.
         if (!r.openFiles.empty()) return std::string("give --open once");
         r.openFiles.push_back(v);
         return std::string();
     }},
    {"--compare", "a recording (one or more files)",
     [](CommandLine& r, const std::string& v) {
         // As for --report and --open: the first file only.
         if (!r.compareFiles.empty()) return std::string("give --compare once");
         r.compareFiles.push_back(v);
         return std::string();
     }},
    {"--from", "a row time such as 2026-12-13T11:40:01.423Z or seconds since the start",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.from, "--from", v); }},
    {"--to", "a row time such as 2026-12-13T11:40:01.423Z or seconds since the start",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.to, "--to", v); }},
    {"--json", nullptr, [](CommandLine& r, const std::string&) { return setFlagOnce(r.json, "--json"); }},
    {"--remote-dir", "a folder",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.remoteDir, "--remote-dir", v); }},
    {"--remote-idle", "a duration such as 90, 90s, 15m or 2h",
     [](CommandLine& r, const std::string& v) { return takeValueOnce(r.remoteIdle, "--remote-idle", v); }},
};

// Without --mqtt the four MQTT sub-options are refused, and the first one set, in this fixed
// order, is named. --influx and the secret options are not checked here.
std::string checkPublishing(const CommandLine& c) {
    if (!c.mqttUrl.empty()) return {};
    const char* mqttOnly = !c.mqttCa.empty()      ? "--mqtt-ca"
                           : !c.mqttUser.empty()  ? "--mqtt-user"
                           : !c.mqttTopic.empty() ? "--mqtt-topic"
                           : !c.mqttQueue.empty() ? "--mqtt-queue"
                                                  : nullptr;
    return mqttOnly ? std::string(mqttOnly) + " belongs to --mqtt URL" : std::string();
}

// True for anything that belongs to a live run. --pre, --post, --fail-on-alarm, --remote-dir,
// --remote-idle and the MQTT sub-options are not counted here.
bool hasRunOptions(const CommandLine& c) {
    return c.backend != Backend::Usb || !c.board.empty() || c.list || !c.recordPath.empty() ||
           !c.calibrationPath.empty() || c.trends || !c.alarmsPath.empty() || !c.circuits.empty() ||
           !c.duration.empty() || !c.gain.empty() || c.overwrite || !c.rotate.empty() || !c.minFree.empty() ||
           !c.mqttUrl.empty() || !c.influxUrl.empty() || !c.remote.empty() || !c.http.empty() || c.headless;
}

// A report reads files and prints, --open shows them: nothing of a run goes
// with either.
std::string checkRecordingReads(const CommandLine& c) {
    // A reference needs something to lie over, so --compare without --open is refused before
    // anything else is looked at.
    if (!c.compareFiles.empty() && c.openFiles.empty()) return "--compare belongs to --open FILE...";
    if (!c.openFiles.empty()) {
        // --open refuses --report, every run option and the report filters --from, --to and
        // --json.
        if (!c.reportFiles.empty() || hasRunOptions(c) || !c.from.empty() || !c.to.empty() || c.json) {
            return "--open FILE... goes alone: it shows a recording, with no board";
        }
        return {};
    }
    // When neither a report nor an open is given, only the report filters can be out of place. The
    // first of --from, --to and --json that is set is named.
    if (c.reportFiles.empty()) {
        const char* reportOnly = !c.from.empty() ? "--from" : !c.to.empty() ? "--to" : c.json ? "--json" : nullptr;
        return reportOnly ? std::string(reportOnly) + " belongs to --report FILE..." : std::string();
    }
    // A report keeps its three filters but nothing of a run.
    if (hasRunOptions(c)) return "--report FILE... goes alone, with --from, --to and --json only";
    return {};
}

// Whether the options given fit together; the first misfit, or nothing.
std::string checkCombination(const CommandLine& c) {
    // Order matters. Reading a recording is judged first, and once that passes, none of the run
    // checks below are applied.
    if (std::string error = checkRecordingReads(c); !error.empty()) return error;
    if (!c.reportFiles.empty() || !c.openFiles.empty()) return {};
    if (std::string error = checkPublishing(c); !error.empty()) return error;
    // --list refuses another link, --board, --headless and --record. Other run options are not
    // tested against it here.
    if (c.list && (c.backend != Backend::Usb || !c.board.empty() || c.headless || !c.recordPath.empty())) {
        return "--list goes alone: it prints the attached controllers and ends";
    }
    // Capture lengths and --fail-on-alarm need rules to act on. The first of --pre, --post and
    // --fail-on-alarm that is set is named, in that order.
    if (c.alarmsPath.empty()) {
        const char* alarmsOnly = !c.preCycles.empty()    ? "--pre"
                                 : !c.postCycles.empty() ? "--post"
                                 : c.failOnAlarm         ? "--fail-on-alarm"
                                                         : nullptr;
        if (alarmsOnly) return std::string(alarmsOnly) + " goes with --alarms FILE";
    }
    // The two client settings are refused without a --remote listener to apply to.
    if (!c.remoteDir.empty() && c.remote.empty()) return "--remote-dir goes with --remote [HOST:]PORT";
    if (!c.remoteIdle.empty() && c.remote.empty()) return "--remote-idle goes with --remote [HOST:]PORT";
    // A window run refuses the logger's options with a hint to add --headless, and nothing further
    // is checked for it.
    if (!c.headless) {
        const char* loggerOnly = !c.circuits.empty()   ? "--circuits"
                                 : !c.duration.empty() ? "--duration"
                                 : !c.gain.empty()     ? "--gain"
                                 : c.overwrite         ? "--overwrite"
                                 : c.failOnAlarm       ? "--fail-on-alarm"
                                                       : nullptr;
        if (loggerOnly) return std::string(loggerOnly) + " belongs to the headless logger: add --headless";
        return {};
    }
    // With remote control a client chooses the circuits and the recording.
    if (c.circuits.empty() && c.remote.empty()) return "a logging run needs --circuits LIST, e.g. --circuits 1,4,6";
    if (c.recordPath.empty() && c.remote.empty()) return "a logging run needs --record FILE (- for standard output)";
    // Reached only when --headless is given, so --trends is refused here and nowhere else.
    if (c.trends) return "--trends opens a window, which a logging run has not";
    return {};
}

// Options that the window toolkit takes out of the arguments itself when the
// application object is created, with one dash or two. The command line is
// read before that (help and version need no display), so they are passed
// over here with their values, in the forms the toolkit accepts.
enum class ToolkitValue { None, Next, NextOrInline };

// value says what the toolkit option takes. None takes nothing, Next takes the following argument
// only, and NextOrInline takes that or a value after "=".
struct ToolkitOption {
    const char* name;
    ToolkitValue value;
};

// The names are stored without dashes. findToolkit strips one or two leading dashes before
// matching, so "-style" and "--style" both match the same entry.
const ToolkitOption kToolkitOptions[] = {
    {"platform", ToolkitValue::Next},
    {"platformpluginpath", ToolkitValue::Next},
    {"platformtheme", ToolkitValue::Next},
    {"plugin", ToolkitValue::Next},
    {"qwindowgeometry", ToolkitValue::Next},
    {"qwindowicon", ToolkitValue::Next},
    {"qwindowtitle", ToolkitValue::Next},
    {"geometry", ToolkitValue::Next},
    {"title", ToolkitValue::Next},
    {"icon", ToolkitValue::Next},
    {"display", ToolkitValue::Next},
    {"name", ToolkitValue::Next},
    {"visual", ToolkitValue::Next},
    {"session", ToolkitValue::Next},
    {"style", ToolkitValue::NextOrInline},
    {"stylesheet", ToolkitValue::NextOrInline},
    {"qmljsdebugger", ToolkitValue::NextOrInline},
    {"reverse", ToolkitValue::None},
    {"widgetcount", ToolkitValue::None},
    {"nograb", ToolkitValue::None},
    {"dograb", ToolkitValue::None},
    {"testability", ToolkitValue::None},
};

// Only action and error are set; every other field keeps its default. Whatever the parse had
// gathered so far is dropped.
CommandLine failure(std::string message) {
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.error = std::move(message);
    return c;
}

// "--name=value" gives its value inline; "--name value" takes the next argument.
struct Split {
    std::string name;
    bool hasInlineValue = false;
    std::string inlineValue;
};

// Splits at the first '=', so "--remote-dir=a=b" gives the name "--remote-dir" and the value
// "a=b". "--open=" gives an inline value that is empty, which takeOwnOption then refuses.
Split splitAtEquals(const std::string& arg) {
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) return {arg, false, {}};
    return {arg.substr(0, eq), true, arg.substr(eq + 1)};
}

// Linear search with exact comparison; a name that differs by a dash or a suffix finds nothing.
const OwnOption* findOwn(const std::string& name) {
    for (const OwnOption& option : kOwnOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// Counts at most two leading dashes and compares the rest exactly. "---style" leaves "-style",
// which matches nothing, and a name with no dash is never a toolkit option.
const ToolkitOption* findToolkit(const std::string& name) {
    std::size_t dashes = 0;
    while (dashes < name.size() && dashes < 2 && name[dashes] == '-') ++dashes;
    if (dashes == 0) return nullptr;
    for (const ToolkitOption& option : kToolkitOptions) {
        if (name.compare(dashes, std::string::npos, option.name) == 0) return &option;
    }
    return nullptr;
}

// The option at args[i], with its value when it takes one: inline after "="
// or the next argument (i then moves on to it). Returns an error or nothing.
std::string takeOwnOption(const OwnOption& option, const Split& split, const std::vector<std::string>& args,
                          std::size_t& i, CommandLine& result) {
    std::string value;
    if (!option.valueName) {
        // A flag given as "--list=x" is refused as taking no value. apply runs first so that a
        // secret option can give its own refusal. For an ordinary flag that call also sets the
        // flag, but the error ends the parse with a fresh CommandLine.
        if (split.hasInlineValue) {
            // An option that refuses a secret says why, whatever follows it.
            const std::string refused = option.apply(result, {});
            return refused.empty() ? split.name + " takes no value" : refused;
        }
    } else {
        if (split.hasInlineValue) {
            value = split.inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        // An empty value, whether inline as in "--record=", an empty next argument or none at the
        // end of the list, gives the same "needs" message.
        if (value.empty()) return split.name + " needs " + option.valueName;
    }
    return option.apply(result, value);
}

// The files an option that takes several gathers.
std::vector<std::string>* fileListOf(const std::string& option, CommandLine& result) {
    // Asked after every own option. For the three options that take several files it returns the
    // list that later bare words extend.
    if (option == "--report") return &result.reportFiles;
    if (option == "--open") return &result.openFiles;
    if (option == "--compare") return &result.compareFiles;
    return nullptr;
}

std::string passOverToolkitOption(const ToolkitOption& option, const Split& split, const std::vector<std::string>& args,
                                  std::size_t& i) {
    // An inline value suits only NextOrInline options. "-platform=x" is reported as an unknown
    // argument, as it was typed.
    if (split.hasInlineValue) {
        if (option.value == ToolkitValue::NextOrInline) return {};
        return "unknown argument '" + args[i] + "' (try --help)";
    }
    if (option.value == ToolkitValue::None) return {};
    // A Next option at the end of the list has nothing to take. Otherwise its value is skipped
    // unchecked, for the toolkit to read.
    if (i + 1 >= args.size()) return split.name + " needs a value";
    ++i;
    return {};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    std::vector<std::string>* files = nullptr;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help and version win over whatever follows them, but not over an error before them.
        // "--help --bogus" gives help, while "--bogus --help" fails at --bogus.
        if (arg == "--help" || arg == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (arg == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        const Split split = splitAtEquals(arg);
        std::string error;
        // "--report a.csv b.csv": the files after the first are the report's
        // too, as are those after --open's and --compare's first, each to
        // the last of these options given.
        if (files != nullptr && !arg.empty() && arg[0] != '-') {
            files->push_back(arg);
            continue;
        }
        if (const OwnOption* own = findOwn(split.name)) {
            error = takeOwnOption(*own, split, args, i, result);
            // Set after the option has taken its first file through takeOwnOption, so that file is
            // not added twice. A later --compare redirects the bare words that follow to its own
            // list.
            if (std::vector<std::string>* list = fileListOf(split.name, result)) files = list;
        } else if (const ToolkitOption* toolkit = findToolkit(split.name)) {
            error = passOverToolkitOption(*toolkit, split, args, i);
        } else {
            error = "unknown argument '" + arg + "' (try --help)";
        }
        if (!error.empty()) return failure(error);
    }
    // Combinations are judged only once every argument has been read, so a misfit is reported
    // after any single-option error earlier in the list.
    if (std::string error = checkCombination(result); !error.empty()) return failure(error);
    return result;
}

namespace {

// The window program's forms: a live run, --open with --compare, and the headless logger, which it
// can run as well.
std::string windowSynopsis(const std::string& name) {
    std::string text = "Usage: " + name + " [--simulate | --port PATH] [--record FILE] [--calibration FILE]\n";
    text += "           [--trends] [--alarms FILE [--pre N] [--post N]]\n";
    text += "           [--rotate 1h|1d|100MB] [--min-free SIZE]\n";
    text += "           [--remote [HOST:]PORT [--remote-dir DIR] [--remote-idle D]]\n";
    text += "           [--http [HOST:]PORT] [Qt options]\n";
    text += "       " + name + " --open FILE... [--compare FILE...] [Qt options]\n";
    text += "       " + name + " --headless --circuits LIST --record FILE [--duration D]\n";
    text += "           [--gain G] [--calibration FILE] [--overwrite] [--simulate | --port PATH]\n";
    text += "           [--alarms FILE [--pre N] [--post N] [--fail-on-alarm]]\n";
    text += "           [--rotate 1h|1d|100MB] [--min-free SIZE]\n";
    return text + "Front panel of the EVK21 current-sense evaluation board.\n";
}

// The logger program's runs are all headless: --headless is taken but not
// needed, and it has no window, Qt options or Trends.
std::string loggerSynopsis(const std::string& name) {
    std::string text = "Usage: " + name + " --circuits LIST --record FILE [--duration D]\n";
    text += "           [--gain G] [--calibration FILE] [--overwrite] [--simulate | --port PATH]\n";
    text += "           [--alarms FILE [--pre N] [--post N] [--fail-on-alarm]]\n";
    text += "           [--rotate 1h|1d|100MB] [--min-free SIZE]\n";
    text += "           [--remote [HOST:]PORT [--remote-dir DIR] [--remote-idle D]]\n";
    text += "           [--http [HOST:]PORT]\n";
    text += "       " + name + " --list\n";
    text += "       " + name + " --report FILE... [--from T] [--to T] [--json]\n";
    return text +
           "Records the EVK21 current-sense evaluation board's readings without a window\n"
           "(no display needed); currentsense --headless runs this program.\n";
}

// Shared by both help texts, right after the synopsis.
const char* const kLinkSection =
    "\n"
    "Link to the board:\n"
    "  (no option)         the board on USB: the first FTDI controller attached\n"
    "  --port PATH         the board's controller as a serial port, e.g. /dev/ttyUSB0\n"
    "  --simulate          a simulated EVK21 board built into the program\n"
    "  --board SERIAL      the board on USB whose FTDI controller has this serial\n"
    "                      number; a board another program uses is refused\n"
    "  --list              print the attached FTDI controllers, whether an EVK21\n"
    "                      board answers on each (one not in use), and end\n"
    "                      (status 3 when there is none)\n";

// Only in the window's help; the logger's leaves it out.
const char* const kWindowSection =
    "\n"
    "Window:\n"
    "  --record FILE       record the readings to a CSV file from the first START\n"
    "  --calibration FILE  load a calibration file at start (a bad one: status 2)\n"
    "  --trends            open the Trends window at start\n"
    "  --alarms FILE       arm the alarm rules of FILE (JSON; a bad one: status 2)\n"
    "  --pre N, --post N   cycles before and after an event that a capture holds\n"
    "                      (60 each unless given)\n"
    "  --rotate R, --min-free SIZE  as for the logger (below), for the recordings\n"
    "                      of this run in place of the record dialogs' choice\n"
    "  --open FILE...      show a recording in a Trends window of its own, with no\n"
    "                      board (several files, a --rotate set, are one recording);\n"
    "                      a file that does not read: one line and status 2\n"
    "  --compare FILE...   with --open: another recording over it as a reference,\n"
    "                      aligned at the start of each, with a table of their figures\n";

const char* const kHeadlessOption =
    "\n"
    "Headless logger (no window, no display needed):\n"
    "  --headless          identify the board, scan it and record without a window\n";

// In both texts: under "Logging:" in the logger's help, and after kHeadlessOption in the window's.
const char* const kLoggerOptions =
    "  --circuits LIST     the circuits to record, e.g. 1,4,6 (required)\n"
    "  --record FILE       the CSV file, - for standard output (required); an\n"
    "                      existing file is kept unless --overwrite is given\n"
    "  --duration D        stop after D: seconds (90, 90s), minutes (15m) or hours\n"
    "                      (2h); without it, run until SIGINT (Ctrl+C) or SIGTERM\n"
    "  --gain G            circuit 3's gain as its jumpers set it: 10, 12.5, 20, 25,\n"
    "                      40 or 50 (required when LIST holds circuit 3)\n"
    "  --calibration FILE  load a calibration file first (a bad one: status 2)\n"
    "  --overwrite         replace FILE if it exists\n"
    "  --alarms FILE       arm the alarm rules of FILE; each event is a '# alarm' line\n"
    "                      in the recording and a line after the summary\n"
    "  --pre N, --post N   cycles before and after an event in a capture (60 each)\n"
    "  --fail-on-alarm     a fired alarm ends the run, after its actions, with status 6\n"
    "  --rotate R          a new file at each boundary: a period on the UTC clock (10s,\n"
    "                      15m, 1h, 1d) or a size (500KB, 100MB, 1GB); each file is\n"
    "                      FILE without .csv, '-', its start time (UTC) and .csv\n"
    "  --min-free SIZE     stop recording (acquisition goes on) when the file system\n"
    "                      has less than SIZE left, e.g. 200MB\n"
    "  With --remote, --circuits and --record may be left out: the logger then\n"
    "  identifies the board and waits for a client to choose and start.\n"
    "  At the end the logger prints on stderr, per circuit, n, min, mean, max and\n"
    "  standard deviation of current and voltage, the charge (A*h) and energy (W*h).\n"
    "  Exit status: 0 the duration ended or a signal stopped it; 2 usage error;\n"
    "  3 no board identified itself; 4 the board stopped answering (the rows up to\n"
    "  then are kept); 5 FILE cannot be written, already exists, or a write failed;\n"
    "  6 an alarm fired (--fail-on-alarm).\n"
    "  A failure prints one line on stderr.\n";

// Only in the logger's help. parseCommandLine itself takes no program, so it accepts --report
// whichever help is shown.
const char* const kReportSection =
    "\n"
    "Report on a recording:\n"
    "  --report FILE...    print the statistics of a recording as the summary at the\n"
    "                      end of a run does: per circuit n, missed, min, mean, max\n"
    "                      and standard deviation of current and voltage, charge and\n"
    "                      energy. Several files (a --rotate set) are one recording.\n"
    "  --from T, --to T    only the rows from or to T: a row time as written in the\n"
    "                      file (2026-12-13T11:40:01.423Z) or seconds since the start\n"
    "                      as in its elapsed_s column (90, 1.5)\n"
    "  --json              one JSON object in place of the text\n"
    "  Exit status: 0, or 2 with one line FILE:LINE: reason when a file does not read.\n";

const char* const kPublishingSection =
    "\n"
    "Publishing (window and logger; a collector that is away never slows a run):\n"
    "  --mqtt URL          publish each cycle to an MQTT broker: mqtt://host[:1883]\n"
    "                      or mqtts://host[:8883] (TLS)\n"
    "  --mqtt-ca FILE      the CA certificate a TLS broker is checked against\n"
    "  --mqtt-user NAME    log in as NAME; the password only from the environment\n"
    "                      variable CURRENTSENSE_MQTT_PASSWORD\n"
    "  --mqtt-topic ROOT   topics ROOT/cycle, ROOT/status and, with --alarms,\n"
    "                      ROOT/alarm (default currentsense/<hostname>/<board>)\n"
    "  --mqtt-queue N      cycles kept while the broker is away (default 100000);\n"
    "                      beyond that the oldest are dropped and counted\n"
    "  --influx URL        write to a time-series database: http://host:8428/write,\n"
    "                      http://host:8086/write?db=DB or .../api/v2/write?org=O&bucket=B\n"
    "                      (token from CURRENTSENSE_INFLUX_TOKEN)\n";

// Ends with a blank line because kHttpSection, which always follows it, begins without one.
const char* const kRemoteSection =
    "\n"
    "Remote control (window and headless logger):\n"
    "  --remote [HOST:]PORT  answer SCPI commands over TCP on PORT (5025 by\n"
    "                      convention); HOST is 127.0.0.1 unless given. Any other\n"
    "                      address lets anyone who can reach this machine drive\n"
    "                      the board. A port in use: status 2.\n"
    "  --remote-dir DIR    the folder file names sent by a client are relative to\n"
    "                      (default: the working folder at start)\n"
    "  --remote-idle D     close a client that sends nothing for D (90, 90s, 15m,\n"
    "                      2h; default 5m), so that forgotten clients do not hold\n"
    "                      the 8 places for ever\n"
    "\n";

const char* const kHttpSection =
    "Live page and metrics (window and headless logger):\n"
    "  --http [HOST:]PORT  serve a live page of the readouts on / and Prometheus\n"
    "                      metrics on /metrics over HTTP on PORT; HOST is\n"
    "                      127.0.0.1 unless given. Any other address lets anyone\n"
    "                      who can reach this machine watch the board. Read-only.\n"
    "                      A port in use: status 2.\n"
    "\n";

const char* const kHelpLines =
    "  -h, --help          this text\n"
    "  --version           the program's version\n"
    "\n";

// Only in the window's help, before kUdevNotes.
const char* const kWindowNotes =
    "The options of Qt itself (-platform, -display, -style, -geometry, ...) are\n"
    "passed on to it.\n"
    "\n"
    "Without a board that identifies itself the window closes again after a moment\n"
    "(status 1, with one line on stderr saying why); the same happens when the USB\n"
    "controller is missing or may not be opened.\n"
    "\n";

const char* const kUdevNotes =
    "USB access without root needs the udev rule 60-evk21.rules, which opens FTDI\n"
    "controllers (vendor 0403) to the logged-in user and to the group plugdev.\n"
    "Installed with the program it is in PREFIX/lib/udev/rules.d (udev reads\n"
    "/usr/lib/udev/rules.d and /etc/udev/rules.d); from the sources:\n"
    "  sudo cp packaging/linux/60-evk21.rules /etc/udev/rules.d/\n"
    "  sudo udevadm control --reload-rules\n"
    "then unplug the board and plug it in again.\n";

}  // namespace

// The logger's help has the report section and no window, headless or Qt notes. The window's help
// shows the logger options after the headless line but has no report section.
std::string usageText(const std::string& programName, UsageOf program) {
    if (program == UsageOf::LoggerProgram) {
        return loggerSynopsis(programName) + kLinkSection + "\nLogging:\n" + kLoggerOptions + kReportSection +
               kPublishingSection + kRemoteSection + kHttpSection + kHelpLines + kUdevNotes;
    }
    return windowSynopsis(programName) + kLinkSection + kWindowSection + kHeadlessOption + kLoggerOptions +
           kPublishingSection + kRemoteSection + kHttpSection + kHelpLines + kWindowNotes + kUdevNotes;
}

// Serial adds its port, giving e.g. "serial /dev/ttyUSB0". Usb falls through the switch to give
// "usb" alone, or "usb" with the serial number when --board chose one.
std::string linkText(const CommandLine& options) {
    switch (options.backend) {
        case Backend::Simulated:
            return "simulated";
        case Backend::Serial:
            return "serial " + options.port;
        case Backend::Usb:
            break;
    }
    return options.board.empty() ? "usb" : "usb " + options.board;
}

}  // namespace core
