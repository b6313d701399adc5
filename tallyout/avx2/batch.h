// The batch conversions of batch.h with AVX2: the scaling and the digits of
// four values at a time, one in each 64-bit lane, with the arithmetic of
// the single-value printing. Lanes out of the vector reach are converted
// one by one.
//
// Included inside the avx2 target region (batch_avx2.cpp), after
// <immintrin.h>, avx2/lanes.h and the headers it uses; it includes nothing
// itself. Each kernel stays out of line: the record loop calls them from
// outside the target region, and significand_lanes serves both digit
// batches as one copy.

namespace tally::TALLY_TARGET {

namespace {

// short_fixed_reaches and short_fixed_parts in the four 64-bit lanes. The
// shifts are capped at 60, not 63 as there: every product is below 2^53,
// so either cap leaves nothing of it, and the units stay below 2^62.
[[gnu::noinline]] unsigned short_fixed_batch(const short_fixed_scale& scale, const std::uint64_t* bits,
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
        const __m256i rounded = _mm256_sub_epi64(truncated, round_up_lanes<false>(rest, truncated, unit));
        __m256i whole = _mm256_srlv_epi64(m, whole_shift);
        __m256i fraction = _mm256_sub_epi64(rounded, _mm256_mul_epu32(whole, limit));
        // Rounded up to the next whole.
        const __m256i carried = _mm256_cmpeq_epi64(fraction, limit);
        whole = _mm256_sub_epi64(whole, carried);
        fraction = _mm256_andnot_si256(carried, fraction);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.whole + at), eight_digit_value_lanes(whole));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.fraction + at), eight_digit_value_lanes(fraction));
    }
    return reached;
}

// The significands of `count` digits (1 to 19) of four values at a time, as
// nineteen_significant_digits finds them (both scalings, 10^k and
// 10^(k - 1), and the one of `count` digits chosen), where 1 <= k <= 27 and
// the drop is at most 62: the lanes so reached are the bits of the result,
// and those whose rounding carried into a new first digit the bits of
// `carried` (their significands are then 10^count). The exponents are in
// the low halves of their lanes. The arithmetic on exponents is in the low
// 32-bit halves of the lanes.
[[gnu::noinline]] unsigned significand_lanes(int count, const std::uint64_t* bits, std::uint64_t* significands,
                                             std::int64_t* exponents, unsigned& carried) {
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
// the significands and exponents of significand_lanes: a significand
// widened to 17 digits (to 10^16 where the rounding carried, the exponent
// then one more), its first nine digits (w / 10^8 as (w / 2^8) / 390625 in
// doubles: below 2^49, exact, and the quotient, below 2^30, correctly
// rounded falls short of the next integer, so its floor is exact), split
// into the first and eight (n / 10^8 as a multiplication by 720575941 and a
// shift by 56, exact below 1.16 * 10^9), and its last eight. The lanes
// significand_lanes leaves are worked out one by one after.
[[gnu::noinline]] unsigned seventeen_digit_batch(const field_plan& plan, const std::uint64_t* bits,
                                                 significant_digit_batch& digits) {
    alignas(32) std::uint64_t significands[batch_size];
    alignas(32) std::int64_t exponents[batch_size];
    const int count = plan.significant_count;
    unsigned carried = 0;
    const unsigned in_lanes = significand_lanes(count, bits, significands, exponents, carried);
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
        const __m256d quotient =
            _mm256_round_pd(_mm256_div_pd(scaled, divisor), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256i high_nine =
            _mm256_xor_si256(_mm256_castpd_si256(_mm256_add_pd(quotient, two_to_52_double)), two_to_52);
        const __m256i low_eight = _mm256_sub_epi64(widened, _mm256_mul_epu32(high_nine, _mm256_set1_epi64x(100000000)));
        const __m256i first = _mm256_srli_epi64(_mm256_mul_epu32(high_nine, _mm256_set1_epi64x(720575941)), 56);
        const __m256i high = _mm256_sub_epi64(high_nine, _mm256_mul_epu32(first, _mm256_set1_epi64x(100000000)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.first + at), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.high + at), eight_digit_value_lanes(high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.low + at), eight_digit_value_lanes(low_eight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits.exponent + at),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(exponent, even_halves)));
    }
    const bool carry_refused = refuses_carry(plan);
    unsigned reached = carry_refused ? in_lanes & ~carried : in_lanes;
    for (unsigned left = ~in_lanes & ((1u << batch_size) - 1); left != 0; left &= left - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(left));
        significant_parts parts;
        if (!short_significant_parts(count, carry_refused, bits[i], parts)) continue;
        const significant_groups lane = seventeen_digits_of(parts.significand, count);
        digits.first[i] = lane.first;
        digits.high[i] = lane.high;
        digits.low[i] = lane.low;
        digits.exponent[i] = parts.exponent;
        reached |= 1u << i;
    }
    return reached;
}

// The digits of 18 or 19 significant digits: the significands of
// significand_lanes (the lanes it leaves, one by one), widened to 19
// digits and split one by one into the first three and two groups of
// eight, whose digit values are made four at a time.
[[gnu::noinline]] unsigned nineteen_digit_batch(const field_plan& plan, const std::uint64_t* bits,
                                                significant_digit_batch& digits) {
    alignas(32) std::uint64_t significands[batch_size];
    alignas(32) std::int64_t exponents[batch_size];
    alignas(32) std::uint64_t high_eight[batch_size];
    alignas(32) std::uint64_t low_eight[batch_size];
    const int count = plan.significant_count;
    const bool carry_refused = refuses_carry(plan);
    unsigned carried = 0;
    const unsigned in_lanes = significand_lanes(count, bits, significands, exponents, carried);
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
            lane = !(parts.carried && carry_refused);
        } else {
            lane = short_significant_parts(count, carry_refused, bits[i], parts);
        }
        const std::uint64_t significand = lane ? parts.significand : 0;
        const std::uint64_t widened = significand * integer_powers_of_ten[static_cast<std::size_t>(19 - count)];
        const std::uint64_t first = widened / 10000000000000000;
        const std::uint64_t rest = widened - first * 10000000000000000;
        digits.first[i] = first;
        high_eight[i] = rest / 100000000;
        low_eight[i] = rest - high_eight[i] * 100000000;
        digits.exponent[i] = parts.exponent;
        reached |= static_cast<unsigned>(lane) << i;
    }
    for (std::size_t at = 0; at < batch_size; at += 4) {
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(high_eight + at));
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(low_eight + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.high + at), eight_digit_value_lanes(high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.low + at), eight_digit_value_lanes(low));
    }
    return reached;
}

inline unsigned short_significant_batch(const field_plan& plan, const std::uint64_t* bits,
                                        significant_digit_batch& digits) {
    return plan.significant_count <= 17 ? seventeen_digit_batch(plan, bits, digits)
                                        : nineteen_digit_batch(plan, bits, digits);
}

}  // namespace

}  // namespace tally::TALLY_TARGET
