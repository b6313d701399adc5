// Decimal numbers with a sign and an exponent to correctly rounded doubles.
//
// Most numbers take one of two quick roads: a significand up to 2^53 with a
// power of ten up to 10^22 is one exact operation on two exact doubles; any
// other significand of up to 19 digits is multiplied by a 128-bit power of
// five from a table, and the top bits of the product give the double unless
// they lie too close to a halfway point to tell. The rare rest goes to the
// standard library's conversion of the whole text.
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "decimal_value.h"
#include "words.h"

namespace tally {

namespace {

// An exponent's digits are added up only while it is below this; beyond it
// every significand gives infinity or zero all the same.
constexpr std::int64_t exponent_ceiling = 100'000'000;

}  // namespace

decimal_parts decimal_parts_of(const char* text, std::size_t length) {
    decimal_parts parts;
    const char* p = text;
    const char* const end = text + length;
    if (p < end && (*p == '-' || *p == '+')) parts.negative = *p++ == '-';
    int significant = 0;  // digits in the significand, leading zeros not counted
    std::int64_t exponent = 0;
    const auto digit = [&](unsigned d, bool after_point) {
        if (significant < 19) {
            if (significant != 0 || d != 0) {
                parts.significand = parts.significand * 10 + d;
                significant += 1;
            }
            if (after_point) exponent -= 1;
        } else {
            if (d != 0) parts.truncated = true;
            if (!after_point) exponent += 1;
        }
    };
    for (; p < end && is_digit(*p); ++p) digit(static_cast<unsigned>(*p - '0'), false);
    if (p < end && *p == '.')
        for (++p; p < end && is_digit(*p); ++p) digit(static_cast<unsigned>(*p - '0'), true);
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative_exponent = false;
        if (p < end && (*p == '-' || *p == '+')) negative_exponent = *p++ == '-';
        std::int64_t value = 0;
        for (; p < end && is_digit(*p); ++p)
            if (value < exponent_ceiling) value = value * 10 + (*p - '0');
        exponent += negative_exponent ? -value : value;
    }
    parts.exponent = exponent;
    return parts;
}

double library_decimal_value(const char* text, std::size_t length) {
    const char* const end = text + length;
    // The library takes a leading minus, not a plus.
    const char* const start = length != 0 && *text == '+' ? text + 1 : text;
    double value = 0;
    const std::from_chars_result result = std::from_chars(start, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range it leaves the value alone: infinity when the
        // leading digit stands at 10^1 or above, else zero; of its sign.
        const decimal_parts parts = decimal_parts_of(text, length);
        int digits = 0;
        for (std::uint64_t w = parts.significand; w != 0; w /= 10) ++digits;
        const bool large = parts.exponent + digits - 1 > 0;
        return decimal::with_sign(parts.negative, large ? decimal::infinity_bits : 0);
    }
    return value;
}

double decimal_number_value(const char* text, std::size_t length) {
    const decimal_parts parts = decimal_parts_of(text, length);
    double value;
    if (quick_decimal_value(parts, value)) [[likely]]
        return value;
    return library_decimal_value(text, length);
}

}  // namespace tally
