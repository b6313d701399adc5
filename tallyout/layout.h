// The layout of the short fields: from the digit values of digits.h to the
// text printf prints, with fixed-size stores and masks in place of loops
// and branches on the value (signs, points, %g's trailing zeros and style,
// exponents, padding to a width of up to short_padding_limit).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digits.h"
#include "field_plan.h"

namespace tally {

// The sign of a field: '-' whenever the sign bit is set (-0 and -nan too),
// else the plan's sign for a value without it, or none (0). Without a
// branch: values of either sign come in no order that the processor could
// guess.
inline char sign_character(const field_plan& plan, std::uint64_t bits) {
    const char sign_mask = static_cast<char>(0 - (bits >> 63));
    return static_cast<char>(plan.positive_sign ^ ((plan.positive_sign ^ '-') & sign_mask));
}

// Pads a finite field of `length` bytes at text, `sign` of them a sign, to
// the plan's width; gives the new length.
std::size_t pad_field(const field_plan& plan, char* text, std::size_t length, std::size_t sign);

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

inline void store_word(char* p, std::uint64_t word) {
    std::memcpy(p, &word, 8);  // the host is little-endian: the first byte lowest
}

// Appends e+XX at p, the exponent in at least two digits (at most three:
// a double's decimal exponent is from -324 to 308); gives the new end.
inline char* put_exponent(char* p, int exponent, bool upper_case) {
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

// The widest padding the short layouts store themselves; wider fields are
// padded by pad_field.
constexpr std::size_t short_padding_limit = 32;

// The text of a short %f field (plan.short_fixed) from the sign bit of its
// value and the digit values of its rounded whole part and fraction (as
// eight_digit_values gives them), padded to a width of up to
// short_padding_limit by fixed stores; gives its length. Bytes past the
// field may be overwritten (64 from text at most, or the width).
inline std::size_t lay_out_short_fixed(const field_plan& plan, std::uint64_t bits, std::uint64_t whole_values,
                                       std::uint64_t fraction_values, char* text) {
    const char sign = sign_character(plan, bits);
    const std::size_t sign_length = sign != 0;

    // Leading zeros: the first nonzero digit value is the lowest nonzero
    // byte; the last digit stays, for a whole part of 0.
    const int leading = std::countr_zero(whole_values | (std::uint64_t{1} << 56)) / 8;
    const std::uint64_t whole_text = (whole_values + zero_characters) >> (8 * leading);
    const std::uint64_t fraction_text = (fraction_values + zero_characters) >> (8 * (8 - plan.precision));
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

// ---- %e and %g of up to 19 digits ----------------------------------------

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
    const std::uint64_t high_text = high + zero_characters;
    const std::uint64_t low_text = low + zero_characters;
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
    return put_exponent(p, exponent, upper_case);
}

// %e and %g of 18 or 19 digits, as lay_out_seventeen lays out 17: the
// first three digits one by one, the 16 after them as two words.
inline char* lay_out_nineteen(char* p, const significant_groups& digits, int count, int exponent, char style,
                              bool upper_case, bool alternate_form) {
    const std::uint64_t high = digits.high;
    const std::uint64_t low = digits.low;
    const std::uint64_t high_text = high + zero_characters;
    const std::uint64_t low_text = low + zero_characters;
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
    return put_exponent(p, exponent, upper_case);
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
[[gnu::always_inline]] inline std::size_t lay_out_short_significant(const field_plan& plan, std::uint64_t bits,
                                                                    const significant_groups& digits, int exponent,
                                                                    char* text, bool either_side = true) {
    char* p = text;
    const char sign = sign_character(plan, bits);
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
    const char sign = sign_character(plan, bits);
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

}  // namespace tally
