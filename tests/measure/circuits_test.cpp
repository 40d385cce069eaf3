// The circuit table, formulas, readout texts and colours.
#include "measure/circuits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace {

using measure::kCircuits;
using measure::kGreen;
using measure::kRed;
using measure::kYellow;
using measure::Pattern;

// Each test starts from a state with the default calibration loaded. The expectations below lean
// on its values: circuit 1 turns CH00 = 2.5 into 5.00 A, V1 and V2 scale by 25.87f, V5 by 60.17f,
// V6 by 2, and all channel readings start at zero.
core::PanelState defaults() {
    core::PanelState s;
    core::LoadDefaultCal(s);
    return s;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(Circuits, IdentityAndCaptions) {
    // The description is a std::string, not a char pointer, so it can be built by joining literals
    // with spaces() when its padding has to be exact.
    struct Row {
        const char *device, *check, *current, *voltage;
        std::string description;
    };
    // clang-format off
    const Row rows[6] = {
        {"QZA4470KVT4", "VOUT1 QZA4470KVT4", "QZA4470K LOAD CURRENT", "VOUT1 LOAD VOLTAGE",
         "HIGH VOLTAGE, HIGH SIDE CURRENT SENSE AMPLIFIER"},
        {"QZA4480WNP6", "VOUT2 QZA4480WNP6", "QZA4480 LOAD CURRENT", "VOUT2 LOAD VOLTAGE",
         "VERY PRECISE, HIGH VOLTAGE, HIGH SIDE CURRENT SENSE AMPLIFIER"},
        {"QZB558WNP6", "VOUT3 QZB558WNP6", "QZB558 LOAD CURRENT", "VOUT3 LOAD VOLTAGE",
         "PRECISION," + spaces(15) + "GAIN SELECTABLE" + spaces(3) +
             "HIGH SIDE CURRENT SENSE AMPLIFIER"},
        {"QZB592XRWNP6", "VOUT4 QZB592XRWNP6", "QZB592XR LOAD CURRENT", "VOUT4 LOAD VOLTAGE",
         "PRECISION, HIGH SIDE CURRENT SENSE AMPLIFIER"},
        {"QZD3320VT4", "VOUT5 QZD3320VT4", "QZD3320 LOAD CURRENT", "VOUT5 LOAD VOLTAGE",
         "SINGLE MICROPOWER ZERO DRIFT OPERATIONAL AMPLIFIER"},
        {"QZE5590-1KJR", "VOUT6 QZE5590-1KJR", "ADC DIRECT MEASURE     LOAD CURRENT",
         "VOUT6 LOAD VOLTAGE", "8-/16 CHANNEL 16BIT KELVORANTE" + spaces(5) + "DELTA SIGMA ADC"},
    };
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        // Labels every failure in the loop with the 1-based circuit number, the numbering that the
        // readout functions take.
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(kCircuits[i].device, rows[i].device);
        EXPECT_STREQ(kCircuits[i].checkCaption, rows[i].check);
        // Compared as std::string because the expected side is a std::string; EXPECT_STREQ would
        // need a C string on both sides.
        EXPECT_EQ(std::string(kCircuits[i].description), rows[i].description);
        EXPECT_STREQ(kCircuits[i].currentCaption, rows[i].current);
        EXPECT_STREQ(kCircuits[i].voltageCaption, rows[i].voltage);
    }
    // Counts the gap in circuit 6's current caption a second time, independently of the table
    // literal: exactly five blanks between the two phrases.
    EXPECT_EQ(std::string(kCircuits[5].currentCaption), "ADC DIRECT MEASURE" + spaces(5) + "LOAD CURRENT");
}

// Circuits 2, 4, 5 and 6 show current with three decimals, but only circuit 6 shows voltage with
// three; every other readout uses two.
TEST(Circuits, Patterns) {
    // clang-format off
    const Pattern current[6] = {Pattern::TwoDecimals,   Pattern::ThreeDecimals,
                                Pattern::TwoDecimals,   Pattern::ThreeDecimals,
                                Pattern::ThreeDecimals, Pattern::ThreeDecimals};
    // clang-format on
    // clang-format off
    const Pattern voltage[6] = {Pattern::TwoDecimals, Pattern::TwoDecimals,
                                Pattern::TwoDecimals, Pattern::TwoDecimals,
                                Pattern::TwoDecimals, Pattern::ThreeDecimals};
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kCircuits[i].currentPattern, current[i]) << i + 1;
        EXPECT_EQ(kCircuits[i].voltagePattern, voltage[i]) << i + 1;
    }
}

// A zero text is a leading blank, zero with the pattern's decimals, two blanks, then the unit
// letter.
TEST(Circuits, ZeroTexts) {
    const char* current[6] = {" 0.00  A", " 0.000  A", " 0.00  A", " 0.000  A", " 0.000  A", " 0.000  A"};
    const char* voltage[6] = {" 0.00  V", " 0.00  V", " 0.00  V", " 0.00  V", " 0.00  V", " 0.000  V"};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(measure::zeroCurrentText(n), current[n - 1]) << n;
        EXPECT_EQ(measure::zeroVoltageText(n), voltage[n - 1]) << n;
    }
    // Numbers outside 1..6 on either side give an empty text rather than failing.
    EXPECT_EQ(measure::zeroCurrentText(0), "");
    EXPECT_EQ(measure::zeroVoltageText(7), "");
}

// all inputs 0, default calibration.
TEST(Circuits, AllZeroInputsWithDefaultCalibration) {
    // With every input at zero, each current readout is green. Voltages 1 to 4 are red because
    // zero lies below each of their lower limits (4, 3, 6.4 and 2.5 in the limit table). Zero is
    // green for circuits 5 and 6.
    const core::PanelState s = defaults();
    const uint32_t voltageColour[6] = {kRed, kRed, kRed, kRed, kGreen, kGreen};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const auto current = measure::currentReadout(n, s);
        EXPECT_EQ(current.text, measure::zeroCurrentText(n));
        EXPECT_EQ(current.colour, kGreen);
        const auto voltage = measure::voltageReadout(n, s);
        EXPECT_EQ(voltage.text, measure::zeroVoltageText(n));
        EXPECT_EQ(voltage.colour, voltageColour[n - 1]);
    }
}

TEST(Circuits, FirstReadoutBeforeAnyReplyEqualsTheOffsets) {
    core::PanelState s = defaults();
    for (int n = 1; n <= 6; ++n) {
        // kCurrentOffset and kVoltageOffset hold one pointer to a member per circuit, indexed n -
        // 1, so the loop can write circuit n's offset without naming it.
        s.*core::kCurrentOffset[n - 1] = 0.25f * n;
        s.*core::kVoltageOffset[n - 1] = -1.5f * n;
    }
    for (int n = 1; n <= 6; ++n) {
        // Every channel reads zero before a reply, so factor times reading adds nothing and the
        // result is exactly the offset. For example, circuit 3 gives 0.75 A and -4.5 V.
        EXPECT_EQ(measure::loadCurrent(n, s), 0.25f * n) << n;
        EXPECT_EQ(measure::loadVoltage(n, s), -1.5f * n) << n;
    }
}

// Each circuit reads its own inputs and calibration words.
TEST(Circuits, FormulasUseTheirInputsFactorsAndOffsets) {
    // Each channel gets its own value, so a circuit that reads the wrong channel gives a different
    // number and fails.
    core::PanelState s = defaults();
    s.VoltageReadCH00 = 0.01;
    s.VoltageReadCH01 = 0.02;
    s.VoltageReadCH02 = 0.03;
    s.VoltageReadCH03 = 0.04;
    s.VoltageReadCH04 = 0.05;
    s.VoltageReadCH05 = 0.06;
    s.VoltageReadCH06CH07 = 0.07;
    s.VoltageReadCH08 = 0.08;
    s.VoltageReadCH10CH11 = 0.09;
    s.VoltageReadCH12CH13 = 0.10;
    // CH13 is set apart from CH12CH13 because circuit 5's voltage adds it a second time, unscaled.
    s.VoltageReadCH13 = 0.11;
    s.VoltageReadCH14CH15 = 0.12;
    s.VoltageReadCH09 = 0.13;
    for (int i = 0; i < 6; ++i) {
        s.*core::kCurrentOffset[i] = 0.001f * (i + 1);
        s.*core::kVoltageOffset[i] = 0.002f * (i + 1);
    }
    // Widens the float calibration words so the expected values are computed in double, then
    // converted to float once at the comparison, as the code under test does.
    auto d = [](float f) { return static_cast<double>(f); };
    // clang-format off
    const double current[6] = {
        s.VoltageReadCH00 * d(s.I1_constant) + d(s.I1_VOS),
        s.VoltageReadCH02 * d(s.I2_constant) + d(s.I2_VOS),
        s.VoltageReadCH04 / d(s.Gain) * d(s.I3_constant) + d(s.I3_VOS),
        s.VoltageReadCH06CH07 * d(s.I4_constant) + d(s.I4_VOS),
        s.VoltageReadCH10CH11 * d(s.I5_constant) + d(s.I5_VOS),
        s.VoltageReadCH14CH15 * d(s.I6_constant) + d(s.I6_VOS)};
    // clang-format on
    // clang-format off
    const double voltage[6] = {
        s.VoltageReadCH01 * d(s.V1_constant) + d(s.V1_VOS),
        s.VoltageReadCH03 * d(s.V2_constant) + d(s.V2_VOS),
        s.VoltageReadCH05 * d(s.V3_constant) + d(s.V3_VOS),
        s.VoltageReadCH08 * d(s.V4_constant) + d(s.V4_VOS),
        s.VoltageReadCH12CH13 * d(s.V5_constant) + s.VoltageReadCH13 + d(s.V5_VOS),
        s.VoltageReadCH09 * d(s.V6_constant) + d(s.V6_VOS)};
    // clang-format on
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(measure::loadCurrent(n, s), static_cast<float>(current[n - 1])) << n;
        EXPECT_EQ(measure::loadVoltage(n, s), static_cast<float>(voltage[n - 1])) << n;
    }
}

// Evaluated in double and rounded once: differs from single-precision steps.
TEST(Circuits, RoundedOnceFromDouble) {
    // Multiplies 1/3 by 25.87f in double and rounds to float once. Doing this in float steps would
    // round 1/3 first and may land on a neighbouring float. The expectation leaves out V1_VOS, so
    // it relies on the default offset adding nothing.
    core::PanelState s = defaults();
    s.VoltageReadCH01 = 1.0 / 3.0;
    const float expected = static_cast<float>(1.0 / 3.0 * static_cast<double>(25.87f));
    EXPECT_EQ(measure::loadVoltage(1, s), expected);
}

// Holds a raw channel reading together with the text and colour it must produce.
struct ColourCase {
    double input;
    const char* text;
    uint32_t colour;
};

// circuit 1 current (CH00 x 2).
TEST(Circuits, Circuit1CurrentColourFollowsTheValueNotTheText) {
    // clang-format off
    const ColourCase cases[] = {
        {2.5, " 5.00  A", kGreen},       // exactly 5
        {2.25, " 4.50  A", kGreen},      // exactly 4.5
        {2.375, " 4.75  A", kYellow},
        {2.5015, " 5.00  A", kRed},      // 5.003
        {2.4985, " 5.00  A", kYellow},   // 4.997
        {-3.0, " -6.00  A", kGreen},     // no lower current limit
        {3.0, " 6.00  A", kRed},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each case gets a fresh state, so no reading or factor from an earlier case carries over.
        core::PanelState s = defaults();
        s.VoltageReadCH00 = c.input;
        // The colour is judged on the unrounded value. An input of 2.5015 gives 5.003, which
        // prints as 5.00 but is red. An input of 2.4985 gives 4.997, also 5.00, but yellow because
        // it lies inside the band below 5.
        const auto r = measure::currentReadout(1, s);
        EXPECT_EQ(r.text, c.text) << c.input;
        EXPECT_EQ(r.colour, c.colour) << c.input;
    }
}

// circuit 3 divides by Gain.
TEST(Circuits, Circuit3CurrentDividesByGain) {
    core::PanelState s = defaults();
    s.VoltageReadCH04 = 2.5;
    // The default gives 2.5 / Gain * I3_constant = 5. With Gain 20 the result is 2.5, which makes
    // the factor 20. Gain 12.5 then gives 2.5 / 12.5 * 20 = 4.
    EXPECT_EQ(measure::loadCurrent(3, s), 5.0f);
    EXPECT_EQ(measure::currentReadout(3, s).text, " 5.00  A");
    EXPECT_EQ(measure::currentReadout(3, s).colour, kGreen);
    s.Gain = 20.0f;
    EXPECT_EQ(measure::loadCurrent(3, s), 2.5f);
    EXPECT_EQ(measure::currentReadout(3, s).text, " 2.50  A");
    s.Gain = 12.5f;
    EXPECT_EQ(measure::loadCurrent(3, s), 4.0f);
}

// circuit 3 voltage around its lower limit 6.4 (factor 1).
TEST(Circuits, Circuit3VoltageAroundSinglePrecisionLimit) {
    // clang-format off
    const ColourCase cases[] = {
        {static_cast<double>(6.4f), " 6.40  V", kGreen},  // equal to the Single limit
        {6.4, " 6.40  V", kGreen},                         // rounds to the same Single
        {6.3, " 6.30  V", kRed},
        {6.5, " 6.50  V", kYellow},
        {7.04, " 7.04  V", kGreen},
        {7.0, " 7.00  V", kYellow},
        {45.0, " 45.00  V", kYellow},
        {48.0, " 48.00  V", kGreen},
        {48.5, " 48.50  V", kRed},
    };
    // clang-format on
    for (const auto& c : cases) {
        core::PanelState s = defaults();
        // A factor of 1 makes the channel reading equal the shown voltage, so the inputs probe the
        // limits directly.
        s.V3_constant = 1.0f;
        s.VoltageReadCH05 = c.input;
        // The double 6.4 lies just below the float 6.4f. It is green only because the result is
        // rounded to float before the limits are compared.
        const auto r = measure::voltageReadout(3, s);
        EXPECT_EQ(r.text, c.text) << c.input;
        EXPECT_EQ(r.colour, c.colour) << c.input;
    }
}

// circuit 5 voltage (factor 1, CH13 = 0).
TEST(Circuits, Circuit5VoltageColours) {
    // clang-format off
    const ColourCase cases[] = {
        {-73.0, " -73.00  V", kRed},   {-72.0, " -72.00  V", kGreen},
        {-70.0, " -70.00  V", kYellow}, {-64.8, " -64.80  V", kGreen},
        {-48.0, " -48.00  V", kGreen}, {-0.9, " -0.90  V", kGreen},
        {-0.5, " -0.50  V", kYellow},  {0.0, " 0.00  V", kGreen},
        {0.1, " 0.10  V", kRed},       {-0.001, " 0.00  V", kYellow},  // no "-0.00"
    };
    // clang-format on
    for (const auto& c : cases) {
        core::PanelState s = defaults();
        // A factor of 1 with CH13 left at zero maps the input straight onto the voltage.
        s.V5_constant = 1.0f;
        s.VoltageReadCH12CH13 = c.input;
        const auto r = measure::voltageReadout(5, s);
        // -0.001 prints as 0.00 without a minus sign, yet stays yellow because the colour follows
        // the value, which sits in the band below zero.
        EXPECT_EQ(r.text, c.text) << c.input;
        EXPECT_EQ(r.colour, c.colour) << c.input;
    }
}

// circuit 5 adds CH13 unscaled.
TEST(Circuits, Circuit5VoltageAddsCh13Unscaled) {
    core::PanelState s = defaults();
    s.VoltageReadCH12CH13 = -0.5;
    s.VoltageReadCH13 = 1.0;
    // CH13 is added after scaling, not multiplied by V5_constant. Raising it by 0.1 moves the
    // result by about 0.1, and EXPECT_NEAR allows for the float rounding of both sums.
    const double scaled = -0.5 * static_cast<double>(60.17f);
    EXPECT_EQ(measure::loadVoltage(5, s), static_cast<float>(scaled + 1.0));
    s.VoltageReadCH13 = 1.1;
    EXPECT_EQ(measure::loadVoltage(5, s), static_cast<float>(scaled + 1.1));
    EXPECT_NEAR(measure::loadVoltage(5, s) - static_cast<float>(scaled + 1.0), 0.1, 1e-5);
    // ClearReadings: only the offset remains.
    s.V5_VOS = -2.0f;
    // After ClearReadings, the result equals V5_VOS alone, so both CH12CH13 and CH13 contribute
    // nothing.
    core::ClearReadings(s);
    EXPECT_EQ(measure::loadVoltage(5, s), -2.0f);
}

// three decimals where the table says so.
TEST(Circuits, Circuit6And2Decimals) {
    core::PanelState s = defaults();
    s.VoltageReadCH09 = 1.25;  // x 2
    const auto v6 = measure::voltageReadout(6, s);
    // 1.25 times 2 is 2.5, shown with circuit 6's three decimals.
    EXPECT_EQ(v6.text, " 2.500  V");
    EXPECT_EQ(v6.colour, kGreen);

    s.VoltageReadCH02 = 1.0;  // x 4.008
    s.VoltageReadCH03 = 0.5;  // x 25.87
    EXPECT_EQ(measure::currentReadout(2, s).text, " 4.008  A");
    // 0.5 * 25.87f is 12.935000419..., just above the halfway point, so two decimals give 12.94
    // with no tie to break.
    EXPECT_EQ(measure::voltageReadout(2, s).text, " 12.94  V");  // 12.935000419...
}

// a negative factor flips the sign.
TEST(Circuits, NegativeFactorFlipsSign) {
    core::PanelState s = defaults();
    s.VoltageReadCH00 = 1.0;
    s.VoltageReadCH06CH07 = 1.0;
    EXPECT_EQ(measure::currentReadout(1, s).text, " 2.00  A");
    // Circuit 1 has no lower current limit, so -2.00 A is still green.
    s.I1_constant = -2.0f;
    const auto r = measure::currentReadout(1, s);
    EXPECT_EQ(r.text, " -2.00  A");
    EXPECT_EQ(r.colour, kGreen);
    s.I4_constant = -1.25f;
    const auto r4 = measure::currentReadout(4, s);
    EXPECT_EQ(r4.text, " -1.250  A");
    // 1.0 * -1.25 gives -1.25 A, below circuit 4's red floor of -1, hence red.
    EXPECT_EQ(r4.colour, kRed);
}

// Feeds a float value straight to chooseColour, testing the limits apart from the formulas and
// text.
struct LimitCase {
    int circuit;
    bool current;
    float value;
    uint32_t colour;
};

// The limit table, part 4, probed on both sides of every edge.
TEST(Circuits, LimitTable) {
    // clang-format off
    const LimitCase cases[] = {
        {1, true, -100.f, kGreen}, {1, true, 4.5f, kGreen}, {1, true, 4.6f, kYellow},
        {1, true, 5.f, kGreen}, {1, true, 5.01f, kRed},
        {1, false, 3.9f, kRed}, {1, false, 4.f, kGreen}, {1, false, 4.2f, kYellow},
        {1, false, 4.5f, kGreen}, {1, false, 30.f, kGreen}, {1, false, 55.f, kGreen},
        {1, false, 57.f, kYellow}, {1, false, 60.f, kGreen}, {1, false, 60.1f, kRed},
        {2, true, 9.f, kGreen}, {2, true, 9.5f, kYellow}, {2, true, 10.f, kGreen},
        {2, true, 10.1f, kRed}, {2, true, -50.f, kGreen},
        {2, false, 3.f, kRed}, {2, false, 4.4f, kYellow}, {2, false, 56.f, kYellow},
        {2, false, 61.f, kRed},
        {3, true, 4.75f, kYellow}, {3, true, 5.5f, kRed}, {3, true, -5.5f, kGreen},
        {3, false, 6.4f, kGreen}, {3, false, 7.04f, kGreen}, {3, false, 7.f, kYellow},
        {3, false, 43.2f, kGreen}, {3, false, 43.3f, kYellow}, {3, false, 43.1f, kGreen},
        {3, false, 48.f, kGreen}, {3, false, 48.1f, kRed},
        {4, true, -1.1f, kRed}, {4, true, -1.f, kGreen}, {4, true, -0.95f, kYellow},
        {4, true, -0.9f, kGreen}, {4, true, 0.f, kGreen}, {4, true, 1.8f, kGreen},
        {4, true, 1.9f, kYellow}, {4, true, 2.f, kGreen}, {4, true, 2.1f, kRed},
        {4, false, 2.4f, kRed}, {4, false, 2.5f, kGreen}, {4, false, 2.6f, kYellow},
        {4, false, 2.75f, kGreen}, {4, false, 54.f, kGreen}, {4, false, 55.f, kYellow},
        {4, false, 60.f, kGreen}, {4, false, 61.f, kRed},
        {5, true, -11.f, kRed}, {5, true, -10.f, kGreen}, {5, true, -9.5f, kYellow},
        {5, true, -9.f, kGreen}, {5, true, 1e30f, kGreen},
        {5, false, -72.1f, kRed}, {5, false, -72.f, kGreen}, {5, false, -70.f, kYellow},
        {5, false, -64.8f, kGreen}, {5, false, -64.7f, kGreen}, {5, false, -0.9f, kGreen},
        {5, false, -0.5f, kYellow}, {5, false, 0.f, kGreen}, {5, false, 0.1f, kRed},
        {6, true, -5.1f, kRed}, {6, true, -5.f, kGreen}, {6, true, -4.7f, kYellow},
        {6, true, -4.5f, kGreen}, {6, true, 0.f, kGreen}, {6, true, 4.5f, kGreen},
        {6, true, 4.7f, kYellow}, {6, true, 5.f, kGreen}, {6, true, 5.1f, kRed},
        {6, false, -0.1f, kRed}, {6, false, 0.f, kGreen}, {6, false, 0.2f, kYellow},
        {6, false, 0.5f, kGreen}, {6, false, 2.5f, kGreen}, {6, false, 4.5f, kGreen},
        {6, false, 4.7f, kYellow}, {6, false, 5.f, kGreen}, {6, false, 5.1f, kRed},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto& circuit = kCircuits[c.circuit - 1];
        // Circuit c is stored at index c - 1. The flag picks between its current and voltage limit
        // sets.
        const auto& limits = c.current ? circuit.currentLimits : circuit.voltageLimits;
        // The table shows the yellow bands as open: 4.5 and 5 are green for circuit 1's current,
        // while 4.6 is yellow. Values on a red limit itself are still green.
        EXPECT_EQ(measure::chooseColour(c.value, limits), c.colour)
            << "circuit " << c.circuit << (c.current ? " current " : " voltage ") << c.value;
    }
}

TEST(Circuits, LimitsAreTheNearestSingles) {
    // Limits are stored as floats and compared exactly with float literals. Index 2 is circuit 3,
    // index 3 is circuit 4, and index 4 is circuit 5.
    EXPECT_EQ(kCircuits[2].voltageLimits.redBelow, 6.4f);
    EXPECT_EQ(kCircuits[2].voltageLimits.yellow[0].high, 7.04f);
    EXPECT_EQ(kCircuits[2].voltageLimits.yellow[1].low, 43.2f);
    EXPECT_EQ(kCircuits[3].currentLimits.yellow[0].high, -0.9f);
    EXPECT_EQ(kCircuits[3].currentLimits.yellow[1].low, 1.8f);
    EXPECT_EQ(kCircuits[4].voltageLimits.yellow[1].high, -64.8f);
    // Missing limits are infinities: circuit 1's current has minus infinity below, and circuit 5's
    // current has plus infinity above.
    EXPECT_TRUE(std::isinf(kCircuits[0].currentLimits.redBelow));
    EXPECT_LT(kCircuits[0].currentLimits.redBelow, 0.0f);
    EXPECT_TRUE(std::isinf(kCircuits[4].currentLimits.redAbove));
    EXPECT_GT(kCircuits[4].currentLimits.redAbove, 0.0f);
}

// Beyond the Single range (extreme factors): readable text, colour by limits.
TEST(Circuits, ResultBeyondSingleRange) {
    core::PanelState s = defaults();
    s.VoltageReadCH00 = 35.0;
    s.I1_constant = FLT_MAX;
    // 35 * FLT_MAX is finite in double but beyond float range, so the conversion gives infinity.
    EXPECT_TRUE(std::isinf(measure::loadCurrent(1, s)));
    auto r = measure::currentReadout(1, s);
    // Infinity prints as OVER and is red because it lies above circuit 1's current limit of 5.
    EXPECT_EQ(r.text, " OVER  A");
    EXPECT_EQ(r.colour, kRed);

    s.VoltageReadCH00 = -35.0;
    r = measure::currentReadout(1, s);
    EXPECT_EQ(r.text, " -OVER  A");
    EXPECT_EQ(r.colour, kGreen);  // circuit 1 has no lower current limit

    s.VoltageReadCH10CH11 = 35.0;
    s.I5_constant = FLT_MAX;
    r = measure::currentReadout(5, s);
    EXPECT_EQ(r.text, " OVER  A");
    // Plus infinity stays green here because circuit 5's upper current limit is itself plus
    // infinity.
    EXPECT_EQ(r.colour, kGreen);  // circuit 5 has no upper current limit

    // Just above FLT_MAX but below the rounding midpoint: FLT_MAX, not inf.
    s.VoltageReadCH00 = 1.0;
    s.I1_constant = FLT_MAX;
    s.I1_VOS = 1e30f;
    // FLT_MAX + 1e30 exceeds FLT_MAX by less than half the gap to the next float (about 1e31), so
    // the conversion rounds down to FLT_MAX instead of overflowing.
    EXPECT_EQ(measure::loadCurrent(1, s), FLT_MAX);
}

TEST(Circuits, GainZeroGivesNanShownAsDashesInRed) {
    core::PanelState s = defaults();
    s.Gain = 0.0f;  // never set by the panel
    // CH04 reads zero by default, so 0 / 0 gives NaN, which shows as dashes and is coloured red.
    const auto r = measure::currentReadout(3, s);
    EXPECT_EQ(r.text, " ----  A");
    EXPECT_EQ(r.colour, kRed);
}

TEST(Circuits, NumberOutsideOneToSix) {
    const core::PanelState s = defaults();
    // Zero, seven and a negative number all fall outside 1..6. Each gives a zero value, an empty
    // text and a green colour.
    for (int n : {0, 7, -1}) {
        EXPECT_EQ(measure::loadCurrent(n, s), 0.0f);
        EXPECT_EQ(measure::loadVoltage(n, s), 0.0f);
        EXPECT_EQ(measure::currentReadout(n, s).text, "");
        EXPECT_EQ(measure::voltageReadout(n, s).colour, kGreen);
    }
}

}  // namespace
