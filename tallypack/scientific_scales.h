// The scaling tables of the -scientific window: the powers of ten that make
// a token's value from its significand and exponent, exactly for a double
// and approximately for a float32 record, and the weights that make an
// exponent from its digit values.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "powers_of_ten.h"

namespace tally::scientific {

// The exact conversion of a significand up to 2^53 and an exponent q within
// +-22 as one multiplication and one division, one of them by 1: by the
// factor of index 2 * (q + 22) + negative (10^q for q > 0, else 1, with the
// sign) and then by the divisor of index q + 22 (10^-q for q < 0, else 1).
// Only the one that is not by 1 rounds, once, as the decimal needs.
inline constexpr std::int64_t exact_scale_offset = static_cast<std::int64_t>(largest_exact_power);
inline constexpr std::size_t exact_scale_count = 2 * largest_exact_power + 1;

// float32 records: below 10^-65 every significand of at most 19 digits
// gives 0, from 10^39 on infinity, and between them a double within a few
// units of the exact one is as good as it whenever every double within
// single_margin of it (relatively) rounds to the same float.
inline constexpr std::int64_t single_scale_low = -66;
inline constexpr std::int64_t single_scale_high = 40;
inline constexpr double single_margin = 0x1p-48;
inline constexpr std::size_t single_scale_count = single_scale_high - single_scale_low + 1;

// An exponent of a token from the digit values of the 4 bytes that end at
// its end, in 16-bit fields, and the kind of its end: 0 for no exponent, 1
// for a positive one, 2 for a negative one. One multiplication sums the four
// fields with their weights into the top field (no field below it passes
// 999, so nothing carries into it). For a negative exponent the weights are
// negated, and the lower fields, now borrowed from the top one, are given
// back by adding one less than the top field's unit; no exponent has no
// weights. The weights of the kinds, then what each adds.
inline constexpr std::uint64_t exponent_weights =
    (std::uint64_t{1000} << 48) | (std::uint64_t{100} << 32) | (std::uint64_t{10} << 16) | 1;

// The tables each token of the usual window reads, side by side, so that one
// address serves them all.
struct usual_window_tables {
    std::array<double, 2 * single_scale_count> single_signed_scales;
    std::array<std::uint64_t, 8> exponent_kind_factors;
    std::array<double, 2 * exact_scale_count> exact_signed_factors;
    std::array<double, exact_scale_count> exact_divisors;
};

inline constexpr usual_window_tables window_tables = [] {
    usual_window_tables tables{};
    for (std::int64_t q = single_scale_low; q <= single_scale_high; ++q) {
        double power = 1;
        for (std::int64_t k = q; k > 0; k -= static_cast<std::int64_t>(largest_exact_power))
            power *= exact_powers_of_ten[static_cast<std::size_t>(std::min<std::int64_t>(k, largest_exact_power))];
        for (std::int64_t k = -q; k > 0; k -= static_cast<std::int64_t>(largest_exact_power))
            power /= exact_powers_of_ten[static_cast<std::size_t>(std::min<std::int64_t>(k, largest_exact_power))];
        const auto i = static_cast<std::size_t>(2 * (q - single_scale_low));
        tables.single_signed_scales[i] = power;
        tables.single_signed_scales[i + 1] = -power;
    }
    tables.exponent_kind_factors = {0, exponent_weights, 0 - exponent_weights, 0, 0, 0, (std::uint64_t{1} << 48) - 1, 0};
    for (std::size_t i = 0; i < exact_scale_count; ++i) {
        const double factor = i > largest_exact_power ? exact_powers_of_ten[i - largest_exact_power] : 1.0;
        tables.exact_signed_factors[2 * i] = factor;
        tables.exact_signed_factors[2 * i + 1] = -factor;
        tables.exact_divisors[i] = i < largest_exact_power ? exact_powers_of_ten[largest_exact_power - i] : 1.0;
    }
    return tables;
}();

inline double single_signed_scale(std::size_t i) { return window_tables.single_signed_scales[i]; }
inline double exact_signed_factor(std::size_t i) { return window_tables.exact_signed_factors[i]; }
inline double exact_divisor(std::size_t i) { return window_tables.exact_divisors[i]; }

}  // namespace tally::scientific
