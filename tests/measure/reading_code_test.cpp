// Reading codes: parse rule, conversion, scan-step stores.
#include "measure/reading_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using measure::codeToVolts;
using measure::parseReadingCode;
using measure::storeReading;

// One code step in volts: 0x200000 (2097152) codes span 5 V, and 0x200000 itself reads 0 V, so
// volts = (code - 2097152) * kStep. Code 0 gives -5 V and 0xFFFFFF gives 7 * 5 - kStep = 35 -
// kStep. Every expected value below is compared with EXPECT_EQ, so the conversion must agree to
// the last bit.
constexpr double kStep = 5.0 / 2097152.0;  // one code, exact

// One parse expectation: the raw reply text and the 32-bit code that parseReadingCode must return
// for it.
struct CodeCase {
    std::string text;
    uint32_t code;
};

// Hex digits count in either case. Space, tab and newline are skipped wherever they stand, and any
// other character ends the number. For example, "2000G0" keeps 2,0,0,0 and gives 0x2000. Values
// past eight hex digits stay at 0xFFFFFFFF.
TEST(ReadingCode, ParseTable) {
    // clang-format off
    const CodeCase cases[] = {
        {"200000", 2097152},
        {"000000", 0},
        {"400000", 4194304},
        {"FFFFFF", 16777215},
        {"ffffff", 16777215},
        {"20000a", 2097162},                     // lower-case digits count
        {"20000A", 2097162},
        {"2000G0", 0x2000},                      // G ends the number
        {"G00000", 0},                           // no leading digit
        {"-12345", 0},                           // never negative
        {"", 0},
        {"      ", 0},
        {" 20000", 0x20000},                     // blanks skipped ...
        {"2 0000", 0x20000},                     // ... wherever they stand
        {"2\t0\n00", 0x2000},
        {"\r12345", 0},                          // CR is not a blank
        {"0x1234", 0},                           // x ends the number
        {std::string("12\0" "345", 6), 0x12},    // NUL ends it
        {"123CDE", 0x123CDE},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"FFFFFFFFF", 0xFFFFFFFFu},              // saturates, never wraps
        {"123456789ABCDEF", 0xFFFFFFFFu},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(parseReadingCode(c.text), c.code) << '"' << c.text << '"';
    }
}

TEST(ReadingCode, ConversionIsExact) {
    // Code 2097162 is 0x20000A, ten steps above the midpoint, so it reads 10 * kStep. Code 0x2000
    // reads -5 V plus 8192 steps.
    EXPECT_EQ(codeToVolts(0), -5.0);
    EXPECT_EQ(codeToVolts(2097152), 0.0);
    EXPECT_EQ(codeToVolts(4194304), 5.0);
    EXPECT_EQ(codeToVolts(16777215), 35.0 - kStep);
    EXPECT_EQ(codeToVolts(2097151), -kStep);
    EXPECT_EQ(codeToVolts(2097153), kStep);
    EXPECT_EQ(codeToVolts(2097162), 10 * kStep);
    EXPECT_EQ(codeToVolts(0x2000), -5.0 + 8192 * kStep);
    // No code gives less than -5 V; the largest is just under 35 V.
    EXPECT_GT(codeToVolts(1), -5.0);
    EXPECT_LT(codeToVolts(0xFFFFFF), 35.0);
}

// kStepInput maps scan step 0..12 to the PanelState member that the step's reading is stored in.
// Step 0 goes to CH09, and steps 1..6 go to CH00..CH05.
TEST(ReadingCode, StepTableFollowsTheScanTable) {
    using P = core::PanelState;
    // clang-format off
    const core::DoubleField expected[13] = {
        &P::VoltageReadCH09,     &P::VoltageReadCH00, &P::VoltageReadCH01,
        &P::VoltageReadCH02,     &P::VoltageReadCH03, &P::VoltageReadCH04,
        &P::VoltageReadCH05,     &P::VoltageReadCH06CH07, &P::VoltageReadCH08,
        &P::VoltageReadCH10CH11, &P::VoltageReadCH12CH13, &P::VoltageReadCH13,
        &P::VoltageReadCH14CH15};
    // clang-format on
    for (int step = 0; step < 13; ++step) {
        // Member pointers are compared with ==, so each entry must name exactly this field, not
        // just a field of the same type.
        EXPECT_TRUE(measure::kStepInput[step] == expected[step]) << "step " << step;
    }
}

// Every step writes its own input and nothing else but READinbuf.
TEST(ReadingCode, EachStepStoresOnlyItsInput) {
    // Distinct sentinels 100 + k make a write to the wrong input show up as a changed value. The
    // reply "400000\r" is code 0x400000, which is 5 V, and the CR is not among the six characters
    // kept.
    for (int step = 0; step < 13; ++step) {
        core::PanelState s;
        for (int k = 0; k < 13; ++k) s.*measure::kStepInput[k] = 100.0 + k;
        ASSERT_TRUE(storeReading(s, step, "400000\r"));
        EXPECT_EQ(s.READinbuf, "400000");
        for (int k = 0; k < 13; ++k) {
            EXPECT_EQ(s.*measure::kStepInput[k], k == step ? 5.0 : 100.0 + k) << "step " << step << " input " << k;
        }
    }
}

struct StoreCase {
    std::string reply;  // front of FT_InBuf
    double volts;
};

// Step 1 stores in VoltageReadCH00. "Z00000 " has no leading digit, so it is code 0, -5 V. An
// all-blank buffer after a leading "0" is also code 0.
TEST(ReadingCode, StoreTableInStep1) {
    // clang-format off
    const StoreCase cases[] = {
        {"200000 ", 0.0},
        {"000000 ", -5.0},
        {"400000 ", 5.0},
        {"FFFFFF ", 35.0 - kStep},
        {"20000a ", 10 * kStep},
        {"2000G0 ", -5.0 + 8192 * kStep},
        {"Z00000 ", -5.0},
        {"0" + std::string(255, ' '), -5.0},  // FT_InBuf before any read
        {"200000" + std::string(250, 'F'), 0.0},  // only six characters count
    };
    // clang-format on
    for (const auto& c : cases) {
        core::PanelState s;
        ASSERT_TRUE(storeReading(s, 1, c.reply));
        EXPECT_EQ(s.VoltageReadCH00, c.volts) << c.reply;
        EXPECT_EQ(s.READinbuf, c.reply.substr(0, 6));
    }
}

// READinbuf is cut to six characters even when they are NULs. The parse stops at the first NUL, so
// "12" gives code 0x12.
TEST(ReadingCode, ReadinbufKeepsExactlySixCharactersIncludingNul) {
    core::PanelState s;
    const std::string reply("12\0\0\0\0 tail", 11);
    ASSERT_TRUE(storeReading(s, 3, reply));
    EXPECT_EQ(s.READinbuf.size(), 6u);
    EXPECT_EQ(s.READinbuf, std::string("12\0\0\0\0", 6));
    EXPECT_EQ(s.VoltageReadCH02, codeToVolts(0x12));
}

// A reply shorter than six characters is kept whole and parsed as it stands: "2" is code 2.
TEST(ReadingCode, ShortFrontIsKeptWhole) {
    core::PanelState s;
    ASSERT_TRUE(storeReading(s, 2, "2"));
    EXPECT_EQ(s.READinbuf, "2");
    EXPECT_EQ(s.VoltageReadCH01, codeToVolts(2));
}

// A step outside 0..12 makes storeReading return false and leaves READinbuf and all 13 inputs as
// they were.
TEST(ReadingCode, StepOutsideTheTableStoresNothing) {
    for (int step : {-1, 13, 100, -32768}) {
        core::PanelState s;
        s.READinbuf = "ABCDEF";
        for (int k = 0; k < 13; ++k) s.*measure::kStepInput[k] = 1.0;
        EXPECT_FALSE(storeReading(s, step, "200000 "));
        EXPECT_EQ(s.READinbuf, "ABCDEF");
        for (int k = 0; k < 13; ++k) EXPECT_EQ(s.*measure::kStepInput[k], 1.0);
    }
}

}  // namespace
