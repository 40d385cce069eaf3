#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts a recording is made of. None depends on the process locale: the
// decimal separator is always the point.
namespace record {

// Whole milliseconds since 1970-01-01T00:00:00Z, rounded to the nearest, so
// that a time and the Double seconds a Sample keeps of it give one text.
int64_t utcMilliseconds(std::chrono::system_clock::time_point time);
int64_t utcMilliseconds(double utcSeconds);

// "2026-12-13T11:40:01.423Z"
std::string utcText(int64_t utcMilliseconds);
void appendUtc(std::string& out, int64_t utcMilliseconds);
// The milliseconds of a text of exactly that form; nothing for any other
// text (a month 13, a missing "Z", a space for the "T").
std::optional<int64_t> parseUtc(std::string_view text);

// The shortest text that reads back as the same Single: "25.87", "1e-05";
// "inf", "-inf" and "nan" (never "-nan") for what a readout shows as OVER or
// ----.
void appendSingle(std::string& out, float value);
std::string singleText(float value);

// A whole field as a Single, exactly as std::from_chars reads it (the same
// value, the same refusals), by a short path for the plain decimals the
// recorder writes. False when the text is not one number.
bool parseSingle(const char* first, const char* last, float& value);
// The same, free to read the bytes from `readable` (at or before `first`, as
// a row's start) up to the field: quicker where there are eight of them.
bool parseSingle(const char* readable, const char* first, const char* last, float& value);
// The same for a double (elapsed_s).
bool parseDouble(const char* first, const char* last, double& value);

// Three decimals: "12.340".
void appendSeconds(std::string& out, double seconds);

}  // namespace record
