/*
 * Turns the reply of one scan step into a volt value stored in PanelState. storeReading keeps the
 * reply's first six characters in READinbuf, parseReadingCode reads them as hex, codeToVolts maps
 * the code linearly to volts, and kStepInput picks the field by step. circuits.cpp searches the
 * same kStepInput to map fields back to step bits, so its order defines the step numbering.
 */
#include "measure/reading_code.h"

#include <string>

#include "measure/blank.h"

namespace measure {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr double kZeroCode = 2097152.0;  // 2^21 stands for 0 V

}  // namespace

uint32_t parseReadingCode(std::string_view text) {
    uint64_t code = 0;
    for (char c : text) {
        if (isBlank(c)) continue;
        const int digit = hexValue(c);
        // The first non-hex character ends the code: "1A\r" gives 0x1A = 26, and "" or "zz" gives
        // 0.
        if (digit < 0) break;
        code = code * 16 + static_cast<uint64_t>(digit);
        // Checking after every digit keeps code at most UINT32_MAX before the next multiply, so
        // code * 16 + 15 cannot wrap the 64-bit value.
        if (code > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(code);
}

// For example, code 0x300000 gives (3145728 - 2097152) x 5 / 2097152 = 2.5 V, and code 0 gives -5
// V.
double codeToVolts(uint32_t code) {
    // Subtract, multiply by 5, divide: every step is exact in double.
    return (static_cast<double>(code) - kZeroCode) * 5.0 / kZeroCode;
}

// clang-format off
const core::DoubleField kStepInput[core::kInputCount] = {
    &core::PanelState::VoltageReadCH09,     &core::PanelState::VoltageReadCH00,
    &core::PanelState::VoltageReadCH01,     &core::PanelState::VoltageReadCH02,
    &core::PanelState::VoltageReadCH03,     &core::PanelState::VoltageReadCH04,
    &core::PanelState::VoltageReadCH05,     &core::PanelState::VoltageReadCH06CH07,
    &core::PanelState::VoltageReadCH08,     &core::PanelState::VoltageReadCH10CH11,
    &core::PanelState::VoltageReadCH12CH13, &core::PanelState::VoltageReadCH13,
    &core::PanelState::VoltageReadCH14CH15};
// clang-format on

bool storeReading(core::PanelState& s, int step, std::string_view replyFront) {
    // The range check comes first, so an invalid step leaves READinbuf untouched as well.
    if (step < 0 || step >= core::kInputCount) return false;
    // substr keeps the characters as they are, NUL bytes included.
    s.READinbuf.assign(replyFront.substr(0, kReadingCodeChars));
    // Parsing READinbuf instead of the whole reply limits the code to six hex digits, at most
    // 0xFFFFFF.
    s.*kStepInput[step] = codeToVolts(parseReadingCode(s.READinbuf));
    return true;
}

}  // namespace measure
