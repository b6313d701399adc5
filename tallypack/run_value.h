// The value of one run of digits and points: its longest leading part that
// reads as a decimal number, correctly rounded to double. The usual run is
// read in place from the scanner's block (digits.h) and takes one exact
// division; every other run goes through a plain digit loop, the exact
// arithmetic of exact_decimal.h or, past its reach, the standard library.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "digits.h"
#include "exact_decimal.h"
#include "powers_of_ten.h"
#include "words.h"

namespace tally {

// The value of a digit run: its longest leading part that reads as a decimal
// number, correctly rounded to double; 0 if no part reads as one.
double number_value(const char* digits, std::size_t length);

// The common run on its own, exactly: when the integer of the digits of its
// leading decimal part is at most 2^53 and at most 22 digits follow the
// point, sets value and returns true; returns false for every other run.
bool fast_number_value(const char* digits, std::size_t length, double& value);

// The value of a run the standard library refused: 0 for points only, and
// infinity or 0 for one out of the range of double.
double value_past_the_library(const char* digits, const std::from_chars_result& result);

// Any run, through the standard library's correctly rounded conversion. The
// call to the library is inline, so that the scanner's loops make it
// directly; the rare refusals are handled out of line.
inline double library_number_value(const char* digits, std::size_t length) {
    double value = 0;
    // The fixed format reads digits with an optional point and fraction and
    // nothing else, whatever the locale, and stops at a second point.
    const std::from_chars_result result =
        std::from_chars(digits, digits + length, value, std::chars_format::fixed);
    if (result.ec == std::errc()) [[likely]]
        return value;
    return value_past_the_library(digits, result);
}

// The value of a run of at most 23 bytes with at most one point, whose
// points are marked (bit i for byte i), read in place: 25 bytes from run
// must be readable. The same value as number_value gives the run.
double marked_run_value(const char* run, unsigned length, std::uint64_t run_points);

// The same with plain 64-bit words only, as on processors without vectors.
double marked_run_value_by_words(const char* run, unsigned length, std::uint64_t run_points);

// ---- In place, for the scanner's window loops ------------------------------

// The value of a run of at most 23 bytes whose integer, of its up to 19
// digits, is past 2^53 and below 2^64, with fraction_digits digits after its
// point: by the 128-bit product with a table power of five, or where the
// product cannot tell the rounding, by the exact division (up to 27 digits
// after the point); else by the library.
inline double large_run_value(const char* run, unsigned length, std::uint64_t integer,
                              unsigned fraction_digits) {
    std::uint64_t bits;
    if (decimal::product_bits(-static_cast<std::int64_t>(fraction_digits), integer, bits))
        return std::bit_cast<double>(bits);
    if (has_wide_exact_decimal && fraction_digits <= wide_exact_fraction_digits)
        return wide_exact_decimal(integer, fraction_digits);
    return library_number_value(run, length);
}

// A run of at most 23 bytes with at most one point, read in place (25 bytes
// from run must be readable), that the exact double division does not take:
// 16 to 19 digits whose integer (given) is past 2^53 as large_run_value has
// it, the rest (no digits or 20 or more, when the integer given is 0) by the
// library. Out of line, with as few arguments as it can have, so that the
// scanner's loops stay as lean as the usual runs need.
double rare_run_value(const char* run, unsigned length, std::uint64_t integer);

// The divisor of a run by its length + 24 - the place of its first point
// (at most 24): up to 24 the point is past the run and the divisor is 1,
// from 25 on it is 10^(digits after the point).
inline constexpr std::array<double, 48> run_divisors = [] {
    std::array<double, 48> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = i < 25 ? 1.0 : exact_powers_of_ten[std::min(i - 25, largest_exact_power)];
    return table;
}();

// A run of at most 23 bytes with at most one point, read in place (25 bytes
// from run must be readable). points marks the points from the run's first
// byte on; marks past the run are allowed.
template <std::uint64_t (*integer_of)(const char*, unsigned, unsigned)>
inline double run_value_in_place(const char* run, unsigned length, std::uint64_t points) {
    // The run's point, or a place past its end when it has none: a later
    // run's point, or 24.
    const unsigned first_point = lowest_bit(points | point_limit);
    const unsigned has_point = first_point < length;
    const unsigned digit_count = length - has_point;
    const double divisor = run_divisors[length + 24 - first_point];
    std::uint64_t integer = 0;
    if (digit_count - 1 < 19) [[likely]] {
        integer = integer_of(run, first_point, digit_count);
        if (integer <= largest_exact_integer) [[likely]]
            return exact_decimal(integer, divisor);
    }
    return rare_run_value(run, length, integer);  // no digits, 20 or more, or past 2^53
}

}  // namespace tally
