// tallyout's own printing of one floating-point conversion: the same bytes
// as printf, without printf's cost per value.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tally {

// A conversion taken apart once, for the fast printing.
struct field_plan {
    char style = 'f';  // 'f', 'e', 'g' or 'a', whatever the case of the letter
    bool upper_case = false;
    bool left_justify = false;
    bool plus_sign = false;
    bool space_sign = false;
    bool zero_pad = false;
    bool alternate_form = false;  // #: the point always, and %g's trailing zeros
    int width = 0;
    int precision = 6;
    bool precision_given = false;
    char positive_sign = 0;  // printed before a value without its sign bit, or none
    // %f with 1 to 8 digits after the point, printed by print_short_fixed.
    bool short_fixed = false;
    std::uint64_t short_fixed_low_bits = 0;  // mantissa bits that must be 0
    unsigned short_fixed_zero_bits = 0;      // how many: the bits of 5^precision
    std::uint64_t short_fixed_five_power = 1;  // 5^precision
    std::uint32_t short_fixed_limit = 1;       // 10^precision
};

// The longest field the fast printing writes: a sign, 309 integer digits, a
// point and up to 512 more, or a padding of up to 512.
constexpr std::size_t longest_field = 1024;

// Whether the conversion can be printed here: one of f, F, e, E, g, G, a, A
// with a width and precision of at most 512. Fills the plan when it can.
bool plan_field(char letter, bool left_justify, bool plus_sign, bool space_sign,
                bool alternate_form, bool zero_pad, int width, int precision, field_plan& plan);

// Writes the field of a value at text (longest_field bytes there at least)
// and gives its length: the bytes printf writes for the conversion.
std::size_t print_any_field(const field_plan& plan, double value, char* text);

// Pads a finite field of `length` bytes at text, `sign` of them a sign, to
// the plan's width; gives the new length.
std::size_t pad_field(const field_plan& plan, char* text, std::size_t length, std::size_t sign);

namespace fields_detail {

constexpr unsigned bits_of_power_of_five[] = {0, 3, 5, 7, 10, 12, 14, 17, 19};
constexpr std::uint32_t integer_powers_of_ten[] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};

// The eight decimal digits of n < 10^8 as byte values 0 to 9, the first in
// the lowest byte: n split into two halves of four digits, each into two of
// two, each into two digits, all halves at once in one word. Each division
// is a multiplication and a shift, exact for the range of its lanes.
inline std::uint64_t eight_digit_values(std::uint32_t n) {
    const std::uint64_t fours = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007f0000007f;  // / 100
    const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000f000f000f000f;  // / 10
    return tens | ((twos - tens * 10) << 8);
}

}  // namespace fields_detail

// %f with a precision from 1 to 8 (plan.short_fixed) for a value below 2^26
// whose mantissa ends in at least bits(5^precision) zero bits, as every
// float's does. Then the magnitude is m * 2^-shift with m below
// 2^(53 - bits(5^precision)), and magnitude * 10^precision is
// m * 5^precision * 2^-(shift - precision), a product below 2^53 shifted
// right: all in integers, rounded halfway cases to even as printf rounds
// the exact binary value. The whole part is m shifted right on its own, and
// the fraction digits what the rounded number holds beyond it. Two groups
// of eight digits then give the text, padded to the width. Gives 0, having
// written nothing that counts, for any other value.
inline std::size_t print_short_fixed(const field_plan& plan, double value, char* text) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7ff;
    const unsigned below_2_to_26 = 1023 + 26;  // the whole part below 10^8
    if (biased >= below_2_to_26 || (bits & plan.short_fixed_low_bits) != 0) return 0;
    // The sign without a branch: values of either sign come in no order
    // that the processor could guess.
    char* p = text;
    const char sign_mask = static_cast<char>(0 - (bits >> 63));
    const char sign = static_cast<char>(plan.positive_sign ^ ((plan.positive_sign ^ '-') & sign_mask));
    *p = sign;
    const std::size_t sign_length = sign != 0;
    p += sign_length;

    // A subnormal has no hidden bit and the exponent of biased 1. Shifts
    // past 63 leave nothing of a number below 2^53, as a shift by 63 does.
    const std::uint64_t fraction_bits = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t m = ((bits & fraction_bits) | (std::uint64_t{biased != 0} << 52)) >>
                            plan.short_fixed_zero_bits;
    const unsigned shift = 1075 - biased - (biased == 0) - plan.short_fixed_zero_bits;  // 8 or more
    const unsigned scaled_shift = std::min(shift - static_cast<unsigned>(plan.precision), 63u);
    const std::uint64_t product = m * plan.short_fixed_five_power;
    const std::uint64_t truncated = product >> scaled_shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << scaled_shift) - 1);
    // Up when the rest is over half, or half and the truncated number odd.
    const std::uint64_t rounded =
        truncated + ((2 * rest + (truncated & 1)) > (std::uint64_t{1} << scaled_shift));
    std::uint32_t whole = static_cast<std::uint32_t>(m >> std::min(shift, 63u));
    std::uint32_t fraction =
        static_cast<std::uint32_t>(rounded - std::uint64_t{whole} * plan.short_fixed_limit);
    if (fraction == plan.short_fixed_limit) [[unlikely]] {  // rounded up to the next whole
        whole += 1;
        fraction = 0;
    }

    const std::uint64_t zeros = 0x3030303030303030;
    const std::uint64_t whole_values = fields_detail::eight_digit_values(whole);
    // Leading zeros: the first nonzero digit value is the lowest nonzero
    // byte; the last digit stays, for a whole part of 0.
    const int leading = std::countr_zero(whole_values | (std::uint64_t{1} << 56)) / 8;
    const std::uint64_t whole_text = (whole_values + zeros) >> (8 * leading);
    std::memcpy(p, &whole_text, 8);
    p += 8 - leading;
    *p++ = '.';
    const std::uint64_t fraction_text =
        (fields_detail::eight_digit_values(fraction) + zeros) >> (8 * (8 - plan.precision));
    std::memcpy(p, &fraction_text, 8);
    p += plan.precision;
    const std::size_t length = static_cast<std::size_t>(p - text);
    if (length >= static_cast<std::size_t>(plan.width)) [[likely]]
        return length;
    return pad_field(plan, text, length, sign_length);
}

// Writes the field of a value at text (longest_field bytes there at least)
// and gives its length: the bytes printf writes for the conversion.
inline std::size_t print_field(const field_plan& plan, double value, char* text) {
    if (plan.short_fixed) {
        const std::size_t length = print_short_fixed(plan, value, text);
        if (length != 0) [[likely]]
            return length;
    }
    return print_any_field(plan, value, text);
}

}  // namespace tally
