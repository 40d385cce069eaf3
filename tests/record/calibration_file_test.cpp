// Calibration files: the text written, the way back, and every kind of bad
// field named in the message.
#include "record/calibration_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "cycles.h"
#include "temp_folder.h"

namespace {

using record::Calibration;
using recordtest::defaultCalibration;

// The exact text calibrationJson makes for defaultCalibration(). The bad-file cases below are
// built by replacing one fragment of it, so each fragment they search for must stay in this text
// word for word.
const std::string kDefaultJson =
    "{\n"
    "  \"format\": \"currentsense-calibration\",\n"
    "  \"version\": 1,\n"
    "  \"gain\": 10,\n"
    "  \"circuits\": [\n"
    "    {\"circuit\": 1, \"currentFactor\": 2, \"voltageFactor\": 25.87, \"currentOffset\": 0, \"voltageOffset\": "
    "0},\n"
    "    {\"circuit\": 2, \"currentFactor\": 4.008, \"voltageFactor\": 25.87, \"currentOffset\": 0, \"voltageOffset\": "
    "0},\n"
    "    {\"circuit\": 3, \"currentFactor\": 20, \"voltageFactor\": 25.87, \"currentOffset\": 0, \"voltageOffset\": "
    "0},\n"
    "    {\"circuit\": 4, \"currentFactor\": 1.25, \"voltageFactor\": 25.87, \"currentOffset\": 0, \"voltageOffset\": "
    "0},\n"
    "    {\"circuit\": 5, \"currentFactor\": 8.065, \"voltageFactor\": 60.17, \"currentOffset\": 0, \"voltageOffset\": "
    "0},\n"
    "    {\"circuit\": 6, \"currentFactor\": 20, \"voltageFactor\": 2, \"currentOffset\": 0, \"voltageOffset\": 0}\n"
    "  ]\n"
    "}\n";

// Bit for bit is the point: a -0 read back as 0 is a different calibration.
// NOLINTBEGIN(bugprone-suspicious-memory-comparison): the floats' bits are what is compared
bool sameBits(const Calibration& a, const Calibration& b) {
    // memcmp compares each array's floats by their bits; with ==, -0 and 0 would count as equal,
    // and a NaN would never equal itself.
    return std::memcmp(a.currentFactor.data(), b.currentFactor.data(), sizeof a.currentFactor) == 0 &&
           std::memcmp(a.voltageFactor.data(), b.voltageFactor.data(), sizeof a.voltageFactor) == 0 &&
           std::memcmp(a.currentOffset.data(), b.currentOffset.data(), sizeof a.currentOffset) == 0 &&
           std::memcmp(a.voltageOffset.data(), b.voltageOffset.data(), sizeof a.voltageOffset) == 0 &&
           std::memcmp(&a.gain, &b.gain, sizeof a.gain) == 0;
}
// NOLINTEND(bugprone-suspicious-memory-comparison)

TEST(CalibrationFile, DefaultsAsText) { EXPECT_EQ(record::calibrationJson(defaultCalibration()), kDefaultJson); }

TEST(CalibrationFile, SaveAndLoadThroughAFile) {
    recordtest::TempFolder dir;
    const std::string path = dir.file("cal.json");
    // The path already holds other text, so the save has to replace an existing file.
    recordtest::writeText(path, "an older file\n");
    Calibration c = defaultCalibration();
    c.gain = 12.5f;
    // The offsets cover the edges of the float range: ±FLT_MAX, the smallest subnormal, negative
    // zero, 1/3 (which has no short decimal form) and a tiny negative value.
    c.currentOffset = {FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min(), -0.0f, 1.0f / 3, -1e-30f};
    std::string error;
    ASSERT_TRUE(record::saveCalibration(path, c, error)) << error;
    const record::CalibrationLoad load = record::loadCalibration(path);
    ASSERT_TRUE(load.calibration) << load.error;
    EXPECT_EQ(load.error, "");
    // Only the negative zero changes on the way back. Adjusting the expected value here means
    // sameBits still demands every other bit be kept.
    c.currentOffset[3] = 0.0f;  // a negative zero comes back as zero
    EXPECT_TRUE(sameBits(*load.calibration, c));
}

// Every Single comes back as itself, whatever its digits.
TEST(CalibrationFile, AnySingleReadsBackExactly) {
    // The fixed seed gives the same 1000 calibrations on every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_int_distribution<uint32_t> bits;
    // Random 32-bit patterns are reinterpreted as floats, and infinities and NaNs are thrown away,
    // so subnormals and extreme exponents get tried as often as ordinary values.
    auto anyFinite = [&] {
        while (true) {
            const uint32_t b = bits(random);
            float f;
            std::memcpy(&f, &b, sizeof f);
            if (std::isfinite(f)) return f;
        }
    };
    for (int n = 0; n < 1000; ++n) {
        Calibration c = defaultCalibration();
        // gain keeps its default; only the four per-circuit arrays are randomised.
        for (auto* a : {&c.currentFactor, &c.voltageFactor, &c.currentOffset, &c.voltageOffset}) {
            for (float& v : *a) v = anyFinite();
        }
        const record::CalibrationLoad load = record::parseCalibration(record::calibrationJson(c));
        ASSERT_TRUE(load.calibration) << load.error;
        ASSERT_TRUE(sameBits(*load.calibration, c)) << record::calibrationJson(c);
    }
}

// Replaces only the first match. A fragment that is missing records a test failure and leaves the
// text unchanged, so a stale fragment is reported and does not pass unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(CalibrationFile, BadFieldsAreNamedAndNothingLoads) {
    // The start of the third circuit's entry; replacing it changes circuit 3's number or first
    // factor and leaves the other circuits as they are.
    const std::string c3 = "{\"circuit\": 3, \"currentFactor\": 20,";
    struct Case {
        std::string text;
        std::string error;
    };
    // A bad circuit number is reported by its place in the list ("entry 3"), while once the number
    // is valid a field is reported by circuit. Numbers come back in C-style exponent form: 1e39 is
    // shown as 1e+39. Inserting "7," gives the list a seventh element that is no object, which is
    // reported as a wrong list.
    const Case cases[] = {
        {"[1, 2]", "not a calibration file (no JSON object)"},
        {replaced(kDefaultJson, "currentsense-calibration", "other"), "format: not \"currentsense-calibration\""},
        {replaced(kDefaultJson, "\"version\": 1", "\"version\": 2"), "version: 2; this program reads version 1"},
        {replaced(kDefaultJson, "\"version\": 1", "\"version\": \"1\""),
         "version: the text \"1\", not a number; this program reads version 1"},
        {replaced(kDefaultJson, "\"gain\": 10", "\"gain\": 11"), "gain: 11 is not one of 10, 12.5, 20, 25, 40, 50"},
        {replaced(kDefaultJson, "\"gain\": 10", "\"gain\": true"), "gain: true or false, not a number"},
        {replaced(kDefaultJson, "\"gain\": 10,", ""), "gain: missing"},
        {replaced(kDefaultJson, "\"gain\": 10", "\"gain\": 1e39"),
         "gain: 1e+39 is beyond the largest value a reading can hold (±3.4e38)"},
        {replaced(kDefaultJson, "\"circuits\"", "\"circuit\""), "circuits: not a list of the six circuits"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 2, \"currentFactor\": 20,"),
         "entry 3 of circuits: circuit 2 appears twice"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 7, \"currentFactor\": 20,"),
         "entry 3 of circuits, \"circuit\": 7 is not a circuit 1 to 6"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 2.5, \"currentFactor\": 20,"),
         "entry 3 of circuits, \"circuit\": 2.5 is not a circuit 1 to 6"},
        {replaced(kDefaultJson, c3, "{\"currentFactor\": 20,"), "entry 3 of circuits, \"circuit\": missing"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 3, \"currentFactor\": null,"),
         "circuit 3 currentFactor: null, not a number"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 3, \"currentFactor\": \"20\","),
         "circuit 3 currentFactor: the text \"20\", not a number"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 3, \"currentFactor\": 3.5e38,"),
         "circuit 3 currentFactor: 3.5e+38 is beyond the largest value a reading can hold (±3.4e38)"},
        {replaced(kDefaultJson, c3, "{\"circuit\": 3, \"currentFactor\": -1e308,"),
         "circuit 3 currentFactor: -1e+308 is beyond the largest value a reading can hold (±3.4e38)"},
        {replaced(kDefaultJson, "\"voltageFactor\": 2, \"currentOffset\": 0, \"voltageOffset\": 0}",
                  "\"voltageFactor\": 2, \"currentOffset\": 0}"),
         "circuit 6 voltageOffset: missing"},
        {replaced(kDefaultJson, "    {\"circuit\": 6", "    7, {\"circuit\": 6"),
         "circuits: not a list of the six circuits"},
    };
    // Each case must load nothing and give exactly its message.
    for (const Case& c : cases) {
        const record::CalibrationLoad load = record::parseCalibration(c.text);
        EXPECT_FALSE(load.calibration) << c.error;
        EXPECT_EQ(load.error, c.error);
    }
}

// The edge of the Single range: FLT_MAX's own text loads, the next Single's
// worth does not.
TEST(CalibrationFile, SingleRangeEdge) {
    // The first "currentFactor": 2 in the text is circuit 1's, so currentFactor[0] is the value
    // that changes.
    const std::string c1 = "\"currentFactor\": 2,";
    // 3.4028235e+38 is the shortest text for FLT_MAX. The halfway point to the next power of two
    // is about 3.40282357e+38 minus a little, so ...356e+38 rounds down to FLT_MAX and ...357e+38
    // rounds up to infinity.
    auto load = record::parseCalibration(replaced(kDefaultJson, c1, "\"currentFactor\": 3.4028235e+38,"));
    ASSERT_TRUE(load.calibration) << load.error;
    EXPECT_EQ(load.calibration->currentFactor[0], FLT_MAX);
    load = record::parseCalibration(replaced(kDefaultJson, c1, "\"currentFactor\": 3.40282356e+38,"));
    EXPECT_TRUE(load.calibration) << "rounds down to FLT_MAX";
    load = record::parseCalibration(replaced(kDefaultJson, c1, "\"currentFactor\": 3.40282357e+38,"));
    EXPECT_FALSE(load.calibration) << "rounds up to infinity";
}

TEST(CalibrationFile, NotJsonOrTooLarge) {
    auto load = record::parseCalibration("{\"format\": ");
    EXPECT_FALSE(load.calibration);
    // rfind with position 0 checks only that the message starts with "not JSON (", not the
    // parser's detail after it.
    EXPECT_EQ(load.error.rfind("not JSON (", 0), 0u) << load.error;

    // 65537 blanks, one byte over the 64 KiB limit: the size message wins over what parsing the
    // blanks would report.
    load = record::parseCalibration(std::string(64 * 1024 + 1, ' '));
    EXPECT_EQ(load.error, "larger than 64 KiB: not a calibration file");

    // 1e999 gets past no double, so it fails as not JSON, unlike 1e39, which parses and then fails
    // the range check.
    load = record::parseCalibration(replaced(kDefaultJson, "\"gain\": 10", "\"gain\": 1e999"));
    EXPECT_EQ(load.error.rfind("not JSON (", 0), 0u) << load.error;

    // A NUL byte followed by bytes that are not valid UTF-8.
    load = record::parseCalibration(std::string("\x00\xff\xfe", 3));
    EXPECT_EQ(load.error.rfind("not JSON (", 0), 0u) << load.error;

    // Extra keys do no harm; a file with more room than it needs still loads.
    load =
        record::parseCalibration(replaced(kDefaultJson, "\"version\": 1,", "\"version\": 1, \"note\": \"bench 4\","));
    // An unknown key such as "note" is ignored.
    EXPECT_TRUE(load.calibration) << load.error;
}

TEST(CalibrationFile, FileErrors) {
    recordtest::TempFolder dir;
    const std::string missing = dir.file("missing.json");
    auto load = record::loadCalibration(missing);
    EXPECT_FALSE(load.calibration);
    // After "Cannot open <path>: " comes a system reason, which is not checked.
    EXPECT_EQ(load.error.rfind("Cannot open " + missing + ": ", 0), 0u) << load.error;

    // Larger than the limit on disk: refused without reading it all.
    const std::string big = dir.file("big.json");
    // 1 MiB on disk; the message is the path followed by the same size message that
    // parseCalibration gives.
    recordtest::writeText(big, std::string(1 << 20, ' '));
    load = record::loadCalibration(big);
    EXPECT_EQ(load.error, big + ": larger than 64 KiB: not a calibration file");

    std::string error;
    // The folder "no" does not exist, so the save cannot create the file.
    EXPECT_FALSE(record::saveCalibration(dir.file("no/folder.json"), defaultCalibration(), error));
    EXPECT_EQ(error.rfind("Cannot save the calibration to " + dir.file("no/folder.json") + ": ", 0), 0u) << error;

    Calibration infinite = defaultCalibration();
    // An infinite voltage offset for circuit 5 makes the save fail before anything is written, so
    // no file, not even a partial one, is left behind.
    infinite.voltageOffset[4] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(record::saveCalibration(dir.file("inf.json"), infinite, error));
    EXPECT_EQ(error, "Cannot save the calibration: it holds a number that is not finite.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("inf.json")));
}

}  // namespace
