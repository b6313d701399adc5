// The plan of one floating-point conversion, made once from the template:
// its style, case, width, precision and sign, and which of the short paths
// prints it.
#pragma once

#include <cstddef>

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
    int significant_count = 1;  // the significant digits of %e and %g (see plan_field)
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

// %#g whose rounding carried into a new first digit (9.9999996 to 10.0000)
// is left by the short %e and %g path to the general printing, which prints
// the C library's one case among them: a carry into an exponent equal to
// the precision, in the e style with no digit after the point (1.e+06 for
// %#g of 999999.95).
inline bool refuses_carry(const field_plan& plan) { return plan.style == 'g' && plan.spec.alternate_form; }

}  // namespace tally
