// The batch conversions of batch.h in plain C++: each value converted on its
// own, with the arithmetic of the single-value printing.
//
// Included by a target unit in its namespace, tally::TALLY_TARGET, after the
// headers it uses (batch.h, fields.h); it includes nothing itself.

namespace tally::TALLY_TARGET {

namespace {

inline unsigned short_fixed_batch(const short_fixed_scale& scale, const std::uint64_t* bits,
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

inline unsigned short_significant_batch(const field_plan& plan, const std::uint64_t* bits,
                                        significant_digit_batch& digits) {
    const int count = plan.significant_count;
    const bool carry_refused = refuses_carry(plan);
    unsigned reached = 0;
    for (std::size_t i = 0; i < batch_size; ++i) {
        significant_parts parts;
        if (!short_significant_parts(count, carry_refused, bits[i], parts)) continue;
        const significant_groups lane = significant_groups_of(parts.significand, count);
        digits.first[i] = lane.first;
        digits.high[i] = lane.high;
        digits.low[i] = lane.low;
        digits.exponent[i] = parts.exponent;
        reached |= 1u << i;
    }
    return reached;
}

}  // namespace

}  // namespace tally::TALLY_TARGET
