// The reading code of a reply and the collect step's store, for any bytes a
// controller might send.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/panel_state.h"
#include "fuzz_check.h"
#include "measure/reading_code.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The code by an independent route: drop the blanks, take the leading hex
// digits and let the standard library read them, saturating like the parse.
uint32_t expectedCode(std::string_view text) {
    std::string packed;
    for (char c : text) {
        if (!isBlank(c)) packed += c;
    }
    std::size_t digits = 0;
    while (digits < packed.size() && isHexDigit(packed[digits])) ++digits;
    if (digits == 0) return 0;
    uint32_t value = 0;
    const auto res = std::from_chars(packed.data(), packed.data() + digits, value, 16);
    if (res.ec == std::errc::result_out_of_range) return UINT32_MAX;
    return value;
}

void checkParse(std::string_view text) { FUZZ_CHECK(measure::parseReadingCode(text) == expectedCode(text)); }

// The store: only the step's own input changes, from the first six characters.
void checkStore(int step, std::string_view reply) {
    core::PanelState state;
    const core::PanelState before = state;
    const bool stored = measure::storeReading(state, step, reply);
    FUZZ_CHECK(stored == (step >= 0 && step <= 12));
    if (!stored) {
        FUZZ_CHECK(state.READinbuf == before.READinbuf);
        for (int s = 0; s < 13; ++s) FUZZ_CHECK(state.*measure::kStepInput[s] == 0.0);
        return;
    }
    FUZZ_CHECK(state.READinbuf == reply.substr(0, measure::kReadingCodeChars));
    const uint32_t code = measure::parseReadingCode(state.READinbuf);
    FUZZ_CHECK(code <= 0xFFFFFF);
    const double volts = state.*measure::kStepInput[step];
    // Exact arithmetic: the code comes back from the volts without rounding.
    FUZZ_CHECK(volts * 2097152.0 / 5.0 + 2097152.0 == static_cast<double>(code));
    FUZZ_CHECK(volts >= -5.0 && volts < 35.0);
    for (int s = 0; s < 13; ++s) {
        if (s != step) FUZZ_CHECK(state.*measure::kStepInput[s] == 0.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkParse(text);
    if (size > 0) {
        // First byte picks the step (13..15 are outside the scan), the rest is the reply.
        checkStore(data[0] % 16, text.substr(1));
    }
    return 0;
}
