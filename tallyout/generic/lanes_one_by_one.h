// The short %e and %g digits of some lanes of a batch, each lane on its
// own with the arithmetic of the single-value printing: the portable
// kernel's whole batch, and the lanes the vector kernels leave.
//
// Included by each target unit in its own namespace, tally::TALLY_TARGET,
// after batch.h and fields.h, before the unit's batch kernels (inside its
// target region where it has one); it includes nothing itself.

namespace tally::TALLY_TARGET {

namespace {

// The digits of the lanes in `lanes` (bit i for bits[i]) of a plan of
// `count` significant digits that refuses_carry or not, the groups of each
// significand made by groups_of(significand, count): gives those of the
// lanes that short_significant_parts takes, whose digits are set; the
// others' are left unset. Inlined, as the portable kernel is into the
// record loop, where its loop over all the lanes is the plain one.
template <typename GroupsOf>
[[gnu::always_inline]] inline unsigned significant_lanes_one_by_one(int count, bool carry_refused,
                                                                    const std::uint64_t* bits, unsigned lanes,
                                                                    significant_digit_batch& digits,
                                                                    GroupsOf groups_of) {
    unsigned reached = 0;
    if (lanes == 0) return reached;
    for (std::size_t i = 0; i < batch_size; ++i) {
        significant_parts parts;
        if (((lanes >> i) & 1) == 0 || !short_significant_parts(count, carry_refused, bits[i], parts)) continue;
        const significant_groups lane = groups_of(parts.significand, count);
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
