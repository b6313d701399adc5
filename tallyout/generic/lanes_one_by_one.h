// The short %e and %g digits of one lane of a batch, with the arithmetic
// of the single-value printing: each lane of the portable kernel, and the
// lanes the vector kernels leave.
//
// Included by each target unit in its own namespace, tally::TALLY_TARGET,
// after batch.h and fields.h, before the unit's batch kernels (inside its
// target region where it has one); it includes nothing itself.

namespace tally::TALLY_TARGET {

namespace {

// The digits of lane i (bits[i]) of a plan of `count` significant digits
// that refuses_carry or not, the groups of its significand made by
// groups_of(significand, count): whether short_significant_parts takes
// it, its digits then set; else they are left unset. Inlined into the
// kernels' loops over the lanes.
template <typename GroupsOf>
[[gnu::always_inline]] inline bool significant_lane(int count, bool carry_refused, const std::uint64_t* bits,
                                                    std::size_t i, significant_digit_batch& digits,
                                                    GroupsOf groups_of) {
    significant_parts parts;
    if (!short_significant_parts(count, carry_refused, bits[i], parts)) return false;
    const significant_groups lane = groups_of(parts.significand, count);
    digits.first[i] = lane.first;
    digits.high[i] = lane.high;
    digits.low[i] = lane.low;
    digits.exponent[i] = parts.exponent;
    return true;
}

}  // namespace

}  // namespace tally::TALLY_TARGET
