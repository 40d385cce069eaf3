#include "measure/number_format.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "measure/blank.h"

namespace measure {

namespace {

// ---------------------------------------------------------------- format ---

// The general format of a finite, non-zero value with `significant` digits.
// `exactPrecision` is large enough for std::to_chars to write the value's
// exact decimal expansion, so the rounding below is the only one.
std::string formatGeneral(double value, int significant, int exactPrecision) {
    // "d.ddd...e+XX": exact digits of |value| (to_chars ignores the locale).
    char buf[1100];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, exactPrecision);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = sci.find('e');
    std::string digits;
    digits += sci[0];
    if (e > 2) digits.append(sci.substr(2, e - 2));
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

    // Round half away from zero on the exact digits: the first dropped digit
    // alone decides, since >= 5 there means at least half a unit.
    if (digits.size() > static_cast<std::size_t>(significant)) {
        const bool up = digits[static_cast<std::size_t>(significant)] >= '5';
        digits.resize(static_cast<std::size_t>(significant));
        if (up) {
            int i = significant - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {  // 9.99..9 -> 10.0..0
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text;
    if (value < 0) text += '-';
    if (exponent < -4 || exponent >= significant) {
        // Exponent form: 1E+07, -2.5E-08.
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1, std::string::npos);
        }
        text += 'E';
        text += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        // 0.000ddd
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            text += digits;
            text.append(intDigits - digits.size(), '0');
        } else {
            text.append(digits, 0, intDigits);
            text += '.';
            text.append(digits, intDigits, std::string::npos);
        }
    }
    return text;
}

std::string formatSpecial(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

// ----------------------------------------------------------------- parse ---

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a text while skipping blanks; never reads past the end.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) { skip(); }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void next() {
        if (!atEnd()) ++pos_;
        skip();
    }

private:
    void skip() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

double clampDouble(double v) {
    if (std::isnan(v)) return 0.0;
    if (v > DBL_MAX) return DBL_MAX;
    if (v < -DBL_MAX) return -DBL_MAX;
    return v == 0.0 ? 0.0 : v;  // no -0
}

// "&H..." or "&O...": a non-negative integer; the cursor stands after the
// prefix letter.
double parseRadix(Cursor& c, int radix) {
    double value = 0.0;
    for (;; c.next()) {
        const char ch = c.peek();
        int digit = -1;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        if (digit < 0 || digit >= radix) break;
        if (value <= DBL_MAX) value = value * radix + digit;  // inf sticks, clamped below
    }
    return clampDouble(value);
}

// Keep at most this many significant digits; the rest only serves as a
// sticky non-zero digit, which keeps the rounding of std::from_chars right
// (767 digits decide any double) and the work bounded.
constexpr std::size_t kMaxDigits = 800;

}  // namespace

std::string generalFormat(float value) {
    if (!std::isfinite(value)) return formatSpecial(value);
    if (value == 0.0f) return "0";
    return formatGeneral(static_cast<double>(value), 7, 150);
}

std::string generalFormat(double value) {
    if (!std::isfinite(value)) return formatSpecial(value);
    if (value == 0.0) return "0";
    return formatGeneral(value, 15, 800);
}

double lenientParse(std::string_view text) {
    Cursor c(text);

    if (c.peek() == '&') {
        c.next();
        const char kind = c.peek();
        if (kind == 'H' || kind == 'h') {
            c.next();
            return parseRadix(c, 16);
        }
        if (kind == 'O' || kind == 'o') {
            c.next();
            return parseRadix(c, 8);
        }
        return 0.0;
    }

    bool negative = false;
    if (c.peek() == '+' || c.peek() == '-') {
        negative = c.peek() == '-';
        c.next();
    }

    // Significant digits (leading zeros dropped) and the power of ten of the
    // last kept digit, so that |value| = digits x 10^scale.
    std::string digits;
    int64_t scale = 0;
    bool sticky = false;  // a non-zero digit beyond kMaxDigits was dropped
    bool anyDigit = false;
    auto addDigit = [&](char d, bool fraction) {
        anyDigit = true;
        if (digits.empty() && d == '0') {
            if (fraction) --scale;
            return;
        }
        if (digits.size() < kMaxDigits) {
            digits += d;
            if (fraction) --scale;
        } else {
            if (d != '0') sticky = true;
            if (!fraction) ++scale;
        }
    };
    while (isDigit(c.peek())) {
        addDigit(c.peek(), false);
        c.next();
    }
    if (c.peek() == '.') {
        c.next();
        while (isDigit(c.peek())) {
            addDigit(c.peek(), true);
            c.next();
        }
    }
    if (!anyDigit) return 0.0;  // "", ".", "-", "abc", "-.e5"

    // Exponent: only with at least one digit; saturated far beyond any
    // double so it cannot overflow.
    int64_t exponent = 0;
    if (c.peek() == 'E' || c.peek() == 'e') {
        c.next();
        bool expNegative = false;
        if (c.peek() == '+' || c.peek() == '-') {
            expNegative = c.peek() == '-';
            c.next();
        }
        while (isDigit(c.peek())) {
            if (exponent < 100000000) exponent = exponent * 10 + (c.peek() - '0');
            c.next();
        }
        if (expNegative) exponent = -exponent;
    }

    if (digits.empty()) return 0.0;  // all zeros
    if (sticky) {
        digits += '1';
        --scale;
    }
    scale += exponent;
    // Power of ten of the leading digit decides overflow and underflow early.
    const int64_t leading = scale + static_cast<int64_t>(digits.size()) - 1;
    double magnitude;
    if (leading > 400) {
        magnitude = DBL_MAX;
    } else if (leading < -400) {
        magnitude = 0.0;
    } else {
        std::string number = digits;
        number += 'e';
        number += std::to_string(scale);
        magnitude = 0.0;
        const auto res = std::from_chars(number.data(), number.data() + number.size(), magnitude);
        if (res.ec == std::errc::result_out_of_range) {
            magnitude = leading > 0 ? DBL_MAX : 0.0;
        }
    }
    return clampDouble(negative ? -magnitude : magnitude);
}

float lenientParseSingle(std::string_view text) {
    const double value = lenientParse(text);
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    const float single = static_cast<float>(value);
    return single == 0.0f ? 0.0f : single;  // no -0
}

}  // namespace measure
