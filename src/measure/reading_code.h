#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/panel_state.h"

namespace measure {

// Characters of a reply that form the reading code (READinbuf).
constexpr std::size_t kReadingCodeChars = 6;

// The hexadecimal code at the front of a reply: blanks (space, tab, line feed)
// are skipped wherever they stand, digits of either case extend the number,
// the first other character ends it; no digit at all gives 0. Never negative.
// A text of more than eight digits (never READinbuf) saturates at
// 0xFFFFFFFF instead of wrapping.
uint32_t parseReadingCode(std::string_view text);

// (code - 2^21) x 5 / 2^21 volts, computed in double in that order.
double codeToVolts(uint32_t code);

// Where the reply of each scan step is stored (step 0..12).
extern const core::DoubleField kStepInput[core::kInputCount];

// The collect step's arithmetic: READinbuf = the first six characters of the
// reply, its code converted to volts and stored in the step's input voltage.
// The six characters are kept exactly as given, NUL bytes included (a shorter
// front, which the 256-character FT_InBuf never gives, is kept whole).
// Returns false (and stores nothing) for a step outside 0..12.
bool storeReading(core::PanelState& s, int step, std::string_view replyFront);

}  // namespace measure
