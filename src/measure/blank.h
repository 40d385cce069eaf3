#pragma once

namespace measure {

// The blanks that may stand around the digits of a typed number or a reply.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace measure
