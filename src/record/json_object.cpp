/*
 * Reads the small JSON files of ours. readJsonObject refuses oversized input, anything Qt cannot
 * parse and any top level that is no object, each time with a one-line reason. firstRepeatedKey
 * scans the raw text without Qt: it keeps a stack with one level per open brace or bracket, notes
 * whether the next string is a key, and collects the keys seen in each object.
 */
#include "record/json_object.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <set>
#include <vector>

namespace record {

std::optional<QJsonObject> readJsonObject(std::string_view bytes, std::size_t limit, const std::string& kind,
                                          std::string& error) {
    if (bytes.size() > limit) {
        // Integer division: a limit of 65536 gives "64 KiB".
        error = "larger than " + std::to_string(limit / 1024) + " KiB: not a " + kind;
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "not JSON (" + parseError.errorString().toStdString() + " at byte " +
                std::to_string(parseError.offset) + ")";
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = "not a " + kind + " (no JSON object)";
        return std::nullopt;
    }
    return doc.object();
}

namespace {

struct Level {
    bool object = false;
    bool expectingKey = false;
    std::set<std::string_view> keys;
};

}  // namespace

std::optional<RepeatedKey> firstRepeatedKey(std::string_view json) {
    std::vector<Level> levels;
    std::size_t line = 1;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\n') {
            ++line;
        } else if (c == '{' || c == '[') {
            // An object expects a key at once; an array never expects one.
            levels.push_back(Level{c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            // A closer with no open level is ignored.
            levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            // After a comma, only an object's next string is a key.
            levels.back().expectingKey = levels.back().object;
        } else if (c == '"') {
            const std::size_t keyLine = line;
            const std::size_t begin = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string; escapes are not decoded, so keys compare as written.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
                else if (json[i] == '\n')
                    ++line;
            }
            // Strings that are values, or array items, are passed over.
            if (levels.empty() || !levels.back().expectingKey) continue;
            levels.back().expectingKey = false;
            const std::string_view key = json.substr(begin, i - begin);
            // The line reported is the one where the repeated key's string began.
            if (!levels.back().keys.insert(key).second) return RepeatedKey{std::string(key), keyLine};
        }
    }
    return std::nullopt;
}

}  // namespace record
