/*
 * Turns the logger's option texts into durations, circuit masks and gains. Anything but the exact
 * forms is refused, and a message quoting the given text goes into `error`. Each parser returns
 * std::nullopt on refusal and leaves `error` untouched on success. parseDigits is the strict
 * integer reader under parseDuration.
 */
#include "station/option_values.h"

#include <charconv>
#include <limits>

#include "record/calibration.h"
#include "record/csv_text.h"

namespace station {

namespace {

// Wraps the user's text in double quotes so that blanks or an empty value stay visible in
// messages.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A run of decimal digits and nothing else.
bool parseDigits(std::string_view text, int64_t& value, bool& overflow) {
    // Overflow is cleared first, so a caller sees it only for the out-of-range case below. The
    // first-character test refuses an empty text and a leading minus, which from_chars would
    // otherwise read.
    overflow = false;
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // Out of range is reported as too long only when the whole text is digits, so
    // "99999999999999999999x" is called malformed, not too long.
    if (r.ec == std::errc::result_out_of_range) {
        overflow = true;
        // Still a number only if every character was a digit.
        for (char c : text) {
            if (c < '0' || c > '9') overflow = false;
        }
        return false;
    }
    // Requiring r.ptr == end refuses trailing characters: for "90x", from_chars stops at the x and
    // the text fails.
    return r.ec == std::errc{} && r.ptr == end;
}

}  // namespace

std::optional<std::chrono::seconds> parseDuration(std::string_view text, std::string& error) {
    int64_t unit = 1;
    std::string_view count = text;
    if (!text.empty()) {
        // At most one trailing unit letter is stripped, and no letter means seconds, so "90" and
        // "90s" give the same count. "s" alone leaves an empty count and is refused as malformed.
        switch (text.back()) {
            case 's':
                unit = 1;
                count.remove_suffix(1);
                break;
            case 'm':
                unit = 60;
                count.remove_suffix(1);
                break;
            case 'h':
                unit = 3600;
                count.remove_suffix(1);
                break;
            default:
                break;
        }
    }
    int64_t n = 0;
    bool overflow = false;
    if (!parseDigits(count, n, overflow)) {
        error = overflow ? quoted(text) + " is longer than this program can count"
                         : quoted(text) + " is not a duration such as 90, 90s, 15m or 2h";
        return std::nullopt;
    }
    if (n == 0) {
        error = quoted(text) + " is no time at all: give a duration above zero";
        return std::nullopt;
    }
    // Dividing keeps the check itself from overflowing. For "2h", n is 2 and unit is 3600, well
    // under the bound, which gives 7200 seconds.
    if (n > std::numeric_limits<std::chrono::seconds::rep>::max() / unit) {
        error = quoted(text) + " is longer than this program can count";
        return std::nullopt;
    }
    return std::chrono::seconds(n * unit);
}

std::optional<uint8_t> parseCircuitList(std::string_view text, std::string& error) {
    if (text.empty()) {
        error = "no circuits given: name them as in 1,4,6";
        return std::nullopt;
    }
    uint8_t chosen = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // With no comma left, npos as the count takes the rest of the text; otherwise the item
        // runs up to the comma. A trailing comma therefore yields an empty item.
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (item.size() != 1 || item[0] < '1' || item[0] > '6') {
            error = quoted(text) + ": " + (item.empty() ? std::string("an empty place") : quoted(item)) +
                    " is not a circuit 1 to 6 (name them as in 1,4,6)";
            return std::nullopt;
        }
        // Circuit n sets bit n-1, so "1,4,6" gives 1 + 8 + 32 = 41.
        const auto bit = static_cast<uint8_t>(1U << (item[0] - '1'));
        if (chosen & bit) {
            error = quoted(text) + ": circuit " + std::string(item) + " is named twice";
            return std::nullopt;
        }
        chosen = static_cast<uint8_t>(chosen | bit);
        if (comma == std::string_view::npos) return chosen;
        start = comma + 1;
    }
}

std::optional<float> parseGain(std::string_view text, std::string& error) {
    double value = 0;
    const char* end = text.data() + text.size();
    // Requiring a leading digit refuses signs, blanks and ".5", and the whole text must be
    // consumed.
    const bool isNumber = !text.empty() && text.front() >= '0' && text.front() <= '9';
    const auto r = std::from_chars(text.data(), end, value);
    if (isNumber && r.ec == std::errc{} && r.ptr == end) {
        for (float gain : core::kGains) {
            // Each listed gain is widened to double and compared exactly, so "12.50" matches 12.5
            // but a near value such as 12.4999 does not.
            if (value == static_cast<double>(gain)) return gain;
        }
    }
    // The refusal message lists every accepted gain, formatted as record::singleText writes them.
    std::string gains;
    for (float gain : core::kGains) {
        if (!gains.empty()) gains += ", ";
        gains += record::singleText(gain);
    }
    error = quoted(text) + " is not one of the gains " + gains;
    return std::nullopt;
}

}  // namespace station
