// Several values' digits at once: the record loop hands a batch of values
// to its path's batch conversion and lays out each field from what it
// gives. Each instruction set's kernels (portable/, sse2/, avx2/) give these
// two under the same names, short_fixed_batch and short_significant_batch:
//
//   unsigned short_fixed_batch(const short_fixed_scale& scale, const std::uint64_t* bits,
//                              fixed_digit_batch& digits);
//     The short %f digits of batch_size values given by their bits, for the
//     values the short scaling reaches (bit i of the result set for
//     bits[i]); the others' digits are left unset.
//
//   unsigned short_significant_batch(const field_plan& plan, const std::uint64_t* bits,
//                                    significant_digit_batch& digits);
//     The short %e and %g digits (plan.short_significant) of batch_size
//     values given by their bits, for the values short_significant_parts
//     takes (bit i of the result set for bits[i]); the others' digits are
//     left unset.
//
// Every set gives the same digits for the same lanes; the lanes a batch
// leaves are printed on their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tally {

// The values of one batch.
constexpr std::size_t batch_size = 16;

// The digit values (as eight_digit_values gives them) of the short %f of a
// batch: the rounded whole part and fraction of each value.
struct fixed_digit_batch {
    std::uint64_t whole[batch_size];
    std::uint64_t fraction[batch_size];
};

// The significant digits of the short %e and %g of a batch: each value's
// first digit, the digit values of the 16 after it (as significant_groups_of
// gives them) and its decimal exponent.
struct significant_digit_batch {
    std::uint64_t first[batch_size];
    std::uint64_t high[batch_size];
    std::uint64_t low[batch_size];
    int exponent[batch_size];
};

}  // namespace tally
