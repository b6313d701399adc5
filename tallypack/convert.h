// The conversion of one run of digits and points to a double: its longest
// leading part that reads as a decimal number, correctly rounded. The usual
// run is read in place from the scanner's block with word or vector
// arithmetic and one exact division; every other run goes through a plain
// digit loop or, past the reach of exact doubles, the standard library.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- In place, for the scanner's hot loop ---------------------------------

// An integer up to 2^53 and a power of ten up to 10^22 are exact doubles,
// and the one rounding of their quotient or product is the correct rounding
// of the decimal. That needs the operation done in double precision itself:
// 32-bit x86 builds use SSE2 for it, as the x87 unit's wider intermediate
// result would round twice.
inline double exact_whole(std::uint64_t integer) {
    return static_cast<double>(static_cast<std::int64_t>(integer));  // < 2^63
}

// integer / 10^k, given the power.
inline double exact_decimal(std::uint64_t integer, double power_of_ten) {
    return exact_whole(integer) / power_of_ten;
}

// integer * 10^k, given the power.
inline double exact_multiple(std::uint64_t integer, double power_of_ten) {
    return exact_whole(integer) * power_of_ten;
}

// Whether the build has the 128-bit integers of wide_exact_decimal (a
// 32-bit build has not: its integers past 2^53 go to the library).
#if defined(__SIZEOF_INT128__)
inline constexpr bool has_wide_exact_decimal = true;
#else
inline constexpr bool has_wide_exact_decimal = false;
#endif

// The most digits after the point that wide_exact_decimal takes: 5^27 is
// the largest power of five below 2^63.
inline constexpr unsigned wide_exact_fraction_digits = 27;

#if defined(__SIZEOF_INT128__)
// The remainder-keeping division of a 128-bit number by a 64-bit one whose
// quotient fits in 64 bits: one instruction on x86-64.
inline std::uint64_t divide_wide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                 std::uint64_t& remainder) {
#if defined(__x86_64__)
    std::uint64_t quotient;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
    return quotient;
#else
    __extension__ using wide = unsigned __int128;
    const wide dividend = (static_cast<wide>(high) << 64) | low;
    remainder = static_cast<std::uint64_t>(dividend % divisor);
    return static_cast<std::uint64_t>(dividend / divisor);
#endif
}

// integer / 10^fraction_digits correctly rounded, for any nonzero integer
// below 2^64 (the 17 to 19 digits past 2^53) and up to 27 digits after the
// point. That is integer / 5^f * 2^-f. Both are normalized, the integer to
// its top bit and 5^f to bit 63, and the integer * 2^63 divided by the
// power: a quotient of 63 or 64 bits and a remainder. The quotient with a
// set low bit for a nonzero remainder rounds to 53 bits as the exact
// quotient does (the rounding place is 10 bits up, so that bit only breaks
// a tie), and the processor's conversion to double rounds it so, halfway
// cases to even. The power of two that scales it back is exact.
inline double wide_exact_decimal(std::uint64_t integer, unsigned fraction_digits) {
    const std::uint64_t power = integer_powers_of_five[fraction_digits];
    const unsigned integer_zeros = static_cast<unsigned>(std::countl_zero(integer));
    const unsigned power_bits = static_cast<unsigned>(std::bit_width(power));
    const std::uint64_t numerator = integer << integer_zeros;
    const std::uint64_t divisor = power << (64 - power_bits);
    std::uint64_t remainder;
    const std::uint64_t quotient = divide_wide(numerator >> 1, numerator << 63, divisor, remainder);
    const double rounded = static_cast<double>(quotient | (remainder != 0));
    // integer / 5^f = (quotient + rest) * 2^(1 - power_bits - integer_zeros).
    const int scale = 1 - static_cast<int>(power_bits + integer_zeros + fraction_digits);
    return rounded * std::bit_cast<double>(static_cast<std::uint64_t>(1023 + scale) << 52);
}
#else
inline double wide_exact_decimal(std::uint64_t, unsigned) { return 0; }
#endif

// A run of at most 23 bytes with at most one point, read in place (25 bytes
// from run must be readable), that the exact double division does not take.
// 16 to 19 digits whose integer (given) is past 2^53: by a 128-bit product
// with a table power of five (decimal_value.h), or by wide_exact_decimal
// (up to 27 digits after the point) in the rare case the product cannot
// tell the rounding. The rest (no digits or 20 or more, when the integer
// given is 0, or more digits after the point): by the library. Out of line,
// with as few arguments as it can have, so that the scanner's loops stay as
// lean as the usual runs need.
double rare_run_value(const char* run, unsigned length, std::uint64_t integer);

// In a run of at most 23 bytes, a point mark at or past 24 is never its own.
inline constexpr std::uint64_t point_limit = std::uint64_t{1} << 24;

// The divisor of a run by its length + 24 - the place of its first point
// (at most 24): up to 24 the point is past the run and the divisor is 1,
// from 25 on it is 10^(digits after the point).
inline constexpr std::array<double, 48> run_divisors = [] {
    std::array<double, 48> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = i < 25 ? 1.0 : exact_powers_of_ten[std::min(i - 25, largest_exact_power)];
    return table;
}();

// The digits of word i of a run (bytes 8i to 8i + 7) as digit values, with
// the run's point cut out: keep_before_point[first_point + 16 - 8 * i] keeps
// the bytes before the point, and the rest come from one byte further on.
// The point is cut out before the bytes are made digit values, so that no
// borrow from it reaches a digit; borrows from bytes after the run only move
// up, into bytes not used. Where the point is changes from number to number,
// so it is chosen by a mask, not by branches the processor would guess wrong.
inline constexpr std::array<std::uint64_t, 41> keep_before_point = [] {
    std::array<std::uint64_t, 41> table{};
    for (unsigned k = 0; k < table.size(); ++k)
        table[k] = word::first_bytes(word::all, std::clamp(k, 16u, 24u) - 16);
    return table;
}();

inline std::uint64_t run_word(const char* run, unsigned i, unsigned first_point) {
    const std::uint64_t keep = keep_before_point[first_point + 16 - 8 * i];
    return ((word::load(run + 8 * i) & keep) | (word::load(run + 8 * i + 1) & ~keep)) -
           word::ones * '0';
}

// The integer of the first count (1 to 8) digit values of a word.
inline std::uint64_t leading_digits(std::uint64_t values, unsigned count) {
    return word::eight_digits(values << (64 - 8 * count));
}

// The integer of the digits of a run, 1 to 19 of them, with its point (if
// any) at first_point, by words.
inline std::uint64_t integer_by_words(const char* run, unsigned first_point, unsigned digit_count) {
    if (digit_count <= 8) [[likely]]
        return leading_digits(run_word(run, 0, first_point), digit_count);
    const std::uint64_t first = word::eight_digits(run_word(run, 0, first_point));
    if (digit_count <= 16) {
        const unsigned rest = digit_count - 8;
        return first * integer_powers_of_ten[rest] +
               leading_digits(run_word(run, 1, first_point), rest);
    }
    const unsigned rest = digit_count - 16;  // below 10^19, so no overflow
    return (first * integer_powers_of_ten[8] + word::eight_digits(run_word(run, 1, first_point))) *
               integer_powers_of_ten[rest] +
           leading_digits(run_word(run, 2, first_point), rest);
}

#if defined(__SSE2__)
// Byte masks: the 16 bytes from ones_then_zeros + 24 - n keep the first n
// bytes (n up to 24, all from 16 up).
inline constexpr std::array<unsigned char, 40> ones_then_zeros = [] {
    std::array<unsigned char, 40> table{};
    for (std::size_t i = 0; i < 24; ++i) table[i] = 0xff;
    return table;
}();

inline __m128i first_bytes_kept(unsigned n) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones_then_zeros.data() + 24 - n));
}

// 5^k has an inverse modulo 2^64, as it is odd: x * (2 - a * x) doubles the
// number of right low bits of an inverse x of a, and a is its own inverse
// to 3 bits.
inline constexpr std::array<std::uint64_t, 16> inverse_powers_of_five = [] {
    std::array<std::uint64_t, 16> table{};
    std::uint64_t power = 1;
    for (auto& inverse : table) {
        std::uint64_t x = power;
        for (int i = 0; i < 5; ++i) x *= 2 - power * x;
        inverse = x;
        power *= 5;
    }
    return table;
}();

// The integer of the digits of a run, 1 to 16 of them, with its point (if
// any) at first_point, with vector arithmetic and no branch: the 16 bytes
// are cut and masked as run_word does, the digits summed as the 16-digit
// integer of the digits followed by 16 - digit_count zeros, and that
// divided exactly by 10^(16 - digit_count): shifted right by as many bits
// and multiplied by the inverse of 5^(16 - digit_count).
inline std::uint64_t integer_by_vectors(const char* run, unsigned first_point,
                                        unsigned digit_count) {
    const __m128i keep = first_bytes_kept(first_point);
    const __m128i bytes =
        _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(run))),
                     _mm_andnot_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 1))));
    const __m128i digits = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')),
                                         first_bytes_kept(digit_count));
    // Pairs, fours and eights, each step a multiply-add of adjacent
    // 16-bit lanes, the first of each pair the more significant.
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours),
                                          _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const std::uint64_t high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const std::uint64_t low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    const unsigned zeros = 16 - digit_count;
    return ((high * integer_powers_of_ten[8] + low) >> zeros) * inverse_powers_of_five[zeros];
}
#endif

// The integer of the digits of a run, 1 to 19 of them, the quickest way the
// build has.
inline std::uint64_t run_integer(const char* run, unsigned first_point, unsigned digit_count) {
#if defined(__SSE2__)
    if (digit_count <= 16) [[likely]]
        return integer_by_vectors(run, first_point, digit_count);
#endif
    return integer_by_words(run, first_point, digit_count);
}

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
