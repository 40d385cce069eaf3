// Number text: " 0.00" / " 0.000" with "  A" / "  V".
#include "measure/number_text.h"

#include <gtest/gtest.h>

#include "measure/comma_locale.h"

#include <cfloat>
#include <clocale>
#include <limits>
#include <string>

namespace {

using measure::numberText;
using measure::Pattern;
using measure::Unit;

constexpr Pattern k2 = Pattern::TwoDecimals;
constexpr Pattern k3 = Pattern::ThreeDecimals;
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    float value;
    Pattern pattern;
    Unit unit;
    const char* text;
};

TEST(NumberText, Table) {
    // clang-format off
    const Case cases[] = {
        // Worked examples.
        {0.0f, k2, Unit::Volts, " 0.00  V"},
        {1.5f, k3, Unit::Amperes, " 1.500  A"},
        {456.789f, k2, Unit::Volts, " 456.79  V"},      // all integer digits, no grouping
        {123456.0f, k2, Unit::Amperes, " 123456.00  A"},
        {2.5f, k3, Unit::Volts, " 2.500  V"},
        {0.05f, k2, Unit::Amperes, " 0.05  A"},
        {0.007f, k3, Unit::Amperes, " 0.007  A"},
        {0.0004f, k3, Unit::Amperes, " 0.000  A"},
        // Minus sign after the leading space.
        {-1.5f, k2, Unit::Amperes, " -1.50  A"},
        {-0.05f, k2, Unit::Volts, " -0.05  V"},
        {-73.0f, k2, Unit::Volts, " -73.00  V"},
        // Negative values that round to zero show without a minus sign.
        {-0.0f, k2, Unit::Amperes, " 0.00  A"},
        {-0.004f, k2, Unit::Amperes, " 0.00  A"},
        {-0.0004f, k3, Unit::Volts, " 0.000  V"},
        {-0.005f, k2, Unit::Volts, " 0.00  V"},         // -0.00499999988...
        // Halfway on the exact value rounds away from zero.
        {0.125f, k2, Unit::Amperes, " 0.13  A"},
        {-0.125f, k2, Unit::Amperes, " -0.13  A"},
        {0.0625f, k3, Unit::Amperes, " 0.063  A"},
        {0.375f, k2, Unit::Volts, " 0.38  V"},
        {-1.0625f, k3, Unit::Volts, " -1.063  V"},
        // Just below a half stays down: the float's exact value decides.
        {1.005f, k2, Unit::Volts, " 1.00  V"},          // 1.00499999523...
        {2.675f, k2, Unit::Volts, " 2.67  V"},          // 2.67499995231...
        {9.995f, k2, Unit::Volts, " 9.99  V"},          // 9.99499988555...
        {9.9951f, k2, Unit::Volts, " 10.00  V"},
        {4.997f, k2, Unit::Amperes, " 5.00  A"},
        {5.003f, k2, Unit::Amperes, " 5.00  A"},
        {4.008f, k3, Unit::Amperes, " 4.008  A"},       // 4.00799989700...
        {25.87f, k2, Unit::Volts, " 25.87  V"},
        // Large finite values keep every integer digit of their exact value.
        {1e20f, k2, Unit::Volts, " 100000002004087734272.00  V"},
        {FLT_MAX, k3, Unit::Amperes,
         " 340282346638528859811704183484516925440.000  A"},
        {-FLT_MAX, k2, Unit::Amperes,
         " -340282346638528859811704183484516925440.00  A"},
        {FLT_MIN, k3, Unit::Amperes, " 0.000  A"},
        // Beyond the Single range.
        {kInf, k2, Unit::Amperes, " OVER  A"},
        {-kInf, k3, Unit::Volts, " -OVER  V"},
        {std::numeric_limits<float>::quiet_NaN(), k2, Unit::Volts, " ----  V"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(numberText(c.value, c.pattern, c.unit), c.text) << c.value;
    }
}

// The separator is the point even when the C locale's LC_NUMERIC is not "C"
// (QApplication sets it from the environment). Only runs where a comma
// locale is installed.
TEST(NumberText, PointSeparatorWhateverTheLocale) {
    if (!useCommaLocale()) GTEST_SKIP() << "no comma locale available";
    const std::string text = numberText(1.5f, k3, Unit::Amperes);
    restoreCLocale();
    EXPECT_EQ(text, " 1.500  A");
}

}  // namespace
