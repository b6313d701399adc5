// Several values' digits at once: the record loop hands a batch of values
// to one of these and lays out each field from what it gives. With AVX2 the
// scaling and the digits of four values go through the vector lanes
// together; the SSE2 baseline converts them one by one with the same
// arithmetic. Both give the same digits; lanes a path does not reach are
// left to the general printing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fields.h"
#include "vector_path.h"

namespace tally {

// The values of one batch.
constexpr std::size_t batch_size = 16;

// The digit values (as eight_digit_values gives them) of the short %f of a
// batch: the rounded whole part and fraction of each value.
struct fixed_digit_batch {
    std::uint64_t whole[batch_size];
    std::uint64_t fraction[batch_size];
};

// The short %f digits of batch_size values given by their bits, for the
// values the short scaling reaches (bit i of the result set for bits[i]);
// the others' digits are left unset.
unsigned short_fixed_batch(vector_path path, const short_fixed_scale& scale, const std::uint64_t* bits,
                           fixed_digit_batch& digits);

// The significant digits of the short %e and %g of a batch: each value's
// first digit, the digit values of the 16 after it (as seventeen_digits_of
// gives them) and its decimal exponent.
struct significant_digit_batch {
    std::uint64_t first[batch_size];
    std::uint64_t high[batch_size];
    std::uint64_t low[batch_size];
    int exponent[batch_size];
};

// The short %e and %g digits (plan.short_significant) of batch_size values
// given by their bits, for the values print_short_significant prints (bit i
// of the result set for bits[i]); the others' digits are left unset.
unsigned short_significant_batch(vector_path path, const field_plan& plan, const std::uint64_t* bits,
                                 significant_digit_batch& digits);

}  // namespace tally
