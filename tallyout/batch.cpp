// The batch conversions of batch.h, on each vector path.
#include "batch.h"

#include <bit>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tally {

namespace {

unsigned short_fixed_batch_baseline(const short_fixed_scale& scale, const std::uint64_t* bits,
                                    fixed_digit_batch& digits) {
    unsigned reached = 0;
    for (std::size_t i = 0; i < batch_size; ++i) {
        if (!short_fixed_reaches(bits[i], scale)) continue;
        const fixed_parts parts = short_fixed_parts(bits[i], scale);
        const digit_value_pair values = two_eight_digit_values(parts.whole, parts.fraction);
        digits.whole[i] = values.first;
        digits.fraction[i] = values.second;
        reached |= 1u << i;
    }
    return reached;
}

// Whether print_short_significant prints the value, and its parts if so:
// not for %#g's carry into a new exponent (carry_refused).
inline bool short_significant_lane(int count, bool carry_refused, std::uint64_t bits, significant_parts& parts) {
    return short_significant_digits(bits, count, parts) && !(parts.carried && carry_refused);
}

inline bool carry_refused(const field_plan& plan) { return plan.style == 'g' && plan.spec.alternate_form; }

unsigned short_significant_batch_baseline(const field_plan& plan, const std::uint64_t* bits,
                                          significant_digit_batch& digits) {
    const int count = plan.significant_count;
    const bool refused = carry_refused(plan);
    unsigned reached = 0;
    for (std::size_t i = 0; i < batch_size; ++i) {
        significant_parts parts;
        if (!short_significant_lane(count, refused, bits[i], parts)) continue;
        const significant_groups lane = significant_groups_of(parts.significand, count);
        digits.first[i] = lane.first;
        digits.high[i] = lane.high;
        digits.low[i] = lane.low;
        digits.exponent[i] = parts.exponent;
        reached |= 1u << i;
    }
    return reached;
}

#if defined(__x86_64__) || defined(__i386__)

// The eight digit values of four numbers below 10^8, one in the low half of
// each 64-bit lane, as eight_digit_values gives them: the halves of four
// digits (n / 10000 as a multiplication by 0xd1b71759 and a shift by 45,
// exact for 32-bit n) side by side in the lane, then as two_eight_digit_values
// splits them, in 16-bit lanes.
__attribute__((target("avx2,bmi,bmi2"))) inline __m256i eight_digit_values_avx2(__m256i n) {
    const __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(n, _mm256_set1_epi64x(0xd1b71759)), 45);
    const __m256i low = _mm256_sub_epi64(n, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
    const __m256i fours = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(fours, _mm256_set1_epi16(5243)), 3);
    const __m256i twos = _mm256_or_si256(
        hundreds,
        _mm256_slli_epi32(_mm256_sub_epi16(fours, _mm256_mullo_epi16(hundreds, _mm256_set1_epi16(100))), 16));
    const __m256i tens = _mm256_mulhi_epu16(twos, _mm256_set1_epi16(6554));
    return _mm256_or_si256(
        tens, _mm256_slli_epi16(_mm256_sub_epi16(twos, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))), 8));
}

// short_fixed_reaches and short_fixed_parts in the four 64-bit lanes. The
// shifts are capped at 60 instead of 63: every product is below 2^53, so
// either cap leaves nothing of it, and the rounding's signed comparison
// then stays within its range.
__attribute__((target("avx2,bmi,bmi2"))) unsigned short_fixed_batch_avx2(const short_fixed_scale& scale,
                                                                         const std::uint64_t* bits,
                                                                         fixed_digit_batch& digits) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i fraction_bits = _mm256_set1_epi64x((std::int64_t{1} << 52) - 1);
    const __m256i hidden_bit = _mm256_set1_epi64x(std::int64_t{1} << 52);
    const __m256i exponent_bits = _mm256_set1_epi64x(0x7ff);
    const __m256i below_2_to_26 = _mm256_set1_epi64x(1023 + 26);
    const __m256i low_bits = _mm256_set1_epi64x(static_cast<std::int64_t>(scale.low_bits));
    const __m128i zero_bits = _mm_cvtsi32_si128(static_cast<int>(scale.zero_bits));
    const __m256i shift_base = _mm256_set1_epi64x(1075 - static_cast<std::int64_t>(scale.zero_bits));
    const __m256i precision = _mm256_set1_epi64x(scale.precision);
    const __m256i shift_cap = _mm256_set1_epi64x(60);
    const __m256i five_power = _mm256_set1_epi64x(static_cast<std::int64_t>(scale.five_power));
    const __m256i limit = _mm256_set1_epi64x(scale.limit);
    unsigned reached = 0;
    for (std::size_t at = 0; at < batch_size; at += 4) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits + at));
        const __m256i biased = _mm256_and_si256(_mm256_srli_epi64(b, 52), exponent_bits);
        const __m256i reaches = _mm256_and_si256(_mm256_cmpgt_epi64(below_2_to_26, biased),
                                                 _mm256_cmpeq_epi64(_mm256_and_si256(b, low_bits), zero));
        reached |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(reaches))) << at;
        // All ones for a subnormal (or zero): no hidden bit, and the
        // exponent of biased 1.
        const __m256i subnormal = _mm256_cmpeq_epi64(biased, zero);
        const __m256i m = _mm256_srl_epi64(
            _mm256_or_si256(_mm256_and_si256(b, fraction_bits), _mm256_andnot_si256(subnormal, hidden_bit)),
            zero_bits);
        const __m256i shift = _mm256_add_epi64(_mm256_sub_epi64(shift_base, biased), subnormal);
        // Both shifts are from 0 to 1075 where the lane is reached: the
        // 32-bit minimum is the 64-bit one.
        const __m256i scaled_shift = _mm256_min_epu32(_mm256_sub_epi64(shift, precision), shift_cap);
        const __m256i whole_shift = _mm256_min_epu32(shift, shift_cap);
        // m * 5^precision from 32-bit halves; 5^precision is below 2^19.
        const __m256i product = _mm256_add_epi64(
            _mm256_mul_epu32(m, five_power),
            _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(m, 32), five_power), 32));
        const __m256i truncated = _mm256_srlv_epi64(product, scaled_shift);
        const __m256i unit = _mm256_sllv_epi64(one, scaled_shift);
        const __m256i rest = _mm256_and_si256(product, _mm256_sub_epi64(unit, one));
        // Up when the rest is over half, or half and the truncated number odd.
        const __m256i up = _mm256_cmpgt_epi64(
            _mm256_add_epi64(_mm256_add_epi64(rest, rest), _mm256_and_si256(truncated, one)), unit);
        const __m256i rounded = _mm256_sub_epi64(truncated, up);
        __m256i whole = _mm256_srlv_epi64(m, whole_shift);
        __m256i fraction = _mm256_sub_epi64(rounded, _mm256_mul_epu32(whole, limit));
        // Rounded up to the next whole.
        const __m256i carried = _mm256_cmpeq_epi64(fraction, limit);
        whole = _mm256_sub_epi64(whole, carried);
        fraction = _mm256_andnot_si256(carried, fraction);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.whole + at), eight_digit_values_avx2(whole));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.fraction + at), eight_digit_values_avx2(fraction));
    }
    return reached;
}

// Unsigned 64-bit a > b: the signed comparison with both sign bits flipped.
__attribute__((target("avx2,bmi,bmi2"))) inline __m256i greater_unsigned(__m256i a, __m256i b) {
    const __m256i sign = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
    return _mm256_cmpgt_epi64(_mm256_xor_si256(a, sign), _mm256_xor_si256(b, sign));
}

// The 128-bit products of four lanes (each factor below 2^63), from their
// 32-bit halves: the high and the low words.
struct wide_lanes {
    __m256i high;
    __m256i low;
};

__attribute__((target("avx2,bmi,bmi2"))) inline wide_lanes multiply_lanes(__m256i a, __m256i b) {
    const __m256i low_half = _mm256_set1_epi64x(0xffffffff);
    const __m256i a_high = _mm256_srli_epi64(a, 32);
    const __m256i b_high = _mm256_srli_epi64(b, 32);
    const __m256i low_low = _mm256_mul_epu32(a, b);
    const __m256i low_high = _mm256_mul_epu32(a, b_high);
    const __m256i high_low = _mm256_mul_epu32(a_high, b);
    const __m256i high_high = _mm256_mul_epu32(a_high, b_high);
    // Below 3 * 2^32: no carry is lost.
    const __m256i middle = _mm256_add_epi64(
        _mm256_add_epi64(_mm256_srli_epi64(low_low, 32), _mm256_and_si256(low_high, low_half)),
        _mm256_and_si256(high_low, low_half));
    return {_mm256_add_epi64(_mm256_add_epi64(high_high, _mm256_srli_epi64(low_high, 32)),
                             _mm256_add_epi64(_mm256_srli_epi64(high_low, 32), _mm256_srli_epi64(middle, 32))),
            _mm256_or_si256(_mm256_and_si256(low_low, low_half), _mm256_slli_epi64(middle, 32))};
}

// round_product of decimal.h in four lanes, for drops from 1 to 63: the
// rounded number, with the truncated number's low word and high word.
struct rounded_lanes {
    __m256i rounded;
    __m256i truncated;
    __m256i high;
};

__attribute__((target("avx2,bmi,bmi2"))) inline rounded_lanes round_lanes(wide_lanes product, __m256i drop) {
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i truncated = _mm256_or_si256(_mm256_srlv_epi64(product.low, drop),
                                              _mm256_sllv_epi64(product.high, _mm256_sub_epi64(_mm256_set1_epi64x(64), drop)));
    const __m256i unit = _mm256_sllv_epi64(one, drop);
    const __m256i rest = _mm256_and_si256(product.low, _mm256_sub_epi64(unit, one));
    // Up when the rest is over half, or half and the truncated number odd.
    const __m256i up = greater_unsigned(_mm256_add_epi64(_mm256_add_epi64(rest, rest), _mm256_and_si256(truncated, one)), unit);
    return {_mm256_sub_epi64(truncated, up), truncated, _mm256_srlv_epi64(product.high, drop)};
}

// The significands of `count` digits (1 to 19) of four values at a time, as
// nineteen_significant_digits finds them (both scalings, 10^k and
// 10^(k - 1), and the one of `count` digits chosen), where 1 <= k <= 27 and
// the drop is at most 62: the lanes so reached are the bits of the result,
// and those whose rounding carried into a new first digit the bits of
// `carried` (their significands are then 10^count). The exponents are in
// the low halves of their lanes. The arithmetic on exponents is in the low
// 32-bit halves of the lanes.
__attribute__((target("avx2,bmi,bmi2"))) unsigned short_significands_avx2(int count, const std::uint64_t* bits,
                                                                          std::uint64_t* significands,
                                                                          std::int64_t* exponents,
                                                                          unsigned& carried) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i low_half = _mm256_set1_epi64x(0xffffffff);
    const __m256i fraction_bits = _mm256_set1_epi64x((std::int64_t{1} << 52) - 1);
    const __m256i hidden_bit = _mm256_set1_epi64x(std::int64_t{1} << 52);
    const __m256i limit =
        _mm256_set1_epi64x(static_cast<std::int64_t>(integer_powers_of_ten[static_cast<std::size_t>(count)]));
    const auto* const five_powers = reinterpret_cast<const long long*>(integer_powers_of_five.data());
    unsigned reached = 0;
    carried = 0;
    for (std::size_t at = 0; at < batch_size; at += 4) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits + at));
        const __m256i biased = _mm256_and_si256(_mm256_srli_epi64(b, 52), _mm256_set1_epi64x(0x7ff));
        const __m256i m = _mm256_or_si256(_mm256_and_si256(b, fraction_bits), hidden_bit);
        const __m256i e = _mm256_sub_epi32(biased, _mm256_set1_epi32(1075));
        const __m256i estimate = _mm256_srai_epi32(
            _mm256_mullo_epi32(_mm256_sub_epi32(biased, _mm256_set1_epi32(1023)), _mm256_set1_epi32(78913)), 18);
        const __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(count - 1), estimate);
        const __m256i drop = _mm256_sub_epi32(_mm256_sub_epi32(zero, k), e);
        __m256i reach = _mm256_and_si256(_mm256_cmpgt_epi32(k, zero), _mm256_cmpgt_epi32(_mm256_set1_epi32(28), k));
        reach = _mm256_and_si256(reach, _mm256_cmpgt_epi32(drop, zero));
        reach = _mm256_and_si256(reach, _mm256_cmpgt_epi32(_mm256_set1_epi32(63), drop));
        reach = _mm256_and_si256(reach, _mm256_cmpgt_epi32(biased, zero));
        reach = _mm256_and_si256(reach, _mm256_cmpgt_epi32(_mm256_set1_epi32(0x7ff), biased));
        // The low halves' verdicts over whole lanes.
        reach = _mm256_shuffle_epi32(reach, _MM_SHUFFLE(2, 2, 0, 0));
        // Out of reach, the lanes compute on a k and a drop in range.
        const __m256i k_index = _mm256_and_si256(
            _mm256_min_epi32(_mm256_max_epi32(k, _mm256_set1_epi32(1)), _mm256_set1_epi32(27)), low_half);
        const __m256i drop_lanes = _mm256_and_si256(
            _mm256_min_epi32(_mm256_max_epi32(drop, _mm256_set1_epi32(1)), _mm256_set1_epi32(62)), low_half);
        const __m256i five = _mm256_i64gather_epi64(five_powers, k_index, 8);
        const __m256i five_less = _mm256_i64gather_epi64(five_powers, _mm256_sub_epi64(k_index, one), 8);
        const rounded_lanes estimated = round_lanes(multiply_lanes(m, five), drop_lanes);
        const rounded_lanes next = round_lanes(multiply_lanes(m, five_less), _mm256_add_epi64(drop_lanes, one));
        // The estimated exponent holds when its truncated scaling has
        // `count` digits, else the next one does.
        const __m256i holds =
            _mm256_and_si256(_mm256_cmpeq_epi64(estimated.high, zero), greater_unsigned(limit, estimated.truncated));
        const __m256i significand = _mm256_blendv_epi8(next.rounded, estimated.rounded, holds);
        const __m256i exponent = _mm256_add_epi32(estimate, _mm256_andnot_si256(holds, one));
        const __m256i carry = _mm256_andnot_si256(greater_unsigned(limit, significand), reach);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(significands + at), significand);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(exponents + at), exponent);
        reached |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(reach))) << at;
        carried |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(carry))) << at;
    }
    return reached;
}

// The digits of up to 17 significant digits of four values at a time, from
// the significands and exponents of short_significands_avx2: a significand
// widened to 17 digits (to 10^16 where the rounding carried, the exponent
// then one more), its first nine digits (w / 10^8 as (w / 2^8) / 390625 in
// doubles: below 2^49, exact, and the quotient, below 2^30, correctly
// rounded falls short of the next integer, so its floor is exact) and its
// last eight, split as in short_significant_batch_avx2. The lanes
// short_significands_avx2 leaves are worked out one by one after.
__attribute__((target("avx2,bmi,bmi2"))) unsigned seventeen_digit_batch_avx2(const field_plan& plan,
                                                                             const std::uint64_t* bits,
                                                                             significant_digit_batch& digits) {
    alignas(32) std::uint64_t significands[batch_size];
    alignas(32) std::int64_t exponents[batch_size];
    const int count = plan.significant_count;
    unsigned carried = 0;
    const unsigned in_lanes = short_significands_avx2(count, bits, significands, exponents, carried);
    const auto widening = static_cast<std::int64_t>(integer_powers_of_ten[static_cast<std::size_t>(17 - count)]);
    const __m256i widen = _mm256_set1_epi64x(widening);
    const __m256i widen_high = _mm256_set1_epi64x(widening >> 32);
    const __m256i limit =
        _mm256_set1_epi64x(static_cast<std::int64_t>(integer_powers_of_ten[static_cast<std::size_t>(count)]));
    const __m256i carried_widened = _mm256_set1_epi64x(10000000000000000);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i two_to_52 = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two_to_52_double = _mm256_castsi256_pd(two_to_52);
    const __m256d divisor = _mm256_set1_pd(390625.0);
    const __m256i even_halves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (std::size_t at = 0; at < batch_size; at += 4) {
        const __m256i significand = _mm256_load_si256(reinterpret_cast<const __m256i*>(significands + at));
        // Below 10^count: the product of the low word and the widening's
        // halves fits in 64 bits.
        __m256i widened = significand;
        if (count != 17) {
            widened = _mm256_add_epi64(
                _mm256_mul_epu32(significand, widen),
                _mm256_slli_epi64(_mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(significand, 32), widen),
                                                   _mm256_mul_epu32(significand, widen_high)),
                                  32));
        }
        const __m256i carry = _mm256_cmpeq_epi64(greater_unsigned(limit, significand), _mm256_setzero_si256());
        widened = _mm256_blendv_epi8(widened, carried_widened, carry);
        const __m256i exponent = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(exponents + at)),
                                                  _mm256_and_si256(carry, one));
        const __m256d scaled =
            _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(widened, 8), two_to_52)),
                          two_to_52_double);
        const __m256d quotient = _mm256_round_pd(_mm256_div_pd(scaled, divisor), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256i high_nine = _mm256_xor_si256(_mm256_castpd_si256(_mm256_add_pd(quotient, two_to_52_double)), two_to_52);
        const __m256i low_eight = _mm256_sub_epi64(widened, _mm256_mul_epu32(high_nine, _mm256_set1_epi64x(100000000)));
        const __m256i first = _mm256_srli_epi64(_mm256_mul_epu32(high_nine, _mm256_set1_epi64x(720575941)), 56);
        const __m256i high = _mm256_sub_epi64(high_nine, _mm256_mul_epu32(first, _mm256_set1_epi64x(100000000)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.first + at), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.high + at), eight_digit_values_avx2(high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.low + at), eight_digit_values_avx2(low_eight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits.exponent + at),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(exponent, even_halves)));
    }
    const bool refused = carry_refused(plan);
    unsigned reached = refused ? in_lanes & ~carried : in_lanes;
    for (unsigned left = ~in_lanes & ((1u << batch_size) - 1); left != 0; left &= left - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(left));
        significant_parts parts;
        if (!short_significant_lane(count, refused, bits[i], parts)) continue;
        const significant_groups lane = seventeen_digits_of(parts.significand, count);
        digits.first[i] = lane.first;
        digits.high[i] = lane.high;
        digits.low[i] = lane.low;
        digits.exponent[i] = parts.exponent;
        reached |= 1u << i;
    }
    return reached;
}

// The significands of short_significands_avx2 (the lanes it leaves, one by
// one), then the digits of four at a time: for up to 17 digits, the first
// nine split into the first and eight (n / 10^8 as a multiplication by
// 720575941 and a shift by 56, exact below 1.16 * 10^9); for 18 and 19, the
// first three and the two groups of eight split one by one; the groups of
// eight as in short_fixed_batch_avx2.
__attribute__((target("avx2,bmi,bmi2"))) unsigned short_significant_batch_avx2(const field_plan& plan,
                                                                               const std::uint64_t* bits,
                                                                               significant_digit_batch& digits) {
    alignas(32) std::uint64_t significands[batch_size];
    alignas(32) std::int64_t exponents[batch_size];
    alignas(32) std::uint64_t high_nine[batch_size];
    alignas(32) std::uint64_t low_eight[batch_size];
    const int count = plan.significant_count;
    const bool refused = carry_refused(plan);
    unsigned carried = 0;
    const unsigned in_lanes = short_significands_avx2(count, bits, significands, exponents, carried);
    unsigned reached = 0;
    for (std::size_t i = 0; i < batch_size; ++i) {
        significant_parts parts{};
        bool lane;
        if (((in_lanes >> i) & 1) != 0) [[likely]] {
            parts.significand = significands[i];
            parts.exponent = static_cast<std::int32_t>(static_cast<std::uint32_t>(exponents[i]));
            parts.carried = ((carried >> i) & 1) != 0;
            if (parts.carried) [[unlikely]] {
                parts.significand /= 10;
                parts.exponent += 1;
            }
            lane = !(parts.carried && refused);
        } else {
            lane = short_significant_lane(count, refused, bits[i], parts);
        }
        const std::uint64_t significand = lane ? parts.significand : 0;
        if (count <= 17) {
            const seventeen_halves halves = seventeen_halves_of(significand, count);
            high_nine[i] = halves.high_nine;
            low_eight[i] = halves.low_eight;
        } else {
            const std::uint64_t widened = significand * integer_powers_of_ten[static_cast<std::size_t>(19 - count)];
            const std::uint64_t first = widened / 10000000000000000;
            const std::uint64_t rest = widened - first * 10000000000000000;
            digits.first[i] = first;
            high_nine[i] = rest / 100000000;
            low_eight[i] = rest - high_nine[i] * 100000000;
        }
        digits.exponent[i] = parts.exponent;
        reached |= static_cast<unsigned>(lane) << i;
    }
    for (std::size_t at = 0; at < batch_size; at += 4) {
        __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(high_nine + at));
        if (count <= 17) {
            const __m256i first = _mm256_srli_epi64(_mm256_mul_epu32(high, _mm256_set1_epi64x(720575941)), 56);
            high = _mm256_sub_epi64(high, _mm256_mul_epu32(first, _mm256_set1_epi64x(100000000)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.first + at), first);
        }
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(low_eight + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.high + at), eight_digit_values_avx2(high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.low + at), eight_digit_values_avx2(low));
    }
    return reached;
}

#endif

}  // namespace

unsigned short_significant_batch(vector_path path, const field_plan& plan, const std::uint64_t* bits,
                                 significant_digit_batch& digits) {
#if defined(__x86_64__) || defined(__i386__)
    if (path == vector_path::avx2)
        return plan.significant_count <= 17 ? seventeen_digit_batch_avx2(plan, bits, digits)
                                            : short_significant_batch_avx2(plan, bits, digits);
#endif
    (void)path;
    return short_significant_batch_baseline(plan, bits, digits);
}

unsigned short_fixed_batch(vector_path path, const short_fixed_scale& scale, const std::uint64_t* bits,
                           fixed_digit_batch& digits) {
#if defined(__x86_64__) || defined(__i386__)
    if (path == vector_path::avx2) return short_fixed_batch_avx2(scale, bits, digits);
#endif
    (void)path;
    return short_fixed_batch_baseline(scale, bits, digits);
}

}  // namespace tally
