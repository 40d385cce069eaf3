#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace record {

// When a recording goes on in a new file: at each boundary of a period on
// the UTC clock (every full hour for 1h, at midnight UTC for 1d), or before a
// row once the file holds `bytes`. Each file is a whole recording of its own
// (header block and all, its elapsed_s counting on from the recording's first
// row), named "<name>-<UTC start>.csv" after the recording's name without
// ".csv" and the time of its first row.
struct Rotation {
    enum class Kind { None, Period, Size };
    Kind kind = Kind::None;
    int64_t periodMs = 0;
    uint64_t bytes = 0;
};

// "1h", "1d", "30m", "10s" (a whole number above zero and one unit) or
// "100MB", "1GB", "500KB" (units of 1000). Nothing with `error` set for any
// other text.
std::optional<Rotation> parseRotation(std::string_view text, std::string& error);

// "200MB", "1GB", "500KB": a number of bytes, or nothing with `error` set.
std::optional<uint64_t> parseByteSize(std::string_view text, std::string& error);

// The first boundary after `utcMs`.
int64_t nextBoundary(int64_t utcMs, int64_t periodMs);

// "run.csv", 2026-12-13T11:40:01.423Z -> "run-20261213T114001.423Z.csv".
std::string rotatedFileName(const std::string& base, int64_t utcMs);

}  // namespace record
