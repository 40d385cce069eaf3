#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The values of the headless logger's command line, read strictly: a text
// that is not exactly one of the documented forms gives no value and an
// error message for the user (without the option's name; the caller puts
// that in front).
namespace station {

// "90" or "90s" seconds, "15m" minutes, "2h" hours: a whole number above
// zero with at most one unit letter. No blanks, signs, fractions or other
// units; a count beyond what the clock can hold is refused.
std::optional<std::chrono::seconds> parseDuration(std::string_view text, std::string& error);

// "1,4,6": circuits 1 to 6, each once, separated by commas. Bit n-1 of the
// result is circuit n, as in Cycle::chosen.
std::optional<uint8_t> parseCircuitList(std::string_view text, std::string& error);

// One of the gains circuit 3 can be set to: 10, 12.5, 20, 25, 40 or 50
// ("10.0" and "12.50" too).
std::optional<float> parseGain(std::string_view text, std::string& error);

}  // namespace station
