// Decimal numbers with a sign and an exponent to correctly rounded doubles.
//
// Most numbers take one of two quick roads: a significand up to 2^53 with a
// power of ten up to 10^22 is one exact operation on two exact doubles; any
// other significand of up to 19 digits is multiplied by a 128-bit power of
// five from a table, and the top bits of the product give the double unless
// they lie too close to a halfway point to tell. The rare rest goes to the
// standard library's conversion of the whole text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "exact_decimal.h"
#include "powers_of_ten.h"

namespace tally {

// A decimal number taken apart: its value is (-1 if negative) * significand
// * 10^exponent, where the significand holds the first 19 significant digits
// and truncated says whether a digit that is not 0 was dropped after them.
struct decimal_parts {
    bool negative = false;
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
    bool truncated = false;
};

// The parts of a whole number's text: an optional sign, digits with at most
// one point and at least one digit, then optionally e or E, an optional sign
// and at least one digit. Exponents of any length count by value.
decimal_parts decimal_parts_of(const char* text, std::size_t length);

// The correctly rounded double of a whole number's text (as for
// decimal_parts_of), quick when it can be and else through the standard
// library: beyond the range of double the infinity of its sign, below it a
// subnormal or zero of its sign.
double decimal_number_value(const char* text, std::size_t length);

// The same through the standard library alone, for any such text.
double library_decimal_value(const char* text, std::size_t length);

namespace decimal {

inline double with_sign(bool negative, std::uint64_t bits) {
    return std::bit_cast<double>(bits | (static_cast<std::uint64_t>(negative) << 63));
}

}  // namespace decimal

// The correctly rounded double of the parts when the quick conversions can
// tell it: exact for a significand up to 2^53 and an exponent within +-22,
// else by a 128-bit product with a table power of ten (also for underflow to
// subnormals and zero and overflow to infinity). False when only a longer
// computation can tell.
inline bool quick_decimal_value(const decimal_parts& parts, double& value) {
    const std::uint64_t w = parts.significand;
    const std::int64_t q = parts.exponent;
    constexpr auto largest_exact_exponent = static_cast<std::int64_t>(largest_exact_power);
    if (!parts.truncated && w <= largest_exact_integer && q >= -largest_exact_exponent &&
        q <= largest_exact_exponent) [[likely]] {
        // The exact conversion of the default mode, multiplying or dividing.
        // Both are worked out and one is chosen, which costs less than a
        // branch that the signs of random exponents would make miss.
        const auto below = static_cast<std::uint64_t>(q >> 63);  // all ones for a negative exponent
        const auto up = static_cast<std::size_t>(static_cast<std::uint64_t>(q) & ~below);
        const auto down = static_cast<std::size_t>((std::uint64_t{0} - static_cast<std::uint64_t>(q)) & below);
        const double product = exact_multiple(w, exact_powers_of_ten[up]);
        const double quotient = exact_decimal(w, exact_powers_of_ten[down]);
        const std::uint64_t magnitude = (std::bit_cast<std::uint64_t>(quotient) & below) |
                                        (std::bit_cast<std::uint64_t>(product) & ~below);
        value = decimal::with_sign(parts.negative, magnitude);
        return true;
    }
    std::uint64_t bits;
    if (!decimal::product_bits(q, w, bits)) return false;
    if (parts.truncated) {
        // The true significand lies between w and w + 1: when both round
        // alike, so does it.
        std::uint64_t above;
        if (!decimal::product_bits(q, w + 1, above) || above != bits) return false;
    }
    value = decimal::with_sign(parts.negative, bits);
    return true;
}

}  // namespace tally
