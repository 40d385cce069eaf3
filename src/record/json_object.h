#pragma once

#include <QJsonObject>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace record {

// The JSON object at the top of a small file of ours (calibration, alarm
// rules): at most `limit` bytes, JSON throughout. Null with `error` set to
// the one line that says why not, naming the `kind` of file expected
// ("larger than 64 KiB: not a calibration file", "not JSON (...)", "not a
// calibration file (no JSON object)").
std::optional<QJsonObject> readJsonObject(std::string_view bytes, std::size_t limit, const std::string& kind,
                                          std::string& error);

// A key given twice in one object: JSON readers keep one of the two values
// without a word, so a file of ours refuses it. The key as written between
// its quotes, and the line of its second time (from 1).
struct RepeatedKey {
    std::string key;
    std::size_t line = 0;
};
// The first such key of `json`, which must have been read as JSON already.
std::optional<RepeatedKey> firstRepeatedKey(std::string_view json);

}  // namespace record
