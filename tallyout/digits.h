// The digits of a field's number, before they are laid out: the whole part
// and fraction of %f as groups of eight digit values, and a significand of
// %e and %g widened to 17 or 19 digits and split into its first digits and
// two groups of eight.
#pragma once

#include <cstddef>
#include <cstdint>

#include "baseline.h"
#include "digit_values.h"
#include "powers_of_ten.h"

namespace tally {

// The text of eight digit values: '0' added to every byte.
constexpr std::uint64_t zero_characters = 0x3030303030303030;

// The text of the numbers 0 to 99 as two digits each.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A significand of up to 17 digits widened to 17 (zeros after it): its first
// digit, and the digit values (as eight_digit_values gives them) of the
// eight after it and of the last eight. One of 18 or 19 digits is widened
// to 19, and its first three digits are the first group.
struct significant_groups {
    std::uint64_t first;
    std::uint64_t high;
    std::uint64_t low;
};

// The parts of a 17-digit number split before its digits are made: its
// first nine digits and its last eight.
struct seventeen_halves {
    std::uint32_t high_nine;
    std::uint32_t low_eight;
};

inline seventeen_halves seventeen_halves_of(std::uint64_t significand, int count) {
    const std::uint64_t widened = significand * integer_powers_of_ten[static_cast<std::size_t>(17 - count)];
    const std::uint64_t high_nine = widened / 100000000;
    return {static_cast<std::uint32_t>(high_nine), static_cast<std::uint32_t>(widened - high_nine * 100000000)};
}

inline significant_groups seventeen_digits_of(std::uint64_t significand, int count) {
    const seventeen_halves halves = seventeen_halves_of(significand, count);
    const std::uint32_t first = halves.high_nine / 100000000;
    const digit_value_pair values = two_eight_digit_values(halves.high_nine - first * 100000000, halves.low_eight);
    return {first, values.first, values.second};
}

inline significant_groups nineteen_digits_of(std::uint64_t significand, int count) {
    const std::uint64_t widened = significand * integer_powers_of_ten[static_cast<std::size_t>(19 - count)];
    const std::uint64_t first = widened / 10000000000000000;
    const std::uint64_t rest = widened - first * 10000000000000000;
    const std::uint64_t high = rest / 100000000;
    const digit_value_pair values = two_eight_digit_values(static_cast<std::uint32_t>(high),
                                                           static_cast<std::uint32_t>(rest - high * 100000000));
    return {first, values.first, values.second};
}

// The groups of a significand of `count` digits, as the plan's count lays
// them out.
inline significant_groups significant_groups_of(std::uint64_t significand, int count) {
    return count <= 17 ? seventeen_digits_of(significand, count) : nineteen_digits_of(significand, count);
}

}  // namespace tally
