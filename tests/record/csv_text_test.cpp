// Times and numbers as a recording writes them.
#include "record/csv_text.h"

#include "record/history.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

TEST(CsvText, UtcTimes) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1797162001423, "2026-12-13T11:40:01.423Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},  // a leap day of a century year
        {4107542399999, "2100-02-28T23:59:59.999Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(record::utcText(c.ms), c.text) << c.ms;
}

// A cycle's time and the seconds its history sample keeps give the same
// millisecond, also where the clock lies just below a rounding edge that a
// Double of the seconds cannot resolve.
TEST(CsvText, MillisecondsOfCycleAndSampleAgree) {
    struct Case {
        int64_t ns;
        const char* text;
    };
    const Case cases[] = {
        {1797162001423499999, "2026-12-13T11:40:01.423Z"},
        {1797162001423500000, "2026-12-13T11:40:01.424Z"},
        {1797162001999600000, "2026-12-13T11:40:02.000Z"},
    };
    for (const Case& c : cases) {
        record::Cycle cycle;
        cycle.utc = system_clock::time_point{duration_cast<system_clock::duration>(nanoseconds(c.ns))};
        EXPECT_EQ(record::utcText(record::utcMilliseconds(cycle.utc)), c.text);
        EXPECT_EQ(record::utcText(record::utcMilliseconds(record::toSample(cycle).utcSeconds)), c.text);
    }
}

TEST(CsvText, SingleTexts) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {25.87f, "25.87"}, {2.0f, "2"}, {0.0f, "0"}, {-0.0f, "-0"}, {0.1f, "0.1"}, {1e-5f, "1e-05"},
        {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}, {inf, "inf"}, {-inf, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"}, {-std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(record::singleText(c.value), c.text);
}

TEST(CsvText, SingleTextsReadBackExactly) {
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 100000; ++i) {
        const uint32_t b = bits(random);
        float value;
        std::memcpy(&value, &b, sizeof value);
        if (std::isnan(value)) continue;
        const std::string text = record::singleText(value);
        float back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

// The short path for plain decimals reads what std::from_chars reads, bit for
// bit, and refuses what it refuses: the recorder's own texts, decimals of every
// length up to where the short path gives way, and texts that are no number.
TEST(CsvText, ParseSingleReadsAsFromCharsDoes) {
    const auto same = [](const std::string& text) {
        float expected = -1;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        const bool reads = r.ec == std::errc{} && r.ptr == text.data() + text.size();
        float value = -1;
        const bool parsed = record::parseSingle(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(parsed, reads) << text;
        if (parsed && reads) {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << " " << value;
        }
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_int_distribution<int> width(1, 17);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t b = bits(random);
        float value;
        std::memcpy(&value, &b, sizeof value);
        same(record::singleText(value));
        // Plain decimals of any length, which a Single's shortest text is not.
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", width(random) % 10, static_cast<double>(value) * 1e-30 * (i % 7));
        same(text);
        std::snprintf(text, sizeof text, "%.*g", width(random), static_cast<double>(value));
        same(text);
    }
    // Midpoints between two Singles and their next decimals: where rounding
    // twice could differ from rounding once. The first five round to a double
    // that is the midpoint itself (found by a search with exact decimals).
    for (const char* text : {"4.09543251991272",
                             "34.5737361907959",
                             "9.11972951889038",
                             "3.67095148563385",
                             "4.81165337562561",
                             "16777217",
                             "16777219",
                             "0.500000029802322387695312",
                             "0.50000002980232239",
                             "1.00000005960464477539",
                             "3.4028235e38",
                             "3.4028236e38",
                             "-0",
                             "0",
                             ".5",
                             "5.",
                             "-.5",
                             "",
                             "-",
                             ".",
                             "+1",
                             "1e5",
                             "1..2",
                             "inf",
                             "nan",
                             "12a",
                             " 1",
                             "1 ",
                             "0.0000000000000000000001",
                             "999999999999999",
                             "9999999999999999"}) {
        same(text);
    }
}

// Within a row the fraction is read eight bytes at a time, from the bytes
// that end the field, those before it masked: placed after digits and a
// point that must not count, every text reads as std::strtof reads it alone.
// The texts: fractions of each length the eight bytes hold and one more, a
// non-digit at each place, the most digits a double holds exactly and one
// more, and decimals at and beside midpoints between two Singles (where
// rounding twice could differ from rounding once).
TEST(CsvText, ParseSingleWithinARowReadsAsStrtofDoes) {
    // clang-format off
    std::vector<std::string> texts = {
        "0.5", "0.12", "0.123", "0.1234", "0.12345", "0.123456", "0.1234567", "0.12345678", "0.123456789",
        "12.34567891", "1234567.12345678", "12345678.12345678", "99999999.9999999",
        "-0.1", "-.12345678", ".00000001", "-0.00000001", "5.", "-5.", "0.00000000", "-0.00000000",
        "0.1234x678", "0.x2345678", "0.1234567x", "0.12345678x", "0.-1", "0..1", "1.2.3", "0.1 ", "12,5",
        "4.09543251991272", "34.5737361907959", "0.50000003", "16777217.0", "16777217.00000001",
    };
    // clang-format on
    std::mt19937 random(17);
    std::uniform_int_distribution<uint32_t> bits(0x33800000, 0x4B800000);  // 6e-8 to 2^24
    std::uniform_int_distribution<int> digits(7, 15);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t b = bits(random);
        float single;
        std::memcpy(&single, &b, sizeof single);
        const double midpoint = (static_cast<double>(single) + std::nextafter(single, 2e38f)) / 2;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", digits(random) - 2, midpoint);
        texts.emplace_back(text);
        texts.push_back(record::singleText(single));
    }
    for (const std::string& text : texts) {
        char* end = nullptr;
        const float expected = std::strtof(text.c_str(), &end);
        const bool reads = !text.empty() && end == text.c_str() + text.size();
        const std::string row = "98765.432" + text;
        const char* field = row.data() + 9;
        float value = -1;
        ASSERT_EQ(record::parseSingle(row.data(), field, row.data() + row.size(), value), reads) << text;
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
        if (reads) ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << " " << value;
    }
}

// elapsed_s the same way: what std::from_chars reads, bit for bit.
TEST(CsvText, ParseDoubleReadsAsFromCharsDoes) {
    std::mt19937 random(13);
    std::uniform_real_distribution<double> seconds(0, 4e6);
    std::vector<std::string> texts = {"0.000", "1.300", "-0", ".5", "5.", "", "-", "1e3", "12a", "0.1234567890123456"};
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        record::appendSeconds(text, seconds(random));
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = -1;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        double value = -1;
        ASSERT_EQ(record::parseDouble(text.data(), text.data() + text.size(), value),
                  r.ec == std::errc{} && r.ptr == text.data() + text.size())
            << text;
        if (r.ec == std::errc{}) {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
        }
    }
}

TEST(CsvText, SecondsWithThreeDecimals) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0, "0.000"}, {1.5, "1.500"}, {12.3456, "12.346"}, {1209600.0004, "1209600.000"}};
    for (const Case& c : cases) {
        std::string s;
        record::appendSeconds(s, c.seconds);
        EXPECT_EQ(s, c.text);
    }
}

}  // namespace
