// The lenient number parse of the calibration boxes, for any typed text:
// compared with the C library's correctly rounded strtod on the part of the
// text that forms a number, and never infinite, NaN or -0.

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "measure/number_format.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string withoutBlanks(std::string_view text) {
    std::string packed;
    for (char c : text) {
        if (!isBlank(c)) packed += c;
    }
    return packed;
}

// Length of the longest leading decimal number: sign, digits, point,
// digits (at least one digit in all), exponent with at least one digit.
std::size_t decimalPrefix(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

void checkDecimal(const std::string& packed, double got) {
    const std::size_t n = decimalPrefix(packed);
    if (n == 0) {
        FUZZ_CHECK(got == 0.0);
        return;
    }
    const std::string number = packed.substr(0, n);
    errno = 0;
    double want = std::strtod(number.c_str(), nullptr);
    if (std::isinf(want)) want = want > 0 ? DBL_MAX : -DBL_MAX;
    if (want == 0.0) want = 0.0;
    if (want != 0.0 && std::fabs(want) < DBL_MIN) {
        // Below the normal range the parse may flush to zero.
        FUZZ_CHECK(got == want || got == 0.0);
        return;
    }
    FUZZ_CHECK(got == want);
}

// "&H" / "&O": exact as long as the digits fit the 53-bit mantissa.
void checkRadix(const std::string& packed, int radix, double got) {
    const std::size_t exactDigits = radix == 16 ? 13 : 17;
    std::size_t digits = 0;
    uint64_t value = 0;
    for (std::size_t i = 2; i < packed.size(); ++i) {
        char c = packed[i];
        int d = -1;
        if (isDigit(c))
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        if (d < 0 || d >= radix) break;
        ++digits;
        if (digits <= exactDigits) value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    }
    FUZZ_CHECK(got >= 0.0);
    if (digits <= exactDigits) FUZZ_CHECK(got == static_cast<double>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double got = measure::lenientParse(text);
    FUZZ_CHECK(std::isfinite(got));
    FUZZ_CHECK(!(got == 0.0 && std::signbit(got)));

    const std::string packed = withoutBlanks(text);
    if (packed.size() >= 2 && packed[0] == '&' && (packed[1] == 'H' || packed[1] == 'h')) {
        checkRadix(packed, 16, got);
    } else if (packed.size() >= 2 && packed[0] == '&' && (packed[1] == 'O' || packed[1] == 'o')) {
        checkRadix(packed, 8, got);
    } else if (!packed.empty() && packed[0] == '&') {
        FUZZ_CHECK(got == 0.0);
    } else {
        checkDecimal(packed, got);
    }

    const float single = measure::lenientParseSingle(text);
    FUZZ_CHECK(std::isfinite(single));
    FUZZ_CHECK(!(single == 0.0f && std::signbit(single)));
    if (got > FLT_MAX) {
        FUZZ_CHECK(single == FLT_MAX);
    } else if (got < -FLT_MAX) {
        FUZZ_CHECK(single == -FLT_MAX);
    } else {
        FUZZ_CHECK(single == static_cast<float>(got) || (single == 0.0f && static_cast<float>(got) == 0.0f));
    }
    return 0;
}
