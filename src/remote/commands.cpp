/*
 * Turns each parsed command into an Outcome by looking its header up in a fixed table of rows and
 * calling that row's handler with a shared Context and a per-call Call. execute() resolves the
 * header, first as written and then relative to the client's path, checks the parameter count
 * against the row, and updates the path. Handlers act on one Instrument for every connection, so
 * recording, calibration and statistics are shared by all clients. MEASure handlers return a wait
 * instead of a reply; measured() answers it later from a completed cycle. cycleCompleted() must
 * see every cycle so that FETCh:CYCLe? can measure elapsed time from the first cycle of the
 * current run.
 */
#include "remote/commands.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "measure/circuits.h"
#include "record/calibration_file.h"
#include "record/csv_text.h"

namespace remote {

// One per Commands, so all connections share it; recordName and recordingStarted are not per
// client.
struct Commands::Context {
    Context(Instrument& i, FileFolder f, std::string v) : instrument(i), folder(std::move(f)), version(std::move(v)) {}

    Instrument& instrument;
    FileFolder folder;
    std::string version;
    std::string recordName;         // RECord:FILE, for the next recording
    // Lets the destructor stop only a recording that RECord:STATe ON started, not one started
    // elsewhere.
    bool recordingStarted = false;  // here, and not stopped here since
    // The first cycle of the run FETCh:CYCLe? counts elapsed_s from.
    bool haveOrigin = false;
    uint32_t originRun = 0;
    std::chrono::steady_clock::time_point origin{};
};

// Built fresh by execute() for each command; suffix is the header's numeric suffix, 1 when none
// was given.
struct Commands::Call {
    const Command& command;
    Client& client;
    int suffix;
    // Handlers dereference parameter(0) without a check only in rows whose minParameters is 1,
    // since execute() has already rejected fewer.
    const Parameter* parameter(std::size_t i) const {
        return i < command.parameters.size() ? &command.parameters[i] : nullptr;
    }
};

namespace {

using Context = Commands::Context;
using Call = Commands::Call;

constexpr const char* kModel = "EVK21";
constexpr const char* kScpiVersion = "1999.0";

// Each builder sets at most one of reply, error and wait; done() sets none, so the line gets no
// reply for that command.
Outcome done() { return {}; }
Outcome reply(std::string text) { return Outcome{std::move(text), std::nullopt, std::nullopt}; }
Outcome fail(int code, std::string detail = {}) {
    return Outcome{std::nullopt, Error{code, std::move(detail)}, std::nullopt};
}

// The run's answer to a request, as the client hears it.
Outcome outcomeOf(acquire::Outcome outcome) {
    // NotAGain and NoThread get their own error codes; every other non-Done outcome is reported as
    // a settings conflict with the run's own text.
    switch (outcome) {
        case acquire::Outcome::Done:
            return done();
        case acquire::Outcome::NotAGain:
            return fail(kIllegalParameterValue, acquire::outcomeText(outcome));
        case acquire::Outcome::NoThread:
            return fail(kSystemError, acquire::outcomeText(outcome));
        default:
            return fail(kSettingsConflict, acquire::outcomeText(outcome));
    }
}

// Circuit n maps to bit n-1: circuit 1 is 0x01, circuit 6 is 0x20. Callers keep n within
// 1..kCircuitCount.
uint8_t bit(int circuit) { return static_cast<uint8_t>(1U << (circuit - 1)); }

// The circuits of a channel list; every channel must be a circuit.
std::optional<Outcome> circuitsOf(const Parameter& p, uint8_t& circuits) {
    // A range may be written either way round, so (@5:2) sets circuits 2 to 5, and repeats simply
    // OR again. For example (@1,3:4) gives 0x0D.
    if (p.kind != Parameter::Kind::ChannelList) return fail(kIllegalParameterValue, "expected a channel list (@...)");
    circuits = 0;
    for (const auto& [first, last] : p.channels) {
        for (long end : {first, last}) {
            // Both ends are checked before any bit of that range is set; on failure the caller
            // discards the partial mask.
            if (end < 1 || end > measure::kCircuitCount) {
                return fail(kDataOutOfRange, "circuits are 1 to " + std::to_string(measure::kCircuitCount));
            }
        }
        for (long n = std::min(first, last); n <= std::max(first, last); ++n) circuits |= bit(static_cast<int>(n));
    }
    return std::nullopt;
}

// The circuits a FETCh or MEASure names: the list given, or the run's.
std::optional<Outcome> queriedCircuits(const Call& call, uint8_t chosen, uint8_t& circuits) {
    // With no list the query covers every circuit of the run; a list may only narrow it, so naming
    // an unacquired circuit is a conflict rather than an empty value.
    circuits = chosen;
    if (const Parameter* p = call.parameter(0)) {
        if (auto failure = circuitsOf(*p, circuits)) return failure;
    }
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if ((circuits & bit(n)) && !(chosen & bit(n))) {
            return fail(kSettingsConflict, "circuit " + std::to_string(n) + " is not acquired");
        }
    }
    return std::nullopt;
}

std::optional<Outcome> booleanOf(const Parameter& p, bool& value) {
    // Accepts exactly ON, OFF, 1 or 0; a number such as 2 or 0.5 is rejected, not rounded.
    if (p.kind == Parameter::Kind::Word && (p.text == "ON" || p.text == "OFF")) {
        value = p.text == "ON";
        return std::nullopt;
    }
    if (p.kind == Parameter::Kind::Number && (p.number == 0 || p.number == 1)) {
        value = p.number == 1;
        return std::nullopt;
    }
    return fail(kIllegalParameterValue, "expected ON, OFF, 1 or 0");
}

std::optional<Outcome> fileNameOf(const Parameter& p, std::string& name) {
    if (p.kind != Parameter::Kind::String) return fail(kIllegalParameterValue, "expected a quoted file name");
    std::string why;
    if (!FileFolder::acceptableName(p.text, why)) return fail(kIllegalParameterValue, why);
    name = p.text;
    return std::nullopt;
}

// The board's identification as one field of the *IDN? reply.
std::string idnField(const std::string& text) {
    // Drops control bytes, commas and semicolons, since a comma would split the *IDN? fields and a
    // semicolon would split the line's reply. An empty result becomes "0" so the field never
    // vanishes.
    std::string field;
    for (char c : text) {
        const bool printable = static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
        if (printable && c != ',' && c != ';') field += c;
    }
    return field.empty() ? "0" : field;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // Loops over partial writes and retries on EINTR; a zero-byte write counts as failure so
        // the loop cannot spin.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// --- the handlers ---------------------------------------------------------------

Outcome identify(Context& c, const Call&) {
    // Four comma-separated fields: maker, model, board id and software version.
    return reply(std::string("currentsense,") + kModel + "," + idnField(c.instrument.boardId()) + "," + c.version);
}

Outcome reset(Context& c, const Call&) {
    c.instrument.requestReset();
    return done();
}

Outcome clearStatus(Context&, const Call& call) {
    call.client.errors.clear();
    return done();
}

// Commands of a connection run in order and handlers do not block, so by the time this runs
// everything sent before it has been carried out.
Outcome operationComplete(Context&, const Call&) { return reply("1"); }

Outcome nextError(Context&, const Call& call) { return reply(errorReply(call.client.errors.pop())); }

Outcome scpiVersion(Context&, const Call&) { return reply(kScpiVersion); }

Outcome chooseCircuits(Context& c, const Call& call) {
    uint8_t circuits = 0;
    if (auto failure = circuitsOf(*call.parameter(0), circuits)) return *failure;
    return outcomeOf(c.instrument.requestCircuits(circuits));
}

Outcome chosenCircuits(Context& c, const Call&) { return reply(channelListText(c.instrument.selectedCircuits())); }

// Only circuit 3 has a gain (its amplifier's jumpers).
constexpr int kGainCircuit = 3;

Outcome setGain(Context& c, const Call& call) {
    // The suffix defaults to 1, so CIRCuit:GAIN without a number addresses circuit 1 and fails
    // here.
    if (call.suffix != kGainCircuit) return fail(kUndefinedHeader, "only circuit 3 has a gain");
    const Parameter& p = *call.parameter(0);
    if (p.kind != Parameter::Kind::Number) return fail(kIllegalParameterValue, "expected a gain");
    const auto gain = static_cast<float>(p.number);
    // The double must survive the float cast exactly, so 12.5 passes but 12.5000001, which rounds
    // to the float 12.5, is rejected. isfinite runs first so NaN and infinity never reach isGain.
    if (!std::isfinite(p.number) || !core::isGain(gain) || static_cast<double>(gain) != p.number) {
        return fail(kIllegalParameterValue, "gains are 10, 12.5, 20, 25, 40, 50");
    }
    return outcomeOf(c.instrument.requestGain(gain));
}

Outcome gainQuery(Context& c, const Call& call) {
    if (call.suffix != kGainCircuit) return fail(kUndefinedHeader, "only circuit 3 has a gain");
    return reply(record::singleText(c.instrument.calibration().gain));
}

Outcome initiate(Context& c, const Call&) {
    const acquire::Outcome started = c.instrument.requestStart();
    // Gives AlreadyAcquiring a short message of its own instead of the run's outcome text.
    if (started == acquire::Outcome::AlreadyAcquiring) return fail(kSettingsConflict, "already acquiring");
    return outcomeOf(started);
}

Outcome abort(Context& c, const Call&) {
    // ABORt outside acquisition is a no-op rather than an error.
    if (c.instrument.runState() == acquire::RunState::Acquiring) c.instrument.requestPause();
    return done();
}

Outcome runState(Context& c, const Call&) { return reply(acquire::runStateName(c.instrument.runState())); }

Outcome fetch(Context& c, const Call& call, Quantity quantity) {
    const std::optional<record::Cycle>& cycle = c.instrument.lastCycle();
    if (!cycle) return fail(kDataStale, "no cycle yet");
    uint8_t circuits = 0;
    // The circuits are checked against the cycle's own choice, not the current one, since the last
    // cycle may predate a ROUTe:CIRCuit.
    if (auto failure = queriedCircuits(call, cycle->chosen, circuits)) return *failure;
    return reply(valuesText(*cycle, circuits, quantity));
}
Outcome fetchCurrent(Context& c, const Call& call) { return fetch(c, call, Quantity::Current); }
Outcome fetchVoltage(Context& c, const Call& call) { return fetch(c, call, Quantity::Voltage); }

Outcome measure(Context& c, const Call& call, Quantity quantity) {
    // Only while acquiring, since otherwise no new cycle would come to answer it; the circuits are
    // checked again against the cycle in measured().
    if (c.instrument.runState() != acquire::RunState::Acquiring) return fail(kSettingsConflict, "not acquiring");
    Measurement m{quantity, 0};
    if (auto failure = queriedCircuits(call, c.instrument.runCircuits(), m.circuits)) return *failure;
    return Outcome{std::nullopt, std::nullopt, m};
}
Outcome measureCurrent(Context& c, const Call& call) { return measure(c, call, Quantity::Current); }
Outcome measureVoltage(Context& c, const Call& call) { return measure(c, call, Quantity::Voltage); }

Outcome fetchCycle(Context& c, const Call&) {
    const std::optional<record::Cycle>& cycle = c.instrument.lastCycle();
    if (!cycle) return fail(kDataStale, "no cycle yet");
    // Elapsed time is zero when the last cycle belongs to a run whose first cycle cycleCompleted()
    // has not seen. Example: the origin was at steady time t, the cycle is at t+2.5 s, so the
    // reply carries 2.5.
    const bool sameRun = c.haveOrigin && c.originRun == cycle->run;
    const double elapsed = sameRun ? std::chrono::duration<double>(cycle->steady - c.origin).count() : 0.0;
    return reply(cycleRowText(*cycle, elapsed));
}

Outcome statistics(Context& c, const Call& call) {
    const Parameter& p = *call.parameter(0);
    // Integral numbers only: 2 or 2.0 pass, 2.5 fails before the range check.
    if (p.kind != Parameter::Kind::Number || p.number != std::floor(p.number)) {
        return fail(kIllegalParameterValue, "expected a circuit number");
    }
    if (p.number < 1 || p.number > measure::kCircuitCount) return fail(kDataOutOfRange, "circuits are 1 to 6");
    const int circuit = static_cast<int>(p.number);
    const record::Statistics& s = c.instrument.statistics();
    if (!s.has(circuit)) return fail(kSettingsConflict, "circuit " + std::to_string(circuit) + " has no statistics");
    return reply(statisticsText(s.circuit(circuit)));
}

Outcome clearStatistics(Context& c, const Call&) {
    c.instrument.clearStatistics();
    return done();
}

Outcome recordFile(Context& c, const Call& call) {
    std::string name;
    if (auto failure = fileNameOf(*call.parameter(0), name)) return *failure;
    // Only stored; it takes effect at the next RECord:STATe ON and does not rename a recording
    // under way.
    c.recordName = name;
    return done();
}

Outcome recordFileQuery(Context& c, const Call&) { return reply(quoted(c.recordName)); }

Outcome recordState(Context& c, const Call& call) {
    bool on = false;
    if (auto failure = booleanOf(*call.parameter(0), on)) return *failure;
    Instrument& i = c.instrument;
    // OFF always stops, whoever started the recording, and OFF while not recording is not an
    // error.
    if (!on) {
        i.stopRecording();
        c.recordingStarted = false;
        return done();
    }
    if (i.recording()) return fail(kSettingsConflict, "already recording");
    if (c.recordName.empty()) return fail(kSettingsConflict, "no file named (RECord:FILE)");
    std::string why;
    // The folder makes every file of the recording, the later ones of a
    // rotation too.
    if (!i.startRecording(std::make_shared<FileFolder>(c.folder), c.recordName, why)) {
        return fail(kIllegalParameterValue, why);
    }
    c.recordingStarted = true;
    return done();
}

Outcome recordStateQuery(Context& c, const Call&) { return reply(c.instrument.recording() ? "1" : "0"); }

Outcome recordRows(Context& c, const Call&) { return reply(std::to_string(c.instrument.rowsWritten())); }

// The alarm events kept, oldest first, each a quoted string; "" when none.
Outcome alarmEvents(Context& c, const Call&) {
    std::string text;
    // Notes are joined with commas; with none, the reply is a single empty quoted string rather
    // than nothing.
    for (const std::string& note : c.instrument.notes()) text += (text.empty() ? "" : ",") + quoted(note);
    return reply(text.empty() ? quoted("") : text);
}

Outcome loadCalibration(Context& c, const Call& call) {
    std::string name;
    if (auto failure = fileNameOf(*call.parameter(0), name)) return *failure;
    std::string why;
    const int fd = c.folder.openForReading(name, why);
    // The folder's reason is prefixed with the name so the error queue says which file failed.
    if (fd < 0) return fail(kIllegalParameterValue, name + ": " + why);
    // One byte more than a calibration may have tells a file that is too big.
    std::string bytes(record::kCalibrationFileLimit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error both end the loop; what was read so far goes on to the size
        // check and the parser.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > record::kCalibrationFileLimit) return fail(kIllegalParameterValue, name + ": too big for a calibration");
    bytes.resize(got);
    const record::CalibrationLoad load = record::parseCalibration(bytes);
    if (!load.calibration) return fail(kIllegalParameterValue, name + ": " + load.error);
    // The instrument's calibration is replaced only after the whole file has parsed.
    c.instrument.setCalibration(*load.calibration);
    return done();
}

Outcome saveCalibration(Context& c, const Call& call) {
    std::string name;
    if (auto failure = fileNameOf(*call.parameter(0), name)) return *failure;
    std::string why;
    const int fd = c.folder.createNew(name, why);
    if (fd < 0) return fail(kIllegalParameterValue, name + ": " + why);
    const bool written = writeAll(fd, record::calibrationJson(c.instrument.calibration()));
    // The descriptor is closed even when the write failed, and a failed close also fails the
    // command.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) return fail(kIllegalParameterValue, name + ": " + std::strerror(errno));
    return done();
}

// Bounds on the parameter count, checked by execute() before the handler runs.
struct Row {
    const char* header;
    Commands::Handler handler;
    std::size_t minParameters;
    std::size_t maxParameters;
};

// Every command there is. Queries and settings of one header are two rows.
const Row kRows[] = {
    {"*IDN?", identify, 0, 0},
    {"*RST", reset, 0, 0},
    {"*CLS", clearStatus, 0, 0},
    {"*OPC?", operationComplete, 0, 0},
    {"SYSTem:ERRor[:NEXT]?", nextError, 0, 0},
    {"SYSTem:VERSion?", scpiVersion, 0, 0},
    {"ROUTe:CIRCuit", chooseCircuits, 1, 1},
    {"ROUTe:CIRCuit?", chosenCircuits, 0, 0},
    {"CIRCuit#:GAIN", setGain, 1, 1},
    {"CIRCuit#:GAIN?", gainQuery, 0, 0},
    {"INITiate[:IMMediate]", initiate, 0, 0},
    {"ABORt", abort, 0, 0},
    {"ACQuire:STATe?", runState, 0, 0},
    {"FETCh:CURRent?", fetchCurrent, 0, 1},
    {"FETCh:VOLTage?", fetchVoltage, 0, 1},
    {"MEASure:CURRent?", measureCurrent, 0, 1},
    {"MEASure:VOLTage?", measureVoltage, 0, 1},
    {"FETCh:CYCLe?", fetchCycle, 0, 0},
    {"CALCulate:STATistics?", statistics, 1, 1},
    {"CALCulate:STATistics:CLEar", clearStatistics, 0, 0},
    {"RECord:FILE", recordFile, 1, 1},
    {"RECord:FILE?", recordFileQuery, 0, 0},
    {"RECord:STATe", recordState, 1, 1},
    {"RECord:STATe?", recordStateQuery, 0, 0},
    {"RECord:ROWS?", recordRows, 0, 0},
    {"ALARm:EVENts?", alarmEvents, 0, 0},
    {"CALibration:LOAD", loadCalibration, 1, 1},
    {"CALibration:SAVE", saveCalibration, 1, 1},
};

// Rebuilds the header for error details, e.g. CIRC3:GAIN? from nodes CIRC (suffix 3) and GAIN and
// the query flag.
std::string headerText(const Command& command) {
    std::string text = command.common ? "*" : "";
    for (std::size_t i = 0; i < command.nodes.size(); ++i) {
        if (i > 0) text += ':';
        text += command.nodes[i].name;
        if (command.nodes[i].suffix >= 0) text += std::to_string(command.nodes[i].suffix);
    }
    return text + (command.query ? "?" : "");
}

}  // namespace

Commands::Commands(Instrument& instrument, FileFolder folder, std::string version)
    : context_(std::make_unique<Context>(instrument, std::move(folder), std::move(version))) {
    for (const Row& row : kRows) {
        // The table keeps kRows' order, and find() takes the first match.
        table_.push_back(Entry{HeaderPattern(row.header), row.handler, row.minParameters, row.maxParameters});
    }
}

// A recording started here ends with the remote control.
Commands::~Commands() {
    // The check on recording() avoids stopping a recording already stopped by other means.
    if (context_->recordingStarted && context_->instrument.recording()) context_->instrument.stopRecording();
}

const Commands::Entry* Commands::find(const Command& command, int& suffix, bool& otherForm) const {
    for (const Entry& entry : table_) {
        // matches() sets suffix from the header; a row with the same header but the other query
        // form only records that in otherForm, so the error can say so.
        if (!entry.pattern.matches(command.common, command.nodes, suffix)) continue;
        if (entry.pattern.query() == command.query) return &entry;
        otherForm = true;
    }
    return nullptr;
}

Outcome Commands::execute(const Command& command, Client& client) {
    int suffix = 1;
    bool otherForm = false;
    const Entry* entry = find(command, suffix, otherForm);
    std::vector<Node> nodes = command.nodes;
    // A header not found as written is retried relative to the line's path. Common (*) commands,
    // headers starting with ':' and an empty path skip this.
    if (!entry && !command.common && !command.rooted && !client.path.empty()) {
        Command relative = command;
        relative.nodes.insert(relative.nodes.begin(), client.path.begin(), client.path.end());
        entry = find(relative, suffix, otherForm);
        // Keeps the full nodes so the path is updated from the resolved header, not the short one.
        if (entry) nodes = std::move(relative.nodes);
    }
    if (!entry) {
        return fail(
            kUndefinedHeader,
            headerText(command) + (otherForm ? (command.query ? " has no query form" : " is a query only") : ""));
    }
    // The path becomes the header minus its last node: after MEAS:CURR? it is MEAS, so a following
    // VOLT? resolves to MEAS:VOLT?. Common commands leave the path unchanged.
    if (!command.common) {
        nodes.pop_back();
        client.path = std::move(nodes);
    }
    const std::size_t given = command.parameters.size();
    // Parameter counts are checked after the path update, so a wrong count still moves the path.
    if (given < entry->minParameters) return fail(kMissingParameter, headerText(command));
    if (given > entry->maxParameters) return fail(kParameterNotAllowed, headerText(command));
    return entry->handler(*context_, Call{command, client, suffix});
}

Outcome Commands::measured(const Measurement& measurement, const record::Cycle& cycle) const {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        // The circuit choice may have changed while the query waited; a circuit missing from this
        // cycle fails rather than giving a stale value.
        if ((measurement.circuits & bit(n)) && !cycle.isChosen(n)) {
            return fail(kSettingsConflict, "circuit " + std::to_string(n) + " is not acquired");
        }
    }
    return reply(valuesText(cycle, measurement.circuits, measurement.quantity));
}

void Commands::cycleCompleted(const record::Cycle& cycle) {
    Context& c = *context_;
    // Only the first cycle of each run sets the origin; later cycles of the same run leave it
    // alone.
    if (c.haveOrigin && c.originRun == cycle.run) return;
    c.haveOrigin = true;
    c.originRun = cycle.run;
    c.origin = cycle.steady;
}

}  // namespace remote
