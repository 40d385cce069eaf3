// The general number format of the edit boxes and its way back: any finite
// Single written and read again lands within seven significant digits, in a
// text of the documented shape. The Double form (diagnostics) likewise with
// fifteen.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "measure/number_format.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -?D+(.D+)?(E[+-]DD+)? with no trailing zero after the point; returns the
// number of significant digits of the mantissa.
int checkShape(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    std::string mantissa;
    const std::size_t intStart = i;
    while (i < s.size() && isDigit(s[i])) mantissa += s[i++];
    FUZZ_CHECK(i > intStart);
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < s.size() && isDigit(s[i])) mantissa += s[i++];
        FUZZ_CHECK(i > fracStart);
        FUZZ_CHECK(s[i - 1] != '0');
    }
    if (i < s.size() && s[i] == 'E') {
        ++i;
        FUZZ_CHECK(i < s.size() && (s[i] == '+' || s[i] == '-'));
        ++i;
        const std::size_t expStart = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        FUZZ_CHECK(i - expStart >= 2);
    }
    FUZZ_CHECK(i == s.size());
    const std::size_t firstNonZero = mantissa.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return 0;
    return static_cast<int>(mantissa.size() - firstNonZero);
}

void checkSingle(float value) {
    const std::string text = measure::generalFormat(value);
    if (!std::isfinite(value)) {
        FUZZ_CHECK(text == "nan" || text == "inf" || text == "-inf");
        FUZZ_CHECK(measure::lenientParseSingle(text) == 0.0f);
        return;
    }
    FUZZ_CHECK(checkShape(text) <= 7);
    const float back = measure::lenientParseSingle(text);
    FUZZ_CHECK(std::isfinite(back));
    if (value == 0.0f) {
        FUZZ_CHECK(text == "0" && back == 0.0f);
        return;
    }
    // Half a unit in the seventh digit, plus the final rounding to a Single.
    const double v = value;
    const double ulp = std::nextafter(std::fabs(value), INFINITY) - std::fabs(value);
    FUZZ_CHECK(std::fabs(static_cast<double>(back) - v) <= 5e-7 * std::fabs(v) + ulp);
    FUZZ_CHECK((back < 0) == (value < 0) || back == 0.0f);
}

void checkDouble(double value) {
    const std::string text = measure::generalFormat(value);
    if (!std::isfinite(value)) {
        FUZZ_CHECK(text == "nan" || text == "inf" || text == "-inf");
        return;
    }
    FUZZ_CHECK(checkShape(text) <= 15);
    const double back = measure::lenientParse(text);
    if (value == 0.0) {
        FUZZ_CHECK(text == "0" && back == 0.0);
        return;
    }
    const double ulp = std::nextafter(std::fabs(value), INFINITY) - std::fabs(value);
    FUZZ_CHECK(std::fabs(back - value) <= 5e-15 * std::fabs(value) + ulp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size >= sizeof(float)) {
        float f;
        std::memcpy(&f, data, sizeof f);
        checkSingle(f);
    }
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        checkDouble(d);
    }
    return 0;
}
