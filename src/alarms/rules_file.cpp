/*
 * Turns the bytes of a rules file into validated Rules, or into a single error line. parseRules
 * reads the size-capped JSON object, refuses repeated keys, and checks format, version and the
 * list of rules. It then runs a RuleReader over each entry in order and refuses two rules with the
 * same name. The first failure ends the parse. loadRules only reads the file, hands the bytes to
 * parseRules and puts the path in front of any error.
 */
#include "alarms/rules_file.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "measure/circuits.h"
#include "record/json_object.h"

namespace alarms {
namespace {

struct ActionName {
    const char* text;
    Action action;
};
// Names accepted in "actions", each matched to its bit.
constexpr ActionName kActionNames[] = {
    {"event", kEvent}, {"capture", kCapture}, {"stop", kStop}, {"record", kRecord}, {"command", kCommand},
};

struct QuantityName {
    const char* text;
    Quantity quantity;
};
// Used both ways: by readQuantity to parse a name, and by quantityName to spell one out.
constexpr QuantityName kQuantityNames[] = {
    {"current", Quantity::Current},    {"voltage", Quantity::Voltage},    {"power", Quantity::Power},
    {"energy_wh", Quantity::EnergyWh}, {"charge_ah", Quantity::ChargeAh},
};

// The only keys a rule object may hold. noUnknownKeys refuses any other key, matching case
// exactly.
constexpr const char* kRuleKeys[] = {"name", "circuit",    "quantity", "above",  "below",
                                     "band", "for_cycles", "actions",  "command"};

// std::to_chars without a format gives the shortest text that reads back as the same double,
// independent of locale. For example, 4.5 becomes "4.5".
std::string numberText(double d) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, d);
    return std::string(text, r.ptr);
}

// A text from the file as a message may show it: one line, not too long.
std::string shown(const QString& text) {
    std::string result;
    // Keeps the first 40 characters and turns non-printable ones into '?'. This way a newline in a
    // key or name cannot split the one-line message.
    for (QChar c : text.left(40)) result += c.isPrint() ? QString(c).toStdString() : std::string("?");
    return result;
}

// What a value is, for a message: its number, or its kind.
std::string describe(const QJsonValue& v) {
    // An absent key is checked first, so a missing field reads "missing".
    if (v.isUndefined()) return "missing";
    if (v.isDouble()) return numberText(v.toDouble());
    if (v.isString()) return "the text \"" + shown(v.toString()) + "\"";
    if (v.isBool()) return "true or false";
    if (v.isNull()) return "null";
    if (v.isArray()) return "a list";
    return "an object";
}

// A result with no rules carries the error.
RulesLoad failed(std::string error) { return {std::nullopt, std::move(error)}; }

// Reads one rule; false with `error` set (without the rule's place).
class RuleReader {
public:
    // Holds references, so the object, the rule and the error string must outlive the reader.
    RuleReader(const QJsonObject& o, Rule& rule, std::string& error) : o_(o), rule_(rule), error_(error) {}

    bool read() {
        // The && chain stops at the first failing field. The order matters: readCondition checks
        // the band against a quantity that is already read, and readCommand checks against the
        // actions that are already read.
        return noUnknownKeys() && readName() && readCircuit() && readQuantity() && readCondition() && readForCycles() &&
               readActions() && readCommand();
    }

private:
    bool fail(const std::string& field, const std::string& what) {
        error_ = field + ": " + what;
        return false;
    }

    bool noUnknownKeys() {
        for (const QString& key : o_.keys()) {
            bool known = false;
            // The comparison is exact and case-sensitive.
            for (const char* k : kRuleKeys) known = known || key == QLatin1String(k);
            if (!known) return fail(shown(key), "not a field of a rule");
        }
        return true;
    }

    bool readName() {
        const QJsonValue v = o_.value(QStringLiteral("name"));
        // For example, a missing name gives "name: missing, not a text".
        if (!v.isString()) return fail("name", describe(v) + ", not a text");
        const std::string name = v.toString().toStdString();
        if (name.empty()) return fail("name", "empty");
        // The length is counted in UTF-8 bytes, so 64 bytes can be fewer characters.
        if (name.size() > kMaxNameLength) {
            return fail("name", "longer than " + std::to_string(kMaxNameLength) + " bytes");
        }
        for (unsigned char c : name) {
            // Only ASCII control bytes are refused. The bytes of a UTF-8 multi-byte character are
            // all 0x80 or above, so they pass.
            if (c < 0x20 || c == 0x7F) return fail("name", "holds a control character");
        }
        rule_.name = name;
        return true;
    }

    bool readCircuit() {
        const QJsonValue v = o_.value(QStringLiteral("circuit"));
        // A value that is not a number reads as 0, which fails the range test anyway. The floor
        // test refuses a value such as 2.5.
        const double n = v.toDouble(0);
        if (!v.isDouble() || n != std::floor(n) || n < 1 || n > measure::kCircuitCount) {
            return fail("circuit", describe(v) + " is not a circuit 1 to 6");
        }
        rule_.circuit = static_cast<int>(n);
        return true;
    }

    bool readQuantity() {
        const QJsonValue v = o_.value(QStringLiteral("quantity"));
        for (const QuantityName& q : kQuantityNames) {
            // Must be a text that equals one of the names exactly, lowercase included.
            if (v.isString() && v.toString() == QLatin1String(q.text)) {
                rule_.quantity = q.quantity;
                return true;
            }
        }
        return fail("quantity", describe(v) + " is not one of current, voltage, power, energy_wh, charge_ah");
    }

    bool readLimit(const char* key, std::optional<double>& limit) {
        const QJsonValue v = o_.value(QLatin1String(key));
        // An absent limit leaves the optional empty.
        if (v.isUndefined()) return true;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) return fail(key, describe(v) + ", not a number");
        limit = v.toDouble();
        return true;
    }

    bool readCondition() {
        // Both limits are read before the band, so a band given together with either limit is
        // refused.
        if (!readLimit("above", rule_.above) || !readLimit("below", rule_.below)) return false;
        const QJsonValue band = o_.value(QStringLiteral("band"));
        if (!band.isUndefined()) {
            if (rule_.above || rule_.below) return fail("band", "goes neither with above nor with below");
            // This compares whole JSON values, so only the texts "yellow" and "red" match. A
            // number or a different case does not.
            if (band == QJsonValue(QStringLiteral("yellow"))) {
                rule_.band = Band::Yellow;
            } else if (band == QJsonValue(QStringLiteral("red"))) {
                rule_.band = Band::Red;
            } else {
                return fail("band", describe(band) + " is not yellow or red");
            }
            if (rule_.quantity != Quantity::Current && rule_.quantity != Quantity::Voltage) {
                return fail("band", "only current and voltage have readout colours");
            }
            return true;
        }
        // A rule with no condition at all is reported under "above".
        if (!rule_.above && !rule_.below) return fail("above", "missing (a rule needs above, below or band)");
        // The limits must be strictly ordered. With below 5 and above 2, every value would hold,
        // and with equal limits every value but one would. Refusing these keeps "both" meaning
        // outside a range.
        if (rule_.above && rule_.below && !(*rule_.below < *rule_.above)) {
            return fail("below", numberText(*rule_.below) + " is not under above " + numberText(*rule_.above) +
                                     " (both together hold outside the range between them)");
        }
        return true;
    }

    bool readForCycles() {
        const QJsonValue v = o_.value(QStringLiteral("for_cycles"));
        // When absent, the default of one cycle stays.
        if (v.isUndefined()) return true;
        const double n = v.toDouble(0);
        if (!v.isDouble() || n != std::floor(n) || n < 1 || n > kMaxForCycles) {
            return fail("for_cycles", describe(v) + " is not a whole number 1 to " + std::to_string(kMaxForCycles));
        }
        rule_.forCycles = static_cast<uint32_t>(n);
        return true;
    }

    bool readActions() {
        const QJsonValue v = o_.value(QStringLiteral("actions"));
        // An absent list leaves the default of kEvent alone.
        if (v.isUndefined()) return true;  // an event alone
        if (!v.isArray()) return fail("actions", describe(v) + ", not a list");
        const QJsonArray list = v.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Positions in messages count from 1.
            const std::string field = "actions[" + std::to_string(i + 1) + "]";
            const QJsonValue a = list.at(i);
            uint8_t found = 0;
            for (const ActionName& n : kActionNames) {
                // The names are distinct, so at most one matches.
                if (a.isString() && a.toString() == QLatin1String(n.text)) found = n.action;
            }
            if (found == 0) return fail(field, describe(a) + " is not one of event, capture, stop, record, command");
            // Event is already set in the default, so repeating it is allowed. Any other action
            // given twice is refused; for example, ["capture", "capture"] gives "actions[2]: given
            // twice".
            if (found != kEvent && (rule_.actions & found) != 0) return fail(field, "given twice");
            rule_.actions |= found;
        }
        return true;
    }

    bool readCommand() {
        const QJsonValue v = o_.value(QStringLiteral("command"));
        if (v.isUndefined()) {
            // The command action and the command argv must come together; either one without the
            // other is refused.
            if (rule_.has(kCommand)) return fail("command", "missing (the command action needs the argv to run)");
            return true;
        }
        if (!rule_.has(kCommand)) return fail("command", "given without the command action");
        if (!v.isArray() || v.toArray().isEmpty()) return fail("command", "not a list of a program and its arguments");
        const QJsonArray list = v.toArray();
        if (static_cast<std::size_t>(list.size()) > kMaxCommandArguments) {
            return fail("command", "more than " + std::to_string(kMaxCommandArguments) + " arguments");
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::string field = "command[" + std::to_string(i + 1) + "]";
            const QJsonValue a = list.at(i);
            if (!a.isString()) return fail(field, describe(a) + ", not a text");
            const std::string arg = a.toString().toStdString();
            if (arg.size() > kMaxArgumentLength || arg.find('\0') != std::string::npos) {
                return fail(field, "too long or holds a zero byte");
            }
            // Only the program name must be non-empty. Later arguments may be empty texts.
            if (i == 0 && arg.empty()) return fail(field, "an empty program name");
            rule_.command.push_back(arg);
        }
        return true;
    }

    const QJsonObject& o_;
    Rule& rule_;
    std::string& error_;
};

// Builds a place such as rule 3 ("overcurrent 1"). The name is added only when it is a non-empty
// text that is printable all through. A non-object entry yields no name.
std::string rulePlace(std::size_t number, const QJsonValue& entry) {
    std::string place = "rule " + std::to_string(number);
    const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
    const QString text = name.toString();
    const bool printable = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
    if (name.isString() && !text.isEmpty() && printable)
        place += " (\"" + name.toString().left(40).toStdString() + "\")";
    return place;
}

}  // namespace

// Looks up the same table in reverse, giving "?" for a value not in it.
const char* quantityName(Quantity quantity) {
    for (const QuantityName& q : kQuantityNames) {
        if (q.quantity == quantity) return q.text;
    }
    return "?";
}

RulesLoad parseRules(std::string_view bytes) {
    std::string why;
    const std::optional<QJsonObject> object = record::readJsonObject(bytes, kRulesFileLimit, "rules file", why);
    if (!object) return failed(why);
    // This is checked on the raw bytes, because a parsed object cannot show that a key was given
    // twice.
    if (const std::optional<record::RepeatedKey> repeated = record::firstRepeatedKey(bytes)) {
        return failed("line " + std::to_string(repeated->line) + ": \"" + shown(QString::fromStdString(repeated->key)) +
                      "\" given twice in one object");
    }
    const QJsonObject& root = *object;
    const QJsonValue format = root.value(QStringLiteral("format"));
    // "format" is optional, but when given it must match. A value that is not text reads as empty
    // text and is refused.
    if (!format.isUndefined() && format.toString().toStdString() != kRulesFormat) {
        return failed("format: not \"" + std::string(kRulesFormat) + "\"");
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    // "version" is required and is compared as a number, so 1.0 passes and the text "1" does not.
    if (!version.isDouble() || version.toDouble() != kRulesVersion) {
        return failed("version: " + describe(version) + "; this program reads version " +
                      std::to_string(kRulesVersion));
    }
    const QJsonValue rulesValue = root.value(QStringLiteral("rules"));
    if (!rulesValue.isArray()) return failed("rules: " + describe(rulesValue) + ", not a list of rules");
    const QJsonArray list = rulesValue.toArray();
    // The count is capped before any rule is read.
    if (static_cast<std::size_t>(list.size()) > kMaxRules) {
        return failed("rules: more than " + std::to_string(kMaxRules));
    }

    std::vector<Rule> rules;
    std::set<std::string> names;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue entry = list.at(i);
        // The place is worked out before the object check, so even a non-object entry is reported
        // by its number.
        const std::string place = rulePlace(static_cast<std::size_t>(i) + 1, entry);
        if (!entry.isObject()) return failed(place + ": not an object");
        Rule rule;
        std::string error;
        if (!RuleReader(entry.toObject(), rule, error).read())
            return failed(place + " " +
                          error);  // NOLINT(performance-inefficient-string-concatenation): once, on the way out
        // Names must be unique byte for byte, so names that differ only in case are both accepted.
        if (!names.insert(rule.name).second) return failed(place + " name: another rule has that name");
        rules.push_back(std::move(rule));
    }
    // An empty "rules" list succeeds with an empty vector.
    return {std::move(rules), {}};
}

RulesLoad loadRules(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return failed("Cannot open " + path + ": " + file.errorString().toStdString() + ".");
    }
    // Reads one byte past the limit, so an oversized file reaches parseRules as oversized instead
    // of being cut to a length that passes.
    const QByteArray bytes = file.read(static_cast<qint64>(kRulesFileLimit) + 1);
    // An empty file with no read error goes on to parseRules, which reports it.
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError) {
        return failed("Cannot read " + path + ": " + file.errorString().toStdString() + ".");
    }
    RulesLoad load = parseRules(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!load.rules) load.error = path + ": " + load.error;
    return load;
}

}  // namespace alarms
