#include "measure/number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace measure {

namespace {

const char* unitText(Unit unit) { return unit == Unit::Amperes ? "  A" : "  V"; }

}  // namespace

std::string numberText(float value, Pattern pattern, Unit unit) {
    const int decimals = pattern == Pattern::TwoDecimals ? 2 : 3;
    std::string text = " ";

    if (std::isnan(value)) {
        text += "----";
    } else if (std::isinf(value)) {
        text += value < 0 ? "-OVER" : "OVER";
    } else {
        // A float has a 24-bit significand and 100 or 1000 needs at most 10
        // bits, so the scaled value is exact in double; std::round then rounds
        // the float's exact value half away from zero, with no second rounding.
        const double scaled = static_cast<double>(value) * (decimals == 2 ? 100.0 : 1000.0);
        const double whole = std::round(std::fabs(scaled));  // at most ~3.4e41

        // Integer-valued double to its exact decimal digits (locale-free).
        char digits[64];
        const auto res = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
        std::string d(digits, res.ptr);
        if (d.size() < static_cast<std::size_t>(decimals) + 1) {
            d.insert(0, static_cast<std::size_t>(decimals) + 1 - d.size(), '0');
        }
        if (value < 0 && whole != 0) text += '-';  // no "-0.00"
        text.append(d, 0, d.size() - decimals);
        text += '.';
        text.append(d, d.size() - decimals, std::string::npos);
    }
    text += unitText(unit);
    return text;
}

}  // namespace measure
