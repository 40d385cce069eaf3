/*
 * Writes a Calibration as versioned JSON text and reads it back with checks that name the field at
 * fault. Both directions walk the same key table, so keys, order and members stay matched. Saving
 * refuses non-finite numbers and goes through QSaveFile; loading reads at most one byte past the
 * size limit, checks format, version, gain and then each circuit entry, and yields a Calibration
 * only when every check passes.
 */
#include "record/calibration_file.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QString>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "record/csv_text.h"
#include "record/json_object.h"

namespace record {

namespace {

using FloatArray = std::array<float, measure::kCircuitCount>;

// A JSON key and the Calibration array it fills: writing, reading and the finiteness check all use
// kFields.
struct Field {
    const char* key;
    FloatArray Calibration::*member;
};
// The order here is the key order inside each written circuit object.
constexpr Field kFields[] = {
    {"currentFactor", &Calibration::currentFactor},
    {"voltageFactor", &Calibration::voltageFactor},
    {"currentOffset", &Calibration::currentOffset},
    {"voltageOffset", &Calibration::voltageOffset},
};

// The shortest Single text, unless a reader that goes through a Double first
// (as JSON readers do) would round it to another Single: then the Double's
// shortest text of the exact value, which cannot be misread.
std::string jsonNumber(float value) {
    if (value == 0) return "0";  // JSON readers drop the sign of a zero anyway
    // Keep the short text if reading it as a double and narrowing gives back `value`; otherwise
    // write the double's shortest text of the float's exact value, which narrows back to it.
    std::string text = singleText(value);
    double viaDouble = 0;
    std::from_chars(text.data(), text.data() + text.size(), viaDouble);
    if (static_cast<float>(viaDouble) == value) return text;
    char exact[32];
    // Any double's shortest text fits in 32 characters.
    const auto r = std::to_chars(exact, exact + sizeof exact, static_cast<double>(value));
    return std::string(exact, r.ptr);
}

// Halfway between FLT_MAX and the next power of two: anything below rounds
// to a finite Single.
constexpr double kSingleLimit = (static_cast<double>(std::numeric_limits<float>::max()) + 0x1p128) / 2;

// Lists core::kGains joined by ", " for the gain error message.
std::string gainList() {
    std::string s;
    for (float g : core::kGains) {
        if (!s.empty()) s += ", ";
        s += singleText(g);
    }
    return s;
}

std::string doubleText(double d) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, d);
    return std::string(text, r.ptr);
}

// Strings are cut to 40 characters so a long value cannot flood the message.
std::string describe(const QJsonValue& v) {
    if (v.isUndefined()) return "missing";
    if (v.isDouble()) return doubleText(v.toDouble());
    if (v.isString()) return "the text \"" + v.toString().left(40).toStdString() + "\", not a number";
    if (v.isBool()) return "true or false, not a number";
    if (v.isNull()) return "null, not a number";
    return "not a number";
}

// A number for a Single, or an error about `name`.
std::optional<float> readSingle(const QJsonValue& v, const std::string& name, std::string& error) {
    // isDouble is true for any JSON number, integers included.
    if (!v.isDouble()) {
        error = name + ": " + describe(v);
        return std::nullopt;
    }
    const double d = v.toDouble();
    // Example: 3.4e38 narrows to a finite Single and is kept; 3.5e38 lies past kSingleLimit and is
    // refused.
    if (!std::isfinite(d) || std::fabs(d) >= kSingleLimit) {
        error = name + ": " + doubleText(d) + " is beyond the largest value a reading can hold (±3.4e38)";
        return std::nullopt;
    }
    return static_cast<float>(d);
}

CalibrationLoad failed(std::string error) { return {std::nullopt, std::move(error)}; }

// The circuit number comes from the entry's "circuit" key, not its position, so entries may be in
// any order; `seen` refuses a repeat, and six entries with no repeat fill all six circuits.
bool readCircuit(const QJsonValue& entry, std::size_t position, Calibration& c, std::array<bool, 6>& seen,
                 std::string& error) {
    // Counted from 1, as the circuits are: "entry 1" holds circuit 1 in a
    // file the program wrote.
    const std::string where = "entry " + std::to_string(position + 1) + " of circuits";
    if (!entry.isObject()) {
        error = where + ": not an object";
        return false;
    }
    const QJsonObject o = entry.toObject();
    const QJsonValue number = o.value(QStringLiteral("circuit"));
    const double n = number.toDouble(0);
    if (!number.isDouble() || n != std::floor(n) || n < 1 || n > measure::kCircuitCount) {
        const std::string problem = number.isDouble() ? " is not a circuit 1 to 6" : "";
        error = where + ", \"circuit\": " + describe(number) + problem;
        return false;
    }
    const auto index = static_cast<std::size_t>(n) - 1;
    if (seen[index]) {
        error = where + ": circuit " + std::to_string(index + 1) + " appears twice";
        return false;
    }
    seen[index] = true;
    // A failure here leaves `c` partly filled; parseCalibration then returns failed and drops it.
    for (const Field& f : kFields) {
        const std::string name = "circuit " + std::to_string(index + 1) + " " + f.key;
        const std::optional<float> v = readSingle(o.value(QLatin1String(f.key)), name, error);
        if (!v) return false;
        (c.*f.member)[index] = *v;
    }
    return true;
}

bool isFinite(const Calibration& c) {
    if (!std::isfinite(c.gain)) return false;
    for (const Field& f : kFields) {
        for (float v : c.*f.member) {
            if (!std::isfinite(v)) return false;
        }
    }
    return true;
}

}  // namespace

// Built by hand, not through QJsonDocument, so every number comes from jsonNumber; one circuit
// object per line, the last without a comma.
std::string calibrationJson(const Calibration& c) {
    std::string json = "{\n  \"format\": \"";
    json += kCalibrationFormat;
    json += "\",\n  \"version\": " + std::to_string(kCalibrationVersion) + ",\n  \"gain\": " + jsonNumber(c.gain) +
            ",\n  \"circuits\": [\n";
    for (std::size_t i = 0; i < c.currentFactor.size(); ++i) {
        json += "    {\"circuit\": " + std::to_string(i + 1);
        for (const Field& f : kFields) {
            json += ", \"";
            json += f.key;
            json += "\": " + jsonNumber((c.*f.member)[i]);
        }
        json += i + 1 < c.currentFactor.size() ? "},\n" : "}\n";
    }
    json += "  ]\n}\n";
    return json;
}

bool saveCalibration(const std::string& path, const Calibration& calibration, std::string& error) {
    // JSON has no text for them, and loading would refuse the file.
    if (!isFinite(calibration)) {
        error = "Cannot save the calibration: it holds a number that is not finite.";
        return false;
    }
    QSaveFile file(QString::fromStdString(path));
    const std::string json = calibrationJson(calibration);
    // Short-circuits: if open or write fails, commit() is never called and QSaveFile discards its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(json.data(), static_cast<qint64>(json.size())) != static_cast<qint64>(json.size()) ||
        !file.commit()) {
        error = "Cannot save the calibration to " + path + ": " + file.errorString().toStdString() + ".";
        return false;
    }
    return true;
}

// Checks run in order (a JSON object within the limit, format, version, gain, circuits) and the
// first failure is the only one reported.
CalibrationLoad parseCalibration(std::string_view bytes) {
    std::string why;
    const std::optional<QJsonObject> object = readJsonObject(bytes, kCalibrationFileLimit, "calibration file", why);
    if (!object) return failed(why);
    const QJsonObject& root = *object;
    // A missing or non-string "format" reads as empty text and is refused.
    if (root.value(QStringLiteral("format")).toString().toStdString() != kCalibrationFormat) {
        return failed("format: not \"" + std::string(kCalibrationFormat) + "\"");
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be the number 1; the string "1" is refused through describe.
    if (!version.isDouble() || version.toDouble() != kCalibrationVersion) {
        return failed("version: " + describe(version) + "; this program reads version " +
                      std::to_string(kCalibrationVersion));
    }

    Calibration c;
    std::string error;
    const std::optional<float> gain = readSingle(root.value(QStringLiteral("gain")), "gain", error);
    if (!gain) return failed(error);
    // Finite is not enough: the gain must be one of core's gains.
    if (!core::isGain(*gain)) return failed("gain: " + singleText(*gain) + " is not one of " + gainList());
    c.gain = *gain;

    const QJsonValue circuits = root.value(QStringLiteral("circuits"));
    // Exactly kCircuitCount entries, which together with the duplicate check means each circuit
    // appears once.
    if (!circuits.isArray() || circuits.toArray().size() != measure::kCircuitCount) {
        return failed("circuits: not a list of the six circuits");
    }
    std::array<bool, 6> seen{};
    const QJsonArray list = circuits.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!readCircuit(list.at(i), static_cast<std::size_t>(i), c, seen, error)) return failed(error);
    }
    // Reached only when every check passed.
    return {c, {}};
}

CalibrationLoad loadCalibration(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return failed("Cannot open " + path + ": " + file.errorString().toStdString() + ".");
    }
    // One byte past the limit is enough to know it is too large, whatever
    // the file claims to hold.
    const QByteArray bytes = file.read(static_cast<qint64>(kCalibrationFileLimit) + 1);
    // An empty read with an error set is a read failure; an empty file with no error goes to
    // parseCalibration, which refuses it.
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError) {
        return failed("Cannot read " + path + ": " + file.errorString().toStdString() + ".");
    }
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    CalibrationLoad load = parseCalibration(text);
    // Only failures get the path prefix; a success carries an empty error.
    if (!load.calibration) load.error = path + ": " + load.error;
    return load;
}

}  // namespace record
