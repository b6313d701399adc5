// tallyout's exact decimal arithmetic: a double's exact binary value scaled
// by a power of ten and rounded to an integer, halfway cases to even, as
// printf rounds it. value * 10^k = m * 2^e * 10^k = m * 5^k * 2^(k+e) is a
// 128-bit product and a shift, whose remainder decides the rounding
// (rounds_up). The digits are made in digits.h and laid out as text in
// layout.h and fields.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "powers_of_ten.h"
#include "wide_integer.h"

namespace tally {

#if defined(__SIZEOF_INT128__)
__extension__ using product_type = unsigned __int128;
#endif

// 5^k for k up to 27, the largest below 2^63.
inline constexpr int largest_scale = 27;
static_assert(integer_powers_of_five.size() == largest_scale + 1);

// A finite double as mantissa * 2^exponent.
struct binary_value {
    std::uint64_t mantissa;
    int exponent;
};

// Rounding to nearest, halfway cases to even, as printf rounds: a number cut
// to `truncated`, with `rest` dropped below a unit of `unit` (a power of
// two, or another even number), goes up by 1 when the rest is over half the
// unit, or half and the truncated number odd. Twice the rest plus that last
// bit, against the unit, tells both in one comparison and with no branch on
// the value. Gives 1 to round up, else 0; 2 * rest + 1 must fit in Number.
template <typename Number>
constexpr Number rounds_up(Number rest, Number truncated, Number unit) {
    return static_cast<Number>(2 * rest + (truncated & 1) > unit);
}

inline binary_value binary_of(std::uint64_t bits) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};  // zero and subnormals
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// round(m * 2^e * 10^k) for 0 <= k <= 27; false when the result does not
// fit in 64 bits.
bool scaled_integer(binary_value v, int k, std::uint64_t& result);

// The first `digits` significant digits (1 to 19) of a nonzero value,
// rounded, and the decimal exponent of the rounded value; false when the
// scaling is out of reach.
inline bool significant_digits(binary_value v, int digits, std::uint64_t& result, int& exponent) {
    // v lies in [2^b, 2^(b+1)); floor(b log10 2), exact over the doubles'
    // range, is its decimal exponent or one less.
    const int b = v.exponent + static_cast<int>(std::bit_width(v.mantissa)) - 1;
    exponent = (b * 78913) >> 18;
    int k = digits - 1 - exponent;
    if (k < 0 || k > largest_scale || !scaled_integer(v, k, result)) return false;
    const std::uint64_t limit = integer_powers_of_ten[static_cast<std::size_t>(digits)];
    if (result >= limit) {  // the exponent is one more
        exponent += 1;
        k -= 1;
        if (k < 0 || !scaled_integer(v, k, result)) return false;
    }
    if (result >= limit) {  // 9.99...95 rounded up to 10.00...0
        result /= 10;
        exponent += 1;
    }
    return true;
}

// ---- %e and %g of up to 19 significant digits, in one product -------------

// The significant digits of a magnitude and the decimal exponent of the
// rounded value; carried when the rounding carried into a new first digit
// (9.99...95 to 10.00...0).
struct significant_parts {
    std::uint64_t significand;
    int exponent;
    bool carried;
};

// Whether the build has the 128-bit integers of short_significant_digits
// (a 32-bit build has not: its values all go the general way).
#if defined(__SIZEOF_INT128__)
inline constexpr bool has_short_significant_digits = true;
#else
inline constexpr bool has_short_significant_digits = false;
#endif

#if defined(__SIZEOF_INT128__)
// v * 10^k = m * 5^k / 2^drop rounded to an integer, for 0 <= k <= 27 and
// 1 <= drop <= 63: the rest is in the low word. Gives the truncated number
// beside it, as its low word and its high word (0 whenever it fits in 64
// bits).
struct rounded_product {
    std::uint64_t rounded;
    std::uint64_t truncated;
    std::uint64_t high;
};

inline rounded_product round_product(std::uint64_t m, int k, int drop) {
    const product_type product = static_cast<product_type>(m) * integer_powers_of_five[static_cast<std::size_t>(k)];
    const auto low = static_cast<std::uint64_t>(product);
    const auto high = static_cast<std::uint64_t>(product >> 64);
    const std::uint64_t truncated = (low >> drop) | (high << (64 - drop));
    const std::uint64_t unit = std::uint64_t{1} << drop;
    const std::uint64_t rest = low & (unit - 1);
    return {truncated + rounds_up(rest, truncated, unit), truncated, high >> drop};
}

// short_significant_digits for 19 digits, whose number with a digit too
// many (below 10^20) would not fit in 64 bits: both scalings are made, by
// 10^k for the estimated exponent and by 10^(k - 1) for the next one, and
// the one with 19 digits is chosen, with no branch on the value.
inline bool nineteen_significant_digits(std::uint64_t bits, significant_parts& parts) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return false;  // zeros, subnormals, infinities, NaNs
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    const int estimate = ((e + 52) * 78913) >> 18;
    const int k = 18 - estimate;
    const int drop = -(k + e);
    if (k < 1 || k > largest_scale || drop < 1 || drop > 62) return false;
    const std::uint64_t limit = integer_powers_of_ten[19];
    const rounded_product estimated = round_product(m, k, drop);
    const rounded_product next = round_product(m, k - 1, drop + 1);
    // The estimated exponent is one short when its truncated scaling has 20
    // digits.
    const bool one_more = estimated.high != 0 || estimated.truncated >= limit;
    const std::uint64_t more = 0 - static_cast<std::uint64_t>(one_more);
    parts.significand = (estimated.rounded & ~more) | (next.rounded & more);
    parts.exponent = estimate + one_more;
    parts.carried = parts.significand >= limit;
    if (parts.carried) [[unlikely]] {
        parts.significand /= 10;
        parts.exponent += 1;
    }
    return true;
}

// The first `count` significant digits (1 to 19) of a normal double with its
// bits, rounded, for magnitudes whose scaling is one
// product of the mantissa and a power of five below 2^63 shifted right: v *
// 10^k = m * 5^k / 2^drop with 0 <= k <= 27 and 1 <= drop <= 127, which
// holds from about 1e-11 up to 1e16 for 17 digits. With the exponent
// estimated one short, the truncated number has a digit too many; then its
// last digit and the dropped bits round it instead. Both roundings are made
// and one is chosen, with no branch on the value. False, with nothing set,
// out of that reach.
inline bool short_significant_digits(std::uint64_t bits, int count, significant_parts& parts) {
    if (count == 19) return nineteen_significant_digits(bits, parts);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return false;  // zeros, subnormals, infinities, NaNs
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    // v lies in [2^b, 2^(b+1)), b = e + 52; floor(b log10 2) is its decimal
    // exponent or one less.
    const int estimate = ((e + 52) * 78913) >> 18;
    const int k = count - 1 - estimate;
    const int drop = -(k + e);
    if (k < 0 || k > largest_scale || drop < 1 || drop > 127) return false;
    const product_type product = static_cast<product_type>(m) * integer_powers_of_five[static_cast<std::size_t>(k)];
    // Below 10^(count + 1), so within 64 bits. A drop below 64 (every
    // 17-digit one) keeps the rest in 64 bits too.
    std::uint64_t truncated;
    std::uint64_t up_short;
    std::uint64_t rest_nonzero;
    if (drop < 64) [[likely]] {
        const auto low = static_cast<std::uint64_t>(product);
        const auto high = static_cast<std::uint64_t>(product >> 64);
        truncated = (low >> drop) | (high << (64 - drop));
        const std::uint64_t unit = std::uint64_t{1} << drop;
        const std::uint64_t rest = low & (unit - 1);
        up_short = rounds_up(rest, truncated, unit);
        rest_nonzero = rest != 0;
    } else {
        truncated = static_cast<std::uint64_t>(product >> drop);
        const product_type unit = product_type{1} << drop;
        const product_type rest = product & (unit - 1);
        up_short = static_cast<std::uint64_t>(rounds_up<product_type>(rest, truncated, unit));
        rest_nonzero = rest != 0;
    }
    const std::uint64_t limit = integer_powers_of_ten[static_cast<std::size_t>(count)];
    const std::uint64_t tenth = truncated / 10;
    const std::uint64_t last = truncated - tenth * 10;
    // The long rounding drops the last digit as well: the rest below the
    // kept unit in halves of a digit, twice the last digit and one more for
    // any rest below it, against the 20 halves of the kept unit. The one
    // half that stands for the rest below keeps every comparison with half
    // the unit (10, even) as it is.
    const std::uint64_t up_long = rounds_up<std::uint64_t>(2 * last + rest_nonzero, tenth, 20);
    // The choice by a mask: which one holds depends on the value.
    const bool one_more = truncated >= limit;
    const std::uint64_t more = 0 - static_cast<std::uint64_t>(one_more);
    parts.significand = ((truncated + up_short) & ~more) | ((tenth + up_long) & more);
    parts.exponent = estimate + one_more;
    parts.carried = parts.significand >= limit;
    if (parts.carried) [[unlikely]] {
        parts.significand /= 10;
        parts.exponent += 1;
    }
    return true;
}
#else
inline bool short_significant_digits(std::uint64_t, int, significant_parts&) { return false; }
#endif

// ---- %f with 1 to 8 digits after the point --------------------------------

// For a precision p from 1 to 8, a value below 2^26 whose mantissa ends in
// at least bits(5^p) zero bits, as every float's does, is m * 2^-shift with
// m below 2^(53 - bits(5^p)); then magnitude * 10^p is
// m * 5^p * 2^-(shift - p), a product below 2^53 shifted right: all in
// 64-bit integers.
struct short_fixed_scale {
    int precision = 1;
    unsigned zero_bits = 0;      // bits(5^precision): the mantissa bits that must be 0
    std::uint64_t low_bits = 0;  // a mask of those bits
    std::uint64_t five_power = 1;  // 5^precision
    std::uint32_t limit = 1;       // 10^precision
};

constexpr short_fixed_scale short_fixed_scale_of(int precision) {
    short_fixed_scale scale;
    const std::size_t p = static_cast<std::size_t>(precision);
    scale.precision = precision;
    scale.zero_bits = static_cast<unsigned>(std::bit_width(integer_powers_of_five[p]));
    scale.low_bits = (std::uint64_t{1} << scale.zero_bits) - 1;
    scale.five_power = integer_powers_of_five[p];
    scale.limit = static_cast<std::uint32_t>(integer_powers_of_ten[p]);
    return scale;
}

// Whether the bits of a double are a value the short scaling reaches: below
// 2^26 (so its whole part is below 10^8) with the zero bits it needs.
inline bool short_fixed_reaches(std::uint64_t bits, const short_fixed_scale& scale) {
    const unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7ff;
    const unsigned below_2_to_26 = 1023 + 26;
    return biased < below_2_to_26 && (bits & scale.low_bits) == 0;
}

// The whole part and the fraction digits (below 10^precision) of a magnitude.
struct fixed_parts {
    std::uint32_t whole;
    std::uint32_t fraction;
};

// The magnitude of a value the short scaling reaches, rounded to its
// precision as printf rounds the exact binary value.
// The whole part is m shifted right on its own, and the fraction what the
// rounded number holds beyond it.
inline fixed_parts short_fixed_parts(std::uint64_t bits, const short_fixed_scale& scale) {
    const unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7ff;
    // A subnormal has no hidden bit and the exponent of biased 1. Shifts
    // past 63 leave nothing of a number below 2^53, as a shift by 63 does.
    const std::uint64_t fraction_bits = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t m = ((bits & fraction_bits) | (std::uint64_t{biased != 0} << 52)) >> scale.zero_bits;
    const unsigned shift = 1075 - biased - (biased == 0) - scale.zero_bits;  // 8 or more
    const unsigned scaled_shift = std::min(shift - static_cast<unsigned>(scale.precision), 63u);
    const std::uint64_t product = m * scale.five_power;
    const std::uint64_t truncated = product >> scaled_shift;
    const std::uint64_t unit = std::uint64_t{1} << scaled_shift;
    const std::uint64_t rounded = truncated + rounds_up(product & (unit - 1), truncated, unit);
    fixed_parts parts;
    parts.whole = static_cast<std::uint32_t>(m >> std::min(shift, 63u));
    parts.fraction = static_cast<std::uint32_t>(rounded - std::uint64_t{parts.whole} * scale.limit);
    if (parts.fraction == scale.limit) [[unlikely]] {  // rounded up to the next whole
        parts.whole += 1;
        parts.fraction = 0;
    }
    return parts;
}

}  // namespace tally
