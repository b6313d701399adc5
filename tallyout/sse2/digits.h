// The digit kernel of SSE2: the digit values of two numbers below 10^8 at
// once, in the 16-bit lanes of one vector, for the work of one. The
// divisions by 100 and by 10 are multiplications by 5243 / 2^19 and
// 6554 / 2^16, exact below 10^4 and 10^2.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "../digit_values.h"

namespace tally {

inline digit_value_pair two_eight_digit_values(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t a_high = a / 10000;
    const std::uint32_t b_high = b / 10000;
    // 32-bit lanes: the halves of four digits, the first half lowest.
    const __m128i fours = _mm_set_epi32(static_cast<int>(b - b_high * 10000), static_cast<int>(b_high),
                                        static_cast<int>(a - a_high * 10000), static_cast<int>(a_high));
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
    const __m128i twos = _mm_or_si128(
        hundreds, _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
    const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
    const __m128i digits = _mm_or_si128(
        tens, _mm_slli_epi16(_mm_sub_epi16(twos, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
    std::uint64_t words[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), digits);
    return {words[0], words[1]};
}

}  // namespace tally
