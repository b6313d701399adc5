// tallyout's own printing of one floating-point conversion: the same bytes
// as printf, without printf's cost per value.
#pragma once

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
    double short_fixed_scale = 1;            // 10^precision
    std::uint32_t short_fixed_limit = 1;     // 10^precision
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

constexpr int bits_of_power_of_five[] = {0, 3, 5, 7, 10, 12, 14, 17, 19};
constexpr double double_powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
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
// whose mantissa has at most 53 - bits(5^precision) significant bits, as
// every float has. In double arithmetic its whole
// part is exact, its fraction is exact, the fraction times 10^precision is
// exact, and adding and taking away 2^52 rounds that to an integer, halfway
// cases to even, as printf rounds: the last digit is the fraction's, so its
// parity is that of the whole number printed. Two groups of eight digits
// then give the text, padded to the width. Gives 0, having written nothing
// that counts, for any other value.
inline std::size_t print_short_fixed(const field_plan& plan, double value, char* text) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t below_2_to_26 = 1023 + 26;  // biased exponent: the whole part below 10^8
    if (((bits >> 52) & 0x7ff) >= below_2_to_26 || (bits & plan.short_fixed_low_bits) != 0) return 0;
    // The sign and the magnitude without a branch: values of either sign
    // come in no order that the processor could guess.
    char* p = text;
    const std::uint64_t sign_bit = std::uint64_t{1} << 63;
    const char sign_mask = static_cast<char>(0 - (bits >> 63));
    const char sign = static_cast<char>(plan.positive_sign ^ ((plan.positive_sign ^ '-') & sign_mask));
    *p = sign;
    const std::size_t sign_length = sign != 0;
    p += sign_length;
    const double magnitude = std::bit_cast<double>(bits & ~sign_bit);
    std::uint32_t whole = static_cast<std::uint32_t>(magnitude);
    const double scaled = (magnitude - static_cast<double>(whole)) * plan.short_fixed_scale;
    constexpr double two_to_52 = 4503599627370496.0;
    std::uint32_t fraction = static_cast<std::uint32_t>((scaled + two_to_52) - two_to_52);
    const std::uint32_t carry = fraction == plan.short_fixed_limit;  // rounded up to 1
    whole += carry;
    fraction -= carry * plan.short_fixed_limit;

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
