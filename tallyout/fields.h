// tallyout's own text of one floating-point conversion: the same bytes as
// printf, without printf's cost per value. The short paths of %f, %e and %g
// take the usual values in one product each (decimal.h) and lay them out
// with fixed stores (layout.h); every other value, and %a, goes the general
// way of fields.cpp.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "decimal.h"
#include "digits.h"
#include "field_plan.h"
#include "layout.h"

namespace tally {

// Writes the field of a value at text (longest_field bytes there at least,
// longest_core_field for a core field) and gives its length: the bytes
// printf writes for the conversion.
std::size_t print_any_field(const field_plan& plan, double value, char* text);

// The significand and exponent of a value that the short %e and %g path
// prints, for a plan of `count` significant digits that refuses_carry or
// not: false for the values out of the one-product scaling's reach, and for
// the carries refused.
inline bool short_significant_parts(int count, bool carry_refused, std::uint64_t bits, significant_parts& parts) {
    return short_significant_digits(bits, count, parts) && !(parts.carried && carry_refused);
}

// %e and %g of up to 19 significant digits (plan.short_significant) for a
// value short_significant_parts takes; gives 0, having written nothing that
// counts, for any other value.
std::size_t print_short_significant(const field_plan& plan, double value, char* text);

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
