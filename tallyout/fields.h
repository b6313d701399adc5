// tallyout's own text of one floating-point conversion: the same bytes as
// printf, without printf's cost per value. The digits come from the exact
// arithmetic of decimal.h; here they are laid out: signs, points, exponents,
// padding, upper case, infinities and NaNs, and the hexadecimal %a.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decimal.h"

namespace tally {

// A conversion as the template writes it: its flags, width and precision
// (-1 when absent) and letter. The template check fills it; the printing
// reads it.
struct conversion_spec {
    bool left_justify = false;
    bool plus_sign = false;
    bool space_sign = false;
    bool alternate_form = false;  // #: the point always, and %g's trailing zeros
    bool zero_pad = false;
    int width = -1;
    int precision = -1;
    char letter = 0;
};

// A field whose width and precision are at most this is small: it fits a
// buffer of longest_field bytes and is printed whole. Larger ones are
// printed in pieces.
constexpr int small_field_limit = 512;

// The longest small field: a sign, 309 integer digits, a point and up to 512
// more, or a padding of up to 512.
constexpr std::size_t longest_field = 1024;
static_assert(longest_field >= 1 + 309 + 1 + small_field_limit);

// A double's exact decimal expansion has at most this many digits after
// the point, and at most this many significant digits; its hexadecimal one
// has 13 after the point. Any digit asked for beyond them is 0.
constexpr int exact_fixed_digits = 1074;
constexpr int exact_significant_digits = 767;
constexpr int exact_hexadecimal_digits = 13;

// The longest text of a core field (see plan_core_field): a sign, 309
// integer digits, a point and 1074 more, with room to spare.
constexpr std::size_t longest_core_field = 1400;
static_assert(longest_core_field >= 1 + 309 + 1 + exact_fixed_digits);

// A small conversion of one of f, F, e, E, g, G, a, A, planned once for the
// printing here.
struct field_plan {
    conversion_spec spec;
    char style = 'f';  // 'f', 'e', 'g' or 'a', whatever the case of the letter
    bool upper_case = false;
    int width = 0;      // 0 when absent
    int precision = 6;  // the default when absent
    bool precision_given = false;
    char positive_sign = 0;  // printed before a value without its sign bit, or none
    // %f with 1 to 8 digits after the point, printed by print_short_fixed.
    bool short_fixed = false;
    short_fixed_scale scale;  // its scaling, when short_fixed
    // %e and %g of up to 19 significant digits, printed by print_short_significant.
    bool short_significant = false;
    int significant_count = 1;  // %e's precision + 1, %g's precision (at least 1)
};

// Whether the conversion can be printed here: one of f, F, e, E, g, G, a, A
// with a width and precision of at most small_field_limit. Fills the plan
// when it can.
bool plan_field(const conversion_spec& spec, field_plan& plan);

// The core of a wide field: a conversion with no width and a precision of
// at most exact_fixed_digits, whose text is at most longest_core_field
// bytes. The wide printing asks for no more digits than are exact and adds
// the zeros and padding beyond them itself.
bool plan_core_field(const conversion_spec& spec, field_plan& plan);

// Writes the field of a value at text (longest_field bytes there at least,
// longest_core_field for a core field) and gives its length: the bytes
// printf writes for the conversion.
std::size_t print_any_field(const field_plan& plan, double value, char* text);

// %e and %g of up to 19 significant digits (plan.short_significant) for a
// value the one-product scaling of decimal.h reaches; gives 0, having
// written nothing that counts, for any other value.
std::size_t print_short_significant(const field_plan& plan, double value, char* text);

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


// Pads a finite field of `length` bytes at text, `sign` of them a sign, to
// the plan's width; gives the new length.
std::size_t pad_field(const field_plan& plan, char* text, std::size_t length, std::size_t sign);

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

// The digit values of two numbers below 10^8, as eight_digit_values gives
// each: with SSE2 both at once in 16-bit lanes of one vector, the divisions
// by 100 and by 10 multiplications by 5243 / 2^19 and 6554 / 2^16 (exact
// below 10^4 and 10^2), so the work of one.
struct digit_value_pair {
    std::uint64_t first;
    std::uint64_t second;
};

inline digit_value_pair two_eight_digit_values(std::uint32_t a, std::uint32_t b) {
#if defined(__SSE2__)
    const std::uint32_t a_high = a / 10000;
    const std::uint32_t b_high = b / 10000;
    // 32-bit lanes: the halves of four digits, the first half lowest.
    const __m128i fours = _mm_set_epi32(static_cast<int>(b - b_high * 10000), static_cast<int>(b_high),
                                        static_cast<int>(a - a_high * 10000), static_cast<int>(a_high));
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
    const __m128i twos = _mm_or_si128(
        hundreds, _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
    const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
    const __m128i digits = _mm_or_si128(
        tens, _mm_slli_epi16(_mm_sub_epi16(twos, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
    std::uint64_t words[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), digits);
    return {words[0], words[1]};
#else
    return {eight_digit_values(a), eight_digit_values(b)};
#endif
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

// The widest padding print_short_fixed stores itself; wider fields are
// padded by pad_field.
constexpr std::size_t short_padding_limit = 32;

// The text of a short %f field (plan.short_fixed) from the sign bit of its
// value and the digit values of its rounded whole part and fraction (as
// eight_digit_values gives them), padded to a width of up to
// short_padding_limit by fixed stores; gives its length. Bytes past the
// field may be overwritten (64 from text at most, or the width).
inline std::size_t lay_out_short_fixed(const field_plan& plan, std::uint64_t bits, std::uint64_t whole_values,
                                       std::uint64_t fraction_values, char* text) {
    // The sign without a branch: values of either sign come in no order
    // that the processor could guess.
    const char sign_mask = static_cast<char>(0 - (bits >> 63));
    const char sign = static_cast<char>(plan.positive_sign ^ ((plan.positive_sign ^ '-') & sign_mask));
    const std::size_t sign_length = sign != 0;

    const std::uint64_t zeros = 0x3030303030303030;
    // Leading zeros: the first nonzero digit value is the lowest nonzero
    // byte; the last digit stays, for a whole part of 0.
    const int leading = std::countr_zero(whole_values | (std::uint64_t{1} << 56)) / 8;
    const std::uint64_t whole_text = (whole_values + zeros) >> (8 * leading);
    const std::uint64_t fraction_text = (fraction_values + zeros) >> (8 * (8 - plan.precision));
    const std::size_t length = sign_length + static_cast<std::size_t>(8 - leading + 1 + plan.precision);

    // A field padded to a width of up to short_padding_limit: the padding
    // stored first as two vectors' worth of spaces or zeros (or after the
    // field, when it is left-justified), and the field where it then goes.
    const std::size_t width = static_cast<std::size_t>(plan.width);
    std::size_t digits_at = sign_length;
    const bool padded = length < width;
    if (!padded) [[likely]] {
        *text = sign;  // with no sign, overwritten by the digits
    } else {
        if (width > short_padding_limit) {
            char* p = text;
            *p = sign;
            p += sign_length;
            std::memcpy(p, &whole_text, 8);
            p += 8 - leading;
            *p++ = '.';
            std::memcpy(p, &fraction_text, 8);
            return pad_field(plan, text, length, sign_length);
        }
        const std::size_t padding = width - length;
        if (plan.spec.left_justify) {
            *text = sign;
        } else if (plan.spec.zero_pad) {
            *text = sign;  // zeros between the sign and the digits
            std::memset(text + sign_length, '0', short_padding_limit);
            digits_at += padding;
        } else {
            std::memset(text, ' ', short_padding_limit);  // spaces before the sign
            text[padding] = sign;
            digits_at += padding;
        }
    }
    char* p = text + digits_at;
    std::memcpy(p, &whole_text, 8);
    p += 8 - leading;
    *p++ = '.';
    std::memcpy(p, &fraction_text, 8);
    if (padded && plan.spec.left_justify) [[unlikely]]
        std::memset(text + length, ' ', short_padding_limit);
    return padded ? width : length;
}

// %f with a precision from 1 to 8 (plan.short_fixed) for a value the short
// scaling of decimal.h reaches, as every float below 2^26 is: the rounded
// whole part and fraction as two groups of eight digits, padded to the
// width. Gives 0, having written nothing that counts, for any other value.
inline std::size_t print_short_fixed(const field_plan& plan, double value, char* text) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if (!short_fixed_reaches(bits, plan.scale)) return 0;
    const fixed_parts parts = short_fixed_parts(bits, plan.scale);
    const digit_value_pair values = two_eight_digit_values(parts.whole, parts.fraction);
    return lay_out_short_fixed(plan, bits, values.first, values.second, text);
}

// ---- The layout of %e and %g of up to 19 digits --------------------------

inline constexpr char digit_pairs[] =

    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Stores the 16 characters held in two words (the first character in the
// lowest byte of first) from character `from` on (0 to 15), and as many
// bytes after them as that leaves. Shifted in registers and picked by masks:
// the text is not stored and read back, which would stall the processor.
inline void store_from(char* p, std::uint64_t first, std::uint64_t second, unsigned from) {
    const unsigned bits = 8 * (from & 7);
    const std::uint64_t moved_first = (first >> bits) | ((second << 1) << (63 - bits));
    const std::uint64_t moved_second = second >> bits;
    const std::uint64_t past_first = 0 - static_cast<std::uint64_t>(from >> 3);  // all ones from 8 on
    const std::uint64_t a = (moved_first & ~past_first) | (moved_second & past_first);
    const std::uint64_t b = moved_second & ~past_first;
    std::memcpy(p, &a, 8);  // the host is little-endian: the first byte lowest
    std::memcpy(p + 8, &b, 8);
}

// Appends e+XX (at least two exponent digits, at most three) at p; gives
// the new end.
inline char* put_short_exponent(char* p, int exponent, bool upper_case) {
    p[0] = upper_case ? 'E' : 'e';
    p[1] = exponent < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    p += 2;
    if (magnitude >= 100) [[unlikely]] {
        *p++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    std::memcpy(p, digit_pairs + 2 * magnitude, 2);
    return p + 2;
}

inline void store_word(char* p, std::uint64_t word) {
    std::memcpy(p, &word, 8);  // the host is little-endian: the first byte lowest
}

// %e and %g as lay_out_significant lays them out, for up to 17 digits and with
// no loop over the digits, from the first digit and the digit values of the
// 16 after it (significant_groups): stored as two words, with %g's trailing
// zeros counted in those words. Whatever is stored past the field is
// overwritten or left unused. With either_side, %g's fixed form has no
// branch on the sign of the exponent: for a loop over many values, where
// those below 1 and those from 1 on come in no order to predict (a value
// on its own, or all on one side, are faster with the branch).
inline char* lay_out_seventeen(char* p, const significant_groups& digits, int count, int exponent, char style,
                        bool upper_case, bool alternate_form, bool either_side = false) {
    const std::uint64_t high = digits.high;
    const std::uint64_t low = digits.low;
    const std::uint64_t zeros = 0x3030303030303030;
    const std::uint64_t high_text = high + zeros;
    const std::uint64_t low_text = low + zeros;
    const char first_digit = static_cast<char>('0' + digits.first);
    int kept = count;
    if (style == 'g') {
        if (!alternate_form) {
            // Trailing zeros: the last digit is in the highest byte.
            const int trailing = low != 0    ? std::countl_zero(low) / 8
                                 : high != 0 ? 8 + std::countl_zero(high) / 8
                                             : 16;
            kept = 17 - trailing;
        }
        if (exponent >= -4 && exponent < count) {
            if (either_side) {
                // With no branch on the sign of the exponent, which values of
                // either magnitude come in no order to predict: "0.000" stored,
                // then the digits after 1 - exponent of it (below 1) or over it;
                // then from 1 on the point after exponent + 1 digits and the
                // digits after them stored again, which below 1 go past the
                // field (to p + 24, the field ending by p + 22) and are
                // overwritten or left unused. The choices are masks (all ones
                // below 1), which the compiler keeps free of branches.
                const int below_one = exponent >> 31;
                store_word(p, 0x3030303030302e30);  // "0.000000"
                char* const digits_at = p + ((1 - exponent) & below_one);
                digits_at[0] = first_digit;
                store_word(digits_at + 1, high_text);
                store_word(digits_at + 9, low_text);
                char* const point_at = p + ((24 & below_one) | ((1 + exponent) & ~below_one));
                *point_at = '.';
                // From 16 on nothing is after the point, and what this stores
                // is past the field.
                store_from(point_at + 1, high_text, low_text, static_cast<unsigned>(exponent & ~below_one));
                const int point = -static_cast<int>((kept > exponent + 1) | alternate_form);
                const int from_one = ((kept + 1) & point) | ((exponent + 1) & ~point);
                return p + (((1 - exponent + kept) & below_one) | (from_one & ~below_one));
            }
            if (exponent >= 0) {
                // The first digit and `exponent` more, the point, the rest.
                p[0] = first_digit;
                store_word(p + 1, high_text);
                store_word(p + 9, low_text);
                p += 1 + exponent;
                if (kept > exponent + 1 || alternate_form) {
                    *p = '.';
                    if (exponent < 16) store_from(p + 1, high_text, low_text, static_cast<unsigned>(exponent));
                    p += kept - exponent;
                }
                return p;
            }
            store_word(p, 0x3030303030302e30);  // "0.000000"
            p += 1 - exponent;
            p[0] = first_digit;
            store_word(p + 1, high_text);
            store_word(p + 9, low_text);
            return p + kept;
        }
    }
    p[0] = first_digit;
    if (kept > 1 || alternate_form) {
        p[1] = '.';
        store_word(p + 2, high_text);
        store_word(p + 10, low_text);
        p += 1 + kept;
    } else {
        p += 1;
    }
    return put_short_exponent(p, exponent, upper_case);
}

// %e and %g of 18 or 19 digits, as lay_out_seventeen lays out 17: the
// first three digits one by one, the 16 after them as two words.
inline char* lay_out_nineteen(char* p, const significant_groups& digits, int count, int exponent, char style,
                       bool upper_case, bool alternate_form) {
    const std::uint64_t high = digits.high;
    const std::uint64_t low = digits.low;
    const std::uint64_t zeros = 0x3030303030303030;
    const std::uint64_t high_text = high + zeros;
    const std::uint64_t low_text = low + zeros;
    const auto first = static_cast<std::uint32_t>(digits.first);  // 100 to 999
    const char leading[3] = {static_cast<char>('0' + first / 100), static_cast<char>('0' + first / 10 % 10),
                             static_cast<char>('0' + first % 10)};
    int kept = count;
    if (style == 'g') {
        if (!alternate_form) {
            // Trailing zeros: the last digit is in the highest byte.
            const int trailing = low != 0           ? std::countl_zero(low) / 8
                                 : high != 0        ? 8 + std::countl_zero(high) / 8
                                 : leading[2] != '0' ? 16
                                 : leading[1] != '0' ? 17
                                                     : 18;
            kept = 19 - trailing;
        }
        if (exponent >= -4 && exponent < count) {
            if (exponent >= 0) {
                // The digits, then the point after `exponent` + 1 of them
                // and the rest after it.
                std::memcpy(p, leading, 3);
                store_word(p + 3, high_text);
                store_word(p + 11, low_text);
                p += 1 + exponent;
                if (kept > exponent + 1 || alternate_form) {
                    char* q = p;
                    *q++ = '.';
                    if (exponent == 0) *q++ = leading[1];
                    if (exponent <= 1) {
                        *q++ = leading[2];
                        store_word(q, high_text);
                        store_word(q + 8, low_text);
                    } else if (exponent < 18) {
                        store_from(q, high_text, low_text, static_cast<unsigned>(exponent - 2));
                    }
                    p += kept - exponent;
                }
                return p;
            }
            store_word(p, 0x3030303030302e30);  // "0.000000"
            p += 1 - exponent;
            std::memcpy(p, leading, 3);
            store_word(p + 3, high_text);
            store_word(p + 11, low_text);
            return p + kept;
        }
    }
    p[0] = leading[0];
    if (kept > 1 || alternate_form) {
        p[1] = '.';
        p[2] = leading[1];
        p[3] = leading[2];
        store_word(p + 4, high_text);
        store_word(p + 12, low_text);
        p += 1 + kept;
    } else {
        p += 1;
    }
    return put_short_exponent(p, exponent, upper_case);
}

// Pads a field of `length` bytes at text, `sign` of them a sign, to a width
// of up to short_padding_limit, as pad_field does but with fixed-size
// copies the compiler makes a few vector moves: the field is taken into a
// local, the padding stored, and the field stored again where it goes.
// Bytes past the width may be overwritten (64 from text at most).
inline std::size_t pad_short_field(const field_plan& plan, char* text, std::size_t length, std::size_t sign) {
    const std::size_t width = static_cast<std::size_t>(plan.width);
    if (width > short_padding_limit) return pad_field(plan, text, length, sign);
    const std::size_t padding = width - length;
    if (plan.spec.left_justify) {
        std::memset(text + length, ' ', short_padding_limit);
        return width;
    }
    char field[short_padding_limit];
    std::memcpy(field, text, short_padding_limit);
    if (plan.spec.zero_pad) {
        std::memset(text + sign, '0', short_padding_limit);
        std::memcpy(text + sign + padding, field + sign, short_padding_limit - 1);
    } else {
        std::memset(text, ' ', short_padding_limit);
        std::memcpy(text + padding, field, short_padding_limit);
    }
    return width;
}

// The field of a value with the sign bit in `bits` from its significant
// digits and decimal exponent (plan.short_significant, the groups of
// significant_groups_of for the plan's count); gives its length. either_side
// as for lay_out_seventeen.
[[gnu::always_inline]] inline std::size_t lay_out_short_significant(const field_plan& plan, std::uint64_t bits, const significant_groups& digits,
                                     int exponent, char* text,
                                                                    bool either_side = true) {
    // The sign without a branch, as in lay_out_short_fixed.
    char* p = text;
    const char sign_mask = static_cast<char>(0 - (bits >> 63));
    const char sign = static_cast<char>(plan.positive_sign ^ ((plan.positive_sign ^ '-') & sign_mask));
    *p = sign;
    const std::size_t sign_length = sign != 0;
    p += sign_length;
    p = plan.significant_count <= 17
            ? lay_out_seventeen(p, digits, plan.significant_count, exponent, plan.style, plan.upper_case,
                                plan.spec.alternate_form, either_side)
            : lay_out_nineteen(p, digits, plan.significant_count, exponent, plan.style, plan.upper_case,
                               plan.spec.alternate_form);
    const std::size_t length = static_cast<std::size_t>(p - text);
    if (length >= static_cast<std::size_t>(plan.width)) [[likely]]
        return length;
    return pad_short_field(plan, text, length, sign_length);
}

// lay_out_short_significant for a plan of up to 17 digits in the style and
// with the # flag given here, so that a loop over many such fields is made
// for that layout alone.
template <char style, bool alternate_form>
[[gnu::always_inline]] inline std::size_t lay_out_seventeen_field(const field_plan& plan, std::uint64_t bits,
                                                                  const significant_groups& digits, int exponent,
                                                                  char* text) {
    char* p = text;
    const char sign_mask = static_cast<char>(0 - (bits >> 63));
    const char sign = static_cast<char>(plan.positive_sign ^ ((plan.positive_sign ^ '-') & sign_mask));
    *p = sign;
    const std::size_t sign_length = sign != 0;
    p += sign_length;
    p = lay_out_seventeen(p, digits, plan.significant_count, exponent, style, plan.upper_case, alternate_form,
                          style == 'g');
    const std::size_t length = static_cast<std::size_t>(p - text);
    if (length >= static_cast<std::size_t>(plan.width)) [[likely]]
        return length;
    return pad_short_field(plan, text, length, sign_length);
}

// Writes the field of a value at text (longest_field bytes there at least)
// and gives its length: the bytes printf writes for the conversion.
inline std::size_t print_field(const field_plan& plan, double value, char* text) {
    if (plan.short_fixed) {
        const std::size_t length = print_short_fixed(plan, value, text);
        if (length != 0) [[likely]]
            return length;
    } else if (plan.short_significant) {
        const std::size_t length = print_short_significant(plan, value, text);
        if (length != 0) [[likely]]
            return length;
    }
    return print_any_field(plan, value, text);
}

}  // namespace tally
