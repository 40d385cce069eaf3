// The headless logger's command-line values, by tables of texts.
#include "station/option_values.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using std::chrono::seconds;

// A bare number or an "s" suffix counts seconds, "m" multiplies by 60 and "h" by 3600, so "007m"
// gives 7 × 60 = 420. The last two cases reach the top of the range: INT64_MAX seconds, and
// 2562047788015215 hours, whose product with 3600 still fits in 64 bits.
TEST(ParseDuration, Accepted) {
    struct Case {
        const char* text;
        seconds value;
    };
    // clang-format off
    const Case cases[] = {
        {"90", seconds(90)}, {"90s", seconds(90)}, {"15m", seconds(900)}, {"2h", seconds(7200)},
        {"1", seconds(1)},   {"007m", seconds(420)}, {"9223372036854775807", seconds(INT64_MAX)},
        {"2562047788015215h", seconds(2562047788015215LL * 3600)},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(station::parseDuration(c.text, error), c.value) << c.text << ": " << error;
    }
}

// A refused text yields no value and exactly the listed message. Zero, with or without a unit, has
// its own message; signs, blanks, decimals, capital or unknown units and doubled units get the
// generic one. One second past INT64_MAX, or one hour past the largest accepted hour count, is too
// long to count, yet an overlong number followed by a bad unit is reported as malformed.
TEST(ParseDuration, Refused) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0", "\"0\" is no time at all: give a duration above zero"},
        {"0h", "\"0h\" is no time at all: give a duration above zero"},
        {"-5", "\"-5\" is not a duration such as 90, 90s, 15m or 2h"},
        {"+5", "\"+5\" is not a duration such as 90, 90s, 15m or 2h"},
        {"", "\"\" is not a duration such as 90, 90s, 15m or 2h"},
        {"s", "\"s\" is not a duration such as 90, 90s, 15m or 2h"},
        {"1.5h", "\"1.5h\" is not a duration such as 90, 90s, 15m or 2h"},
        {"15 m", "\"15 m\" is not a duration such as 90, 90s, 15m or 2h"},
        {"15M", "\"15M\" is not a duration such as 90, 90s, 15m or 2h"},
        {"2d", "\"2d\" is not a duration such as 90, 90s, 15m or 2h"},
        {"1hh", "\"1hh\" is not a duration such as 90, 90s, 15m or 2h"},
        {"ten", "\"ten\" is not a duration such as 90, 90s, 15m or 2h"},
        {"9223372036854775808", "\"9223372036854775808\" is longer than this program can count"},
        {"2562047788015216h", "\"2562047788015216h\" is longer than this program can count"},
        {"99999999999999999999x", "\"99999999999999999999x\" is not a duration such as 90, 90s, 15m or 2h"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(station::parseDuration(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The result is a mask with circuit n at bit n − 1: "1,4,6" sets bits 0, 3 and 5, giving 0b101001,
// and the order of the list doesn't matter. A refusal quotes the whole text and then the offending
// piece. A space stays part of its piece, so " 2" is refused.
TEST(ParseCircuitList, AcceptedAndRefused) {
    struct Case {
        const char* text;
        int chosen;  // -1: refused with `error`
        const char* error;
    };
    const Case cases[] = {
        {"1,4,6", 0b101001, ""},
        {"6,1", 0b100001, ""},
        {"3", 0b000100, ""},
        {"1,2,3,4,5,6", 0b111111, ""},
        {"", -1, "no circuits given: name them as in 1,4,6"},
        {"0", -1, "\"0\": \"0\" is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"1,7", -1, "\"1,7\": \"7\" is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"1,,2", -1, "\"1,,2\": an empty place is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"1,", -1, "\"1,\": an empty place is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"12", -1, "\"12\": \"12\" is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"1, 2", -1, "\"1, 2\": \" 2\" is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"a", -1, "\"a\": \"a\" is not a circuit 1 to 6 (name them as in 1,4,6)"},
        {"4,1,4", -1, "\"4,1,4\": circuit 4 is named twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto chosen = station::parseCircuitList(c.text, error);
        // A negative chosen marks a refusal, and only then is the error text compared.
        if (c.chosen < 0) {
            EXPECT_FALSE(chosen) << c.text;
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_EQ(chosen, c.chosen) << c.text << ": " << error;
        }
    }
}

// Only the six listed gains pass, in any spelling of the same value such as "12.50". Every other
// text, near misses, infinity and NaN included, gets the same message, which names that text.
TEST(ParseGain, AcceptedAndRefused) {
    struct Case {
        const char* text;
        float gain;  // 0: refused
    };
    // clang-format off
    const Case cases[] = {
        {"10", 10}, {"12.5", 12.5f}, {"20", 20}, {"25", 25}, {"40", 40}, {"50", 50}, {"10.0", 10}, {"12.50", 12.5f},
        {"11", 0},  {"12.4", 0},     {"0", 0},   {"-10", 0}, {"", 0},    {"10x", 0}, {" 10", 0},  {"inf", 0},
        {"nan", 0}, {"G = 10", 0},   {"100", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string error;
        const auto gain = station::parseGain(c.text, error);
        // 0 marks a refused text; no accepted gain is zero, so the marker cannot clash with a real
        // value.
        if (c.gain == 0) {
            EXPECT_FALSE(gain) << c.text;
            EXPECT_EQ(error, "\"" + std::string(c.text) + "\" is not one of the gains 10, 12.5, 20, 25, 40, 50");
        } else {
            EXPECT_EQ(gain, c.gain) << c.text << ": " << error;
        }
    }
}

}  // namespace
