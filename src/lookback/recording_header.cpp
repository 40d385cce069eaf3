/*
 * Reads single lines of a recording's header and notes into values: a "key: value" pair, a gain or
 * per-circuit calibration, a mask of chosen circuits, the kind of a note by its first words, and
 * the recorded circuits from the column line. The functions share no state. The helpers in the
 * unnamed namespace consume their text as they read, so each step starts where the last one ended.
 */
#include "lookback/recording_header.h"

#include <charconv>

#include "measure/circuits.h"

namespace lookback {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "name=number" at the start of `text`, which then moves past it and one space.
bool takeSetting(std::string_view& text, std::string_view name, float& value) {
    // The name must be followed at once by '='; with name "current", the text "currentFactor=2"
    // fails here.
    if (!startsWith(text, name) || text.size() <= name.size() || text[name.size()] != '=') return false;
    text.remove_prefix(name.size() + 1);
    const std::size_t end = std::min(text.find(' '), text.size());
    const auto r = std::from_chars(text.data(), text.data() + end, value);
    // An empty number, or one followed by other characters such as "2x", fails.
    if (end == 0 || r.ec != std::errc{} || r.ptr != text.data() + end) return false;
    text.remove_prefix(end < text.size() ? end + 1 : end);
    return true;
}

// "3: " of "circuit 3: ...": the circuit's index (0 for circuit 1), or -1.
int circuitIndex(std::string_view& text) {
    // Only one digit before ':' is read; "3: " gives index 2 and leaves the settings after it.
    if (text.size() < 3 || text[1] != ':' || text[2] != ' ') return -1;
    const int n = text[0] - '0';
    if (n < 1 || n > measure::kCircuitCount) return -1;
    text.remove_prefix(3);
    return n - 1;
}

}  // namespace

std::optional<std::string_view> headerValue(std::string_view line, std::string_view key) {
    // The value may be empty: "Gain: " yields an empty view, which callers must check.
    if (line.size() < key.size() + 2 || !startsWith(line, key) || line.substr(key.size(), 2) != ": ") {
        return std::nullopt;
    }
    return line.substr(key.size() + 2);
}

bool isCalibrationLine(std::string_view line) { return startsWith(line, "Gain: ") || startsWith(line, "circuit "); }

bool applyCalibrationLine(std::string_view line, record::Calibration& c) {
    // The number must fill the whole value, so "Gain: " or "Gain: 25x" fails and leaves `c` as it
    // was.
    if (const auto gain = headerValue(line, "Gain")) {
        float value;
        const auto r = std::from_chars(gain->data(), gain->data() + gain->size(), value);
        if (gain->empty() || r.ec != std::errc{} || r.ptr != gain->data() + gain->size()) return false;
        c.gain = value;
        return true;
    }
    if (!startsWith(line, "circuit ")) return false;
    std::string_view rest = line.substr(8);
    const int i = circuitIndex(rest);
    if (i < 0) return false;
    const auto at = static_cast<std::size_t>(i);
    // Reads into a copy, so a line that fails partway, for example at voltageOffset, changes
    // nothing in `c`.
    record::Calibration read = c;
    // The four settings must come in this order, each once, with nothing after the last; "circuit
    // 3: ..." sets element 2 of each array.
    if (!takeSetting(rest, "currentFactor", read.currentFactor[at]) ||
        !takeSetting(rest, "voltageFactor", read.voltageFactor[at]) ||
        !takeSetting(rest, "currentOffset", read.currentOffset[at]) ||
        !takeSetting(rest, "voltageOffset", read.voltageOffset[at]) || !rest.empty()) {
        return false;
    }
    c = read;
    return true;
}

std::optional<uint8_t> chosenCircuits(std::string_view line) {
    if (!startsWith(line, "circuits chosen from ")) return std::nullopt;
    // The list follows the first ": " and ends at the first space, which drops a trailing
    // "(recorded: ...)".
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view list = line.substr(colon + 2);
    list = list.substr(0, std::min(list.find(' '), list.size()));
    if (list == "none") return uint8_t{0};
    uint8_t bits = 0;
    // "1,3,6": a digit, then a comma or the end.
    for (std::size_t i = 0; i < list.size(); i += 2) {
        const int n = list[i] - '0';
        const bool separatorNext = i + 1 == list.size() || list[i + 1] == ',';
        if (n < 1 || n > measure::kCircuitCount || !separatorNext) return std::nullopt;
        // "1,3,6" sets bits 0, 2 and 5, giving 37; a repeated circuit only sets its bit again.
        bits = static_cast<uint8_t>(bits | (1U << (n - 1)));
    }
    return bits;
}

Mark::Kind markKind(std::string_view line) {
    if (startsWith(line, "paused ")) return Mark::Kind::Paused;
    if (startsWith(line, "started ")) return Mark::Kind::Started;
    if (startsWith(line, "new run ")) return Mark::Kind::NewRun;
    if (startsWith(line, "alarm ")) return Mark::Kind::Alarm;
    if (startsWith(line, "calibration changed from ")) return Mark::Kind::CalibrationChanged;
    if (startsWith(line, "circuits chosen from ")) return Mark::Kind::CircuitsChosen;
    if (startsWith(line, "continued in ")) return Mark::Kind::ContinuedIn;
    return Mark::Kind::Note;
}

std::optional<uint8_t> recordedCircuits(std::string_view line) {
    constexpr std::string_view times = "time_utc,elapsed_s";
    if (!startsWith(line, times)) return std::nullopt;
    std::string_view rest = line.substr(times.size());
    uint8_t bits = 0;
    int last = 0;
    // ",I3_A,V3_V" per circuit.
    while (!rest.empty()) {
        if (rest.size() < 10 || rest.substr(0, 2) != ",I" || rest.substr(3, 4) != "_A,V" || rest.substr(8, 2) != "_V" ||
            rest[2] != rest[7]) {
            return std::nullopt;
        }
        const int n = rest[2] - '0';
        // Circuits must rise strictly, which also refuses a repeated circuit and a digit 0.
        // "time_utc,elapsed_s,I1_A,V1_V,I3_A,V3_V" gives bits 0 and 2, which is 5; the two time
        // columns alone give 0.
        if (n <= last || n > measure::kCircuitCount) return std::nullopt;
        bits = static_cast<uint8_t>(bits | (1U << (n - 1)));
        last = n;
        rest.remove_prefix(10);
    }
    return bits;
}

}  // namespace lookback
