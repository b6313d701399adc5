// tallyout's exact decimal arithmetic on its own: the 128-bit product, the
// scaling and rounding of a binary value by a power of ten, its significant
// digits, and the short %f parts, at their ties, carries and range ends.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "decimal.h"

namespace {

using namespace tally;

// Walks tables of inputs with exact integer results through the arithmetic, so no case depends on
// a printed string or a tolerance. The double is passed as its bit pattern, through binary_of for
// scaled_integer and significant_digits, and raw with a scale made from the precision for the
// short fixed functions. The first two return whether the value is in reach and fill their results
// by reference; for the short form, short_fixed_reaches answers that first, and short_fixed_parts
// is called only after it said yes.
binary_value binary(double value) { return binary_of(std::bit_cast<std::uint64_t>(value)); }

// The largest product, 2^128 - 2^65 + 1, has the high half 2^64 - 2 and the low half 1, so a carry
// lost between partial products shows there.
TEST(multiply, gives_all_128_bits) {
    const struct {
        std::uint64_t a, b, high, low;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 1, 0, 1},
        {~std::uint64_t{0}, 1, 0, ~std::uint64_t{0}},
        {std::uint64_t{1} << 32, std::uint64_t{1} << 32, 1, 0},
        {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0} - 1, 1},  // (2^64 - 1)^2
        {0xffffffff, 0xffffffff, 0, 0xfffffffe00000001},
        {std::uint64_t{1} << 52, 7450580596923828125, 0x6765c793fa100, 0x79d0000000000000},  // 2^52 * 5^27
    };
    for (const auto& c : cases) {
        const wide_integer product = multiply(c.a, c.b);
        EXPECT_EQ(product.high, c.high) << c.a << " * " << c.b;
        EXPECT_EQ(product.low, c.low) << c.a << " * " << c.b;
    }
}

TEST(scaled_integer, rounds_value_times_power_of_ten_half_to_even) {
    const struct {
        const char* name;
        double value;
        int k;
        std::optional<std::uint64_t> result;  // empty: does not fit in 64 bits
    } cases[] = {
        {"zero", 0.0, 5, 0},
        {"tie_down_to_even", 0.5, 0, 0},
        {"tie_up_to_even", 1.5, 0, 2},
        {"tie_down_again", 2.5, 0, 2},
        {"tie_after_scaling_down", 0.125, 2, 12},
        {"tie_after_scaling_up", 0.375, 2, 38},
        {"exact_after_scaling", 0.125, 3, 125},
        {"tenth_rounds_down", 0.1, 1, 1},
        {"tenth_binary_excess_shows", 0.1, 17, 10000000000000001},
        {"tenth_at_nineteen_digits", 0.1, 19, 1000000000000000056},
        {"tie_in_a_wide_product", 0x1p-28, 27, 3725290298461914062},
        {"tie_up_in_a_wide_product", 0x3p-28, 27, 11175870895385742188u},
        {"drop_of_64_bits", 0x1p-12, 0, 0},
        {"drop_past_64_rounds_up", 0x1p-60, 18, 1},
        {"drop_past_64_rounds_down", 0x1p-60, 17, 0},
        {"below_every_half", 5e-324, 27, 0},
        {"largest_power_of_two", 0x1p63, 0, std::uint64_t{1} << 63},
        {"largest_double_below_2_to_64", 18446744073709549568.0, 0, 18446744073709549568u},
        {"shifted_left_fits", 0x1p60, 1, 11529215046068469760u},
        {"shifted_left_too_far", 0x1p60, 2, std::nullopt},
        {"two_to_64", 0x1p64, 0, std::nullopt},
        {"largest_scale_too_large", 1.0, 27, std::nullopt},
    };
    for (const auto& c : cases) {
        std::uint64_t result = 0;
        const bool fits = scaled_integer(binary(c.value), c.k, result);
        EXPECT_EQ(fits, c.result.has_value()) << c.name;
        // Reading an empty optional is undefined, and a wrong answer about fitting has already
        // been reported above.
        if (fits && c.result) {
            EXPECT_EQ(result, *c.result) << c.name;
        }
    }
}

// The value is about result * 10^(exponent - digits + 1). 9.96 to two digits is 99.6, which rounds
// to 100 and must come back as 10 with exponent 1. 9.5 to one digit carries to exponent 1 too, but
// there the scale would be 10^-1, and the function is expected to refuse.
TEST(significant_digits, rounds_to_the_count_with_its_exponent) {
    const struct {
        const char* name;
        double value;
        int digits;
        // Where this is false, the row's result and exponent are not compared.
        bool in_reach;
        std::uint64_t result;
        int exponent;
    } cases[] = {
        {"one", 1.0, 1, true, 1, 0},
        {"below_a_tie", 0.95, 1, true, 9, -1},  // 0.9499999999999999556
        {"carry_into_the_next_power", 9.96, 2, true, 10, 1},
        {"carry_from_below_one", 0.9996, 3, true, 100, 0},
        {"tie_to_even", 0x1p-10, 6, true, 976562, -4},  // 976562.5
        {"exponent_guessed_one_low", 10.5, 2, true, 10, 1},
        {"just_below_a_tie", 9.995, 3, true, 999, 0},  // 9.99499999999999921840
        {"nineteen_digits", 123456789012345678.0, 19, true, 1234567890123456800, 17},
        {"nineteen_digits_of_a_tenth", 0.1, 19, true, 1000000000000000056, -1},
        {"small", 1e-5, 1, true, 1, -5},
        {"too_large_for_the_scaling", 1e300, 1, false, 0, 0},
        {"too_small_for_the_scaling", 5e-324, 1, false, 0, 0},
        {"twenty_digits_needed", 0x1p64, 19, false, 0, 0},
        {"carry_past_the_scale", 9.5, 1, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t result = 0;
        int exponent = 0;
        const bool in_reach = significant_digits(binary(c.value), c.digits, result, exponent);
        EXPECT_EQ(in_reach, c.in_reach) << c.name;
        if (in_reach && c.in_reach) {
            EXPECT_EQ(result, c.result) << c.name;
            EXPECT_EQ(exponent, c.exponent) << c.name;
        }
    }
}

// The fraction is an integer of precision digits. 0x1.fffffep-1 is about 0.99999994: seven digits
// give 9999999, while six round up to 1000000, which must become whole 1 and fraction 0.
TEST(short_fixed_parts, round_whole_and_fraction_half_to_even) {
    const struct {
        const char* name;
        double value;
        int precision;
        std::uint32_t whole, fraction;
    } cases[] = {
        {"tie_down", 0.125, 2, 0, 12},
        {"tie_up", 0.375, 2, 0, 38},
        {"quarter_down", 0.25, 1, 0, 2},
        {"three_quarters_up", 0.75, 1, 0, 8},
        {"exact", 2.5, 1, 2, 5},
        {"all_eight_digits", 0.5, 8, 0, 50000000},
        {"float_below_one", 0x1.fffffep-1, 7, 0, 9999999},
        {"carry_into_the_whole_part", 0x1.fffffep-1, 6, 1, 0},
        {"largest_reached", 67108863.5, 1, 67108863, 5},
        {"carry_at_the_top", 67108863.96875, 1, 67108864, 0},
        {"subnormal_rounds_to_zero", 0x8p-1074, 1, 0, 0},
        {"negative_by_magnitude", -1.75, 1, 1, 8},
    };
    for (const auto& c : cases) {
        const short_fixed_scale scale = short_fixed_scale_of(c.precision);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(c.value);
        // Ends the test at the first row out of reach, as the parts mean nothing there.
        ASSERT_TRUE(short_fixed_reaches(bits, scale)) << c.name;
        const fixed_parts parts = short_fixed_parts(bits, scale);
        EXPECT_EQ(parts.whole, c.whole) << c.name;
        EXPECT_EQ(parts.fraction, c.fraction) << c.name;
    }
}

// Size alone does not decide: with precision 1, 0x1p-1074 is refused for its lowest bit, while
// 0x8p-1074, with three zero bits below its one, is accepted in the test above.
TEST(short_fixed_parts, reach_ends_below_2_to_26_and_at_missing_zero_bits) {
    const struct {
        const char* name;
        double value;
        int precision;
        bool reached;
    } cases[] = {
        {"below_2_to_26", 67108863.5, 1, true},
        {"at_2_to_26", 0x1p26, 1, false},
        {"infinity", INFINITY, 1, false},
        {"every_float_below_2_to_26", 0x1.fffffep25, 8, true},
        {"a_double_tenth", 0.1, 1, false},
        {"smallest_subnormal", 5e-324, 1, false},
        {"zero", 0.0, 8, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(short_fixed_reaches(std::bit_cast<std::uint64_t>(c.value), short_fixed_scale_of(c.precision)),
                  c.reached)
            << c.name;
}

}  // namespace
