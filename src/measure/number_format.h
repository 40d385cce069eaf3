#pragma once

#include <string>
#include <string_view>

namespace measure {

// The general number format of the edit boxes: a Single rounded to at most
// seven significant digits, no trailing zeros or point, "0." before a
// fraction, a leading minus, no grouping, the point as separator. Very large
// and very small magnitudes use an exponent form.
//
// Choices for the cases the plain rule does not settle:
// - Rounding: the exact binary value is rounded half away from zero to the
//   significant digits.
// - Exponent form when the rounded magnitude is 10^7 or more (10^15 for a
//   Double) or below 10^-4, like the C "%G" rule: 1e7f -> "1E+07",
//   12345678 -> "1.234568E+07", 0.0001f -> "0.0001", 1e-5f -> "1E-05",
//   1e-8f -> "1E-08". The exponent has a sign and at least two digits; the
//   mantissa has no trailing zeros.
// - Zero and negative zero give "0"; a minus sign only for values below 0.
// - The separator is always the point, independent of the process locale
//   (digits come from std::to_chars, never from printf).
// - Infinities and NaN (which no parse here produces) give "inf", "-inf",
//   "nan"; read back with lenientParse they give 0.
std::string generalFormat(float value);

// The same for a Double with up to fifteen significant digits (diagnostics).
std::string generalFormat(double value);

// A typed text read leniently: blanks anywhere are ignored; the longest
// leading decimal number (sign, digits, point, digits, E exponent) is taken and
// the rest ignored; no number gives 0. "&H" and "&O" prefixes read hex and
// octal integers.
//
// Details:
// - Blanks are space, tab and line feed; they are skipped wherever they stand
//   ("1 2" -> 12, "- 5" -> -5). Any other character (a comma, a carriage
//   return, a letter) ends the number.
// - Sign: one optional "+" or "-". Digits may be missing on one side of the
//   point but not on both: "-.5" -> -0.5, "5." -> 5, "1.e2" -> 100 (as the
//   BASIC Val function), "." -> 0, "-" -> 0.
// - Exponent: "E" or "e", an optional sign and at least one digit; an
//   incomplete exponent is not part of the number ("1e" -> 1, "1e+" -> 1).
// - The decimal value is rounded correctly to the nearest Double. A
//   magnitude beyond the Double range gives +/-DBL_MAX ("1E999"), one too
//   small for it gives 0. The result is never infinite, NaN or -0.
// - "&H" / "&O" (either case, after leading blanks) read the hex / octal
//   digits that follow as a non-negative integer (no sign, no two's
//   complement: "&HFFFF" -> 65535); no digit gives 0; beyond DBL_MAX clamps.
// - "inf", "nan" and other words are not decimal numbers and give 0.
// Any input, of any length and content (NUL bytes included), is safe.
double lenientParse(std::string_view text);

// The lenient parse of a text bound for a Single variable (Set of the
// calibration panel): the
// Double of lenientParse rounded to the nearest Single, except that a
// magnitude beyond FLT_MAX is clamped to +/-FLT_MAX, so a typed number never
// stores infinity or garbage ("1E39" -> FLT_MAX, "-1E999" -> -FLT_MAX). A
// magnitude too small for a Single stores 0 (never -0).
float lenientParseSingle(std::string_view text);

}  // namespace measure
