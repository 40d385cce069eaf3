// General number format and lenient number parse.
#include "measure/number_format.h"

#include <gtest/gtest.h>

#include "measure/comma_locale.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

using measure::generalFormat;
using measure::lenientParse;
using measure::lenientParseSingle;

struct FloatFormatCase {
    float value;
    const char* text;
};

TEST(GeneralFormat, SingleTable) {
    // clang-format off
    const FloatFormatCase cases[] = {
        // Worked examples and the default texts of the calibration panel.
        {2.0f, "2"}, {25.87f, "25.87"}, {4.008f, "4.008"}, {0.0f, "0"},
        {1.0f / 3.0f, "0.3333333"}, {-0.5f, "-0.5"}, {20.0f, "20"}, {1.25f, "1.25"},
        {8.065f, "8.065"}, {60.17f, "60.17"},
        // Plain forms.
        {-0.0f, "0"}, {100.0f, "100"}, {0.1f, "0.1"}, {12.5f, "12.5"}, {-3.0f, "-3"},
        {1234567.0f, "1234567"}, {9999999.0f, "9999999"}, {123.4567f, "123.4567"},
        {0.0001f, "0.0001"}, {0.00012345678f, "0.0001234568"}, {-0.25f, "-0.25"},
        {2.0f / 3.0f, "0.6666667"}, {0.9999999f, "0.9999999"},
        // Rounding carries into the next power of ten.
        {999999.96875f, "1000000"}, {9.9999999e-5f, "0.0001"},
        // Exponent form: 10^7 and more, below 10^-4.
        {1e7f, "1E+07"}, {-1e7f, "-1E+07"}, {12345678.0f, "1.234568E+07"},
        {10000005.0f, "1.000001E+07"},  // exact tie: half away from zero
        {99999992.0f, "9.999999E+07"}, {1e-8f, "1E-08"}, {2.5e-8f, "2.5E-08"},
        {1e-5f, "1E-05"}, {-1.5e-5f, "-1.5E-05"}, {1e10f, "1E+10"},
        {FLT_MAX, "3.402823E+38"}, {-FLT_MAX, "-3.402823E+38"},
        {FLT_MIN, "1.175494E-38"}, {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        // Non-finite (never produced by the parse).
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(generalFormat(c.value), c.text) << c.value;
    }
}

struct DoubleFormatCase {
    double value;
    const char* text;
};

TEST(GeneralFormat, DoubleTable) {
    // clang-format off
    const DoubleFormatCase cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {2.0, "2"}, {-5.0, "-5"}, {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"}, {-4.98046875, "-4.98046875"},
        {35.0 - 5.0 / 2097152.0, "34.9999976158142"}, {5.0 / 2097152.0, "2.38418579101563E-06"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E+15"}, {1e-5, "1E-05"},
        {0.0001, "0.0001"}, {DBL_MAX, "1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {static_cast<double>(25.87f), "25.8700008392334"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(generalFormat(c.value), c.text) << c.value;
    }
}

struct ParseCase {
    std::string text;
    double value;
};

TEST(LenientParse, Table) {
    // clang-format off
    const ParseCase cases[] = {
        // Texts a user may type.
        {" 12.5 V", 12.5}, {"1,5", 1.0}, {"-3", -3.0}, {"2E1", 20.0}, {"", 0.0},
        {"abc", 0.0}, {"25.870", 25.87},
        // Blanks anywhere.
        {"1 2", 12.0}, {"- 5", -5.0}, {"\t\n7\t", 7.0}, {"2 E 1", 20.0}, {"1 . 5", 1.5},
        {"\r7", 0.0},  // carriage return is not a blank
        // Sign, point, digits.
        {"+4", 4.0}, {"-.5", -0.5}, {".5", 0.5}, {"5.", 5.0}, {"1.e2", 100.0}, {".", 0.0},
        {"-", 0.0}, {"+", 0.0}, {"--5", 0.0}, {"+-5", 0.0}, {"-.", 0.0}, {".e5", 0.0},
        {"00000000001", 1.0}, {"0.000", 0.0}, {"1..5", 1.0}, {"1.5.5", 1.5},
        // Exponent.
        {"1e", 1.0}, {"1e+", 1.0}, {"1E-", 1.0}, {"1ex", 1.0}, {"2e-1", 0.2}, {"2E+2", 200.0},
        {"2e1", 20.0}, {"1E0010", 1e10}, {"1D2", 1.0},
        // Hexadecimal and octal.
        {"&H1F", 31.0}, {"&hff", 255.0}, {"&O17", 15.0}, {"&o8", 0.0}, {"&O178", 15.0},
        {"&H", 0.0}, {"&", 0.0}, {"&X1", 0.0}, {" &H 1 0", 16.0}, {"& H10", 16.0},
        {"&HFFFF", 65535.0}, {"&HFFFFFFFF", 4294967295.0}, {"-&H10", 0.0}, {"&HG", 0.0},
        // Not decimal numbers.
        {"inf", 0.0}, {"nan", 0.0}, {"Infinity", 0.0}, {"0x10", 0.0}, {"V12", 0.0},
        // Exact rounding to the nearest double.
        {"0.1", 0.1}, {"0.30000000000000004", 0.30000000000000004},
        {"1.7976931348623157E308", DBL_MAX}, {"4.9E-324", 4.9e-324}, {"1e-310", 1e-310},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
        // Beyond the double range: clamp, or 0 for tiny magnitudes.
        {"1E999", DBL_MAX}, {"-1E999", -DBL_MAX}, {"1.8E308", DBL_MAX}, {"1E-999", 0.0},
        {"-1E-999", 0.0}, {"1E99999999999999999999999", DBL_MAX},
        {"1E-99999999999999999999999", 0.0}, {"0E999999", 0.0},
        // Embedded NUL ends the number.
        {std::string("12\0" "3", 4), 12.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const double v = lenientParse(c.text);
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_FALSE(std::signbit(v) && v == 0.0) << "negative zero from \"" << c.text << '"';
    }
}

TEST(LenientParse, NeverNegativeZero) {
    for (const char* t : {"-0", "-0.0", "-0E5", "-1E-999", "- 0"}) {
        const double v = lenientParse(t);
        EXPECT_EQ(v, 0.0) << t;
        EXPECT_FALSE(std::signbit(v)) << t;
    }
}

TEST(LenientParse, LongInputs) {
    // Many leading zeros, long fractions, many digits.
    EXPECT_EQ(lenientParse(std::string(100000, '0') + "1"), 1.0);
    EXPECT_EQ(lenientParse("0." + std::string(1000, '0') + "1E1001"), 1.0);
    EXPECT_EQ(lenientParse("1" + std::string(1000, '0') + "E-1000"), 1.0);
    EXPECT_EQ(lenientParse(std::string(1000, '9')), DBL_MAX);
    EXPECT_EQ(lenientParse(std::string(100000, '9') + "E-99990"), 1e10);
    EXPECT_EQ(lenientParse("&H" + std::string(100000, 'F')), DBL_MAX);
    EXPECT_EQ(lenientParse(std::string(100000, ' ') + "3"), 3.0);
    // A digit far beyond the kept ones still decides a tie correctly:
    // 2^53 + 1 followed by a non-zero digit rounds up to 2^53 + 2.
    EXPECT_EQ(lenientParse("9007199254740993" + std::string(1000, '0') + "1E-1001"), 9007199254740994.0);
    EXPECT_EQ(lenientParse("9007199254740993." + std::string(1000, '0') + "1"), 9007199254740994.0);
    EXPECT_EQ(lenientParse("9007199254740993"), 9007199254740992.0);  // tie to even
}

// Well-formed decimals agree with strtod in the C locale.
TEST(LenientParse, AgreesWithStrtod) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> digit(0, 9), len(0, 25), expo(-340, 340), coin(0, 1);
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        if (coin(rng)) t += '-';
        for (int k = len(rng) + 1; k > 0; --k) t += static_cast<char>('0' + digit(rng));
        if (coin(rng)) {
            t += '.';
            for (int k = len(rng) + 1; k > 0; --k) t += static_cast<char>('0' + digit(rng));
        }
        if (coin(rng)) t += "e" + std::to_string(expo(rng));
        double expected = std::strtod(t.c_str(), nullptr);
        if (std::isinf(expected)) expected = expected > 0 ? DBL_MAX : -DBL_MAX;
        if (expected == 0.0) expected = 0.0;
        EXPECT_EQ(lenientParse(t), expected) << t;
    }
}

// Any bytes: no crash, finite result (the fuzzer's smoke test).
TEST(LenientParse, RandomBytesAreSafe) {
    std::mt19937 rng(777);
    const char alphabet[] = "0123456789+-.eE&HhOo \t\n\rx,\0\xff";
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1), len(0, 40), byte(0, 255);
    for (int i = 0; i < 50000; ++i) {
        std::string t;
        for (int k = len(rng); k > 0; --k) {
            t += (i % 2) ? alphabet[pick(rng)] : static_cast<char>(byte(rng));
        }
        const double v = lenientParse(t);
        EXPECT_TRUE(std::isfinite(v)) << t;
        const float f = lenientParseSingle(t);
        EXPECT_TRUE(std::isfinite(f)) << t;
    }
}

struct SingleCase {
    std::string text;
    float value;
};

TEST(LenientParseSingle, RoundsToSingleAndClamps) {
    // clang-format off
    const SingleCase cases[] = {
        {"25.87", 25.87f}, {"0.1", 0.1f}, {"abc", 0.0f}, {"", 0.0f}, {"-3", -3.0f},
        {"&HFFFFFFFF", 4294967296.0f},
        {"3.4028234E38", FLT_MAX}, {"3.4028235E38", FLT_MAX},
        {"3.4028236E38", FLT_MAX},   // would round to infinity: clamped
        {"1E39", FLT_MAX}, {"-1E39", -FLT_MAX}, {"1E999", FLT_MAX}, {"-1E999", -FLT_MAX},
        {"1E-50", 0.0f}, {"-1E-50", 0.0f}, {"1.4E-45", std::numeric_limits<float>::denorm_min()},
    };
    // clang-format on
    for (const auto& c : cases) {
        const float v = lenientParseSingle(c.text);
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_FALSE(std::signbit(v) && v == 0.0f) << "negative zero from \"" << c.text << '"';
    }
}

// Default texts and "25.870" come back as shown.
TEST(GeneralFormat, DefaultsRoundTrip) {
    for (const char* t : {"2", "0", "25.87", "4.008", "20", "1.25", "8.065", "60.17"}) {
        EXPECT_EQ(generalFormat(lenientParseSingle(t)), t);
    }
    EXPECT_EQ(generalFormat(lenientParseSingle("25.870")), "25.87");
    EXPECT_EQ(generalFormat(lenientParseSingle("1E39")), "3.402823E+38");
}

// Point separator even with a comma locale for LC_NUMERIC (when installed).
TEST(GeneralFormat, PointSeparatorWhateverTheLocale) {
    if (!useCommaLocale()) GTEST_SKIP() << "no comma locale available";
    const std::string text = generalFormat(25.87f);
    const double parsed = lenientParse("12.5");
    const double comma = lenientParse("12,5");
    restoreCLocale();
    EXPECT_EQ(text, "25.87");
    EXPECT_EQ(parsed, 12.5);
    EXPECT_EQ(comma, 12.0);
}

}  // namespace
