#include "record/csv_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace record {

namespace {

// Days since 1970-01-01 to a civil date in the proleptic Gregorian calendar
// (the algorithm of H. Hinnant's date library, valid for any day count).
struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// The inverse of civilFromDays.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// The digits of text[at, at + count) as a number; -1 where one is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

void appendPadded(std::string& out, int64_t value, int width) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    if (value < 0) out += '-';
    for (auto n = r.ptr - digits; n < width; ++n) out += '0';
    out.append(digits, r.ptr);
}

}  // namespace

int64_t utcMilliseconds(std::chrono::system_clock::time_point time) {
    return std::chrono::round<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

int64_t utcMilliseconds(double utcSeconds) { return std::llround(utcSeconds * 1000.0); }

void appendUtc(std::string& out, int64_t utcMilliseconds) {
    const int64_t days = floorDiv(utcMilliseconds, 86400000);
    int64_t rest = utcMilliseconds - days * 86400000;
    const CivilDate date = civilFromDays(days);
    appendPadded(out, date.year, 4);
    out += '-';
    appendPadded(out, date.month, 2);
    out += '-';
    appendPadded(out, date.day, 2);
    out += 'T';
    appendPadded(out, rest / 3600000, 2);
    rest %= 3600000;
    out += ':';
    appendPadded(out, rest / 60000, 2);
    rest %= 60000;
    out += ':';
    appendPadded(out, rest / 1000, 2);
    out += '.';
    appendPadded(out, rest % 1000, 3);
    out += 'Z';
}

std::optional<int64_t> parseUtc(std::string_view t) {
    // 2026-12-13T11:40:01.423Z
    if (t.size() != 24 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' ||
        t[23] != 'Z') {
        return std::nullopt;
    }
    const int year = digitsAt(t, 0, 4);
    const int month = digitsAt(t, 5, 2);
    const int day = digitsAt(t, 8, 2);
    const int hour = digitsAt(t, 11, 2);
    const int minute = digitsAt(t, 14, 2);
    const int second = digitsAt(t, 17, 2);
    const int milli = digitsAt(t, 20, 3);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || milli < 0) {
        return std::nullopt;
    }
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return ((days * 24 + hour) * 60 + minute) * 60000 + second * int64_t{1000} + milli;
}

std::string utcText(int64_t utcMilliseconds) {
    std::string s;
    appendUtc(s, utcMilliseconds);
    return s;
}

void appendSingle(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "nan";  // to_chars would keep a NaN's sign bit as "-nan"
        return;
    }
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

std::string singleText(float value) {
    std::string s;
    appendSingle(s, value);
    return s;
}

namespace {

bool parseSingleThoroughly(const char* first, const char* last, float& value) {
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc{} && r.ptr == last;
}

// Whether a double lies so near the midpoint between two Singles that the
// decimal it was rounded from might lie on the other side: only then can
// rounding twice differ from rounding once. A double's low 29 mantissa bits
// are what its rounding to a Single drops; at a midpoint they are exactly
// half of that. (Normal values only: the short path never makes others.)
bool nearSingleMidpoint(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    constexpr uint64_t kDropped = (uint64_t{1} << 29) - 1;
    constexpr uint64_t kHalf = uint64_t{1} << 28;
    const uint64_t low = bits & kDropped;
    return (low > kHalf ? low - kHalf : kHalf - low) <= 2;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// The `count` (1 to 8) digits that end at `last`, all at once from the eight
// bytes before `last`, which the caller vouches may be read: the number of
// digits is then no branch for the processor to guess. False when one of
// them is not a digit.
bool digitsEndingAt(const char* last, std::size_t count, uint32_t& value) {
    constexpr uint64_t kZeros = 0x3030303030303030;
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
    uint64_t word = 0;
    std::memcpy(&word, last - 8, sizeof word);
    // The first character in the lowest byte; those before the digits count
    // as leading zeros.
    const uint64_t ours = ~uint64_t{0} << (8 * (8 - count));
    word = (word & ours) | (kZeros & ~ours);
    // Each byte 0x30 to 0x39: its high nibble 3, and still 3 after adding 6.
    if (((word & kHighNibbles) | (((word + 0x0606060606060606) & kHighNibbles) >> 4)) != 0x3333333333333333) {
        return false;
    }
    word -= kZeros;
    word = word * 10 + (word >> 8);  // two digits in each even byte, the first ten times
    constexpr uint64_t kPairs = 0x000000FF000000FF;
    constexpr uint64_t kFirstPairs = 100 + (uint64_t{1000000} << 32);
    constexpr uint64_t kSecondPairs = 1 + (uint64_t{10000} << 32);
    value = static_cast<uint32_t>(((word & kPairs) * kFirstPairs + ((word >> 16) & kPairs) * kSecondPairs) >> 32);
    return true;
}

// A plain decimal ("-12.5", "3", ".25") of at most 15 digits: an integer
// below 2^53, exact in a double, over an exact power of ten.
struct PlainDecimal {
    uint64_t digits = 0;
    std::size_t decimals = 0;
    bool negative = false;
};

// The bytes from `readable` to `last` may be read (`readable` <= `first`).
bool readPlainDecimal(const char* readable, const char* first, const char* last, PlainDecimal& decimal) {
    static constexpr uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    constexpr std::ptrdiff_t kMostDigits = 15;
    const char* p = first;
    decimal.negative = p != last && *p == '-';
    if (decimal.negative) ++p;
    uint64_t digits = 0;
    const char* const whole = p;
    for (; p != last && static_cast<unsigned>(*p - '0') <= 9; ++p)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    const std::ptrdiff_t wholeDigits = p - whole;
    std::ptrdiff_t decimals = 0;
    if (p != last && *p == '.') {
        const char* const fraction = ++p;
        const auto count = static_cast<std::size_t>(last - fraction);
        uint32_t eight = 0;
        if (kLittleEndian && count >= 1 && count <= 8 && last - readable >= 8 && digitsEndingAt(last, count, eight)) {
            digits = digits * kScales[count] + eight;
            p = last;
        }
        for (; p != last && static_cast<unsigned>(*p - '0') <= 9; ++p) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
        }
        decimals = p - fraction;
    }
    // Another character, no digit, or more digits than a double holds exactly.
    if (p != last || wholeDigits + decimals == 0 || wholeDigits + decimals > kMostDigits) return false;
    decimal.digits = digits;
    decimal.decimals = static_cast<std::size_t>(decimals);
    return true;
}

// The digits over the power of ten: one IEEE division of an exact integer
// by an exact power rounds correctly to a double.
double decimalValue(const PlainDecimal& decimal) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double d = static_cast<double>(decimal.digits) / kPowersOfTen[decimal.decimals];
    return decimal.negative ? -d : d;
}

}  // namespace

// Rounding that double to a Single gives the decimal's own Single unless it
// lies on a midpoint between two. Everything else goes the thorough way.
bool parseSingle(const char* readable, const char* first, const char* last, float& value) {
    PlainDecimal decimal;
    if (!readPlainDecimal(readable, first, last, decimal)) return parseSingleThoroughly(first, last, value);
    const double d = decimalValue(decimal);
    const auto single = static_cast<float>(d);
    if (std::isinf(single) || nearSingleMidpoint(d)) return parseSingleThoroughly(first, last, value);
    value = single;
    return true;
}

bool parseSingle(const char* first, const char* last, float& value) { return parseSingle(first, first, last, value); }

bool parseDouble(const char* first, const char* last, double& value) {
    PlainDecimal decimal;
    if (readPlainDecimal(first, first, last, decimal)) {
        value = decimalValue(decimal);
        return true;
    }
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc{} && r.ptr == last;
}

void appendSeconds(std::string& out, double seconds) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
    if (r.ec == std::errc{}) {
        out.append(text, r.ptr);
    } else {
        out += "nan";  // beyond 10^60 s: not a time any clock gives
    }
}

}  // namespace record
