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

}  // namespace record
