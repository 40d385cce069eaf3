/*
 * Turns rotation and size settings into milliseconds or bytes, and works out the period boundaries
 * and file names of a rotating recording. Both parsers go through scaled(), which multiplies a
 * whole number by the factor of its unit suffix and returns 0 for any text it rejects.
 */
#include "record/rotation.h"

#include <charconv>
#include <limits>

#include "record/csv_text.h"

namespace record {
namespace {

struct Unit {
    const char* text;
    uint64_t factor;
};
// Periods are in milliseconds: "30m" gives 30 × 60'000 = 1'800'000.
constexpr Unit kPeriodUnits[] = {{"s", 1000}, {"m", 60'000}, {"h", 3'600'000}, {"d", 86'400'000}};
constexpr Unit kSizeUnits[] = {{"KB", 1000}, {"MB", 1000'000}, {"GB", 1000'000'000}};

// A whole number above zero followed by exactly one of `units`; 0 otherwise.
template <std::size_t N>
uint64_t scaled(std::string_view text, const Unit (&units)[N]) {
    uint64_t count = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), count);
    // A zero count is refused along with unparsable text, since 0 is the failure value; from_chars
    // also takes no sign or leading space.
    if (r.ec != std::errc() || count == 0 || r.ptr == text.data()) return 0;
    const std::string_view unit(r.ptr, static_cast<std::size_t>(text.data() + text.size() - r.ptr));
    for (const Unit& u : units) {
        if (unit != u.text) continue;
        // Keeps the product within int64_t, since parseRotation casts the period to int64_t.
        if (count > std::numeric_limits<int64_t>::max() / u.factor) return 0;
        return count * u.factor;
    }
    return 0;
}

}  // namespace

std::optional<uint64_t> parseByteSize(std::string_view text, std::string& error) {
    const uint64_t bytes = scaled(text, kSizeUnits);
    if (bytes == 0) {
        error = "'" + std::string(text) + "' is not a size such as 500KB, 200MB or 1GB";
        return std::nullopt;
    }
    return bytes;
}

std::optional<Rotation> parseRotation(std::string_view text, std::string& error) {
    Rotation rotation;
    // Units are compared whole, so "100MB" is no period of "m" and falls through to the size
    // units.
    if (const uint64_t ms = scaled(text, kPeriodUnits); ms != 0) {
        rotation.kind = Rotation::Kind::Period;
        rotation.periodMs = static_cast<int64_t>(ms);
        return rotation;
    }
    if (const uint64_t bytes = scaled(text, kSizeUnits); bytes != 0) {
        rotation.kind = Rotation::Kind::Size;
        rotation.bytes = bytes;
        return rotation;
    }
    error = "'" + std::string(text) + "' is neither a period such as 1h or 1d nor a size such as 100MB";
    return std::nullopt;
}

int64_t nextBoundary(int64_t utcMs, int64_t periodMs) {
    // Division truncates toward zero, so before 1970 it rounds up: utcMs -1, period 1000 gives
    // start 0, lowered to -1000, boundary 0. A time on a boundary yields the next one.
    int64_t start = utcMs / periodMs * periodMs;
    if (start > utcMs) start -= periodMs;  // times before 1970
    return start + periodMs;
}

std::string rotatedFileName(const std::string& base, int64_t utcMs) {
    std::string name = base;
    // Only an exact lowercase ".csv" suffix is trimmed; "run.txt" becomes "run.txt-<time>.csv".
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".csv") == 0) name.resize(name.size() - 4);
    name += '-';
    for (char c : utcText(utcMs)) {
        if (c != ':' && c != '-') name += c;
    }
    return name + ".csv";
}

}  // namespace record
