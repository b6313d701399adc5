// Digits to an integer: the digits of a run of digits and at most one point,
// read in place from the text with word or vector arithmetic, as the
// integer they spell with the point left out.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "powers_of_ten.h"
#include "targets.h"
#include "words.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif

namespace tally {

// In a run of at most 23 bytes, a point mark at or past 24 is never its own.
inline constexpr std::uint64_t point_limit = std::uint64_t{1} << 24;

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

#if TALLY_HAS_SSE2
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
#if TALLY_HAS_SSE2
    if (digit_count <= 16) [[likely]]
        return integer_by_vectors(run, first_point, digit_count);
#endif
    return integer_by_words(run, first_point, digit_count);
}

}  // namespace tally
