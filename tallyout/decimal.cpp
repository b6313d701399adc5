// The rounding of a scaled binary value to an integer.
#include "decimal.h"

namespace tally {

bool scaled_integer(binary_value v, int k, std::uint64_t& result) {
    if (v.mantissa == 0) {
        result = 0;
        return true;
    }
    const wide_integer product = multiply(v.mantissa, integer_powers_of_five[static_cast<std::size_t>(k)]);
    const int shift = k + v.exponent;  // product * 2^shift; product < 2^116
    if (shift >= 0) {
        if (shift >= 64 || product.high != 0 || (shift > 0 && (product.low >> (64 - shift)) != 0))
            return false;
        result = product.low << shift;
        return true;
    }
    const int drop = -shift;
    if (drop > 116) {  // below half of 2^drop: rounds to 0
        result = 0;
        return true;
    }
    std::uint64_t quotient;
    std::uint64_t rest;
    std::uint64_t unit;
    if (drop < 64) {
        if ((product.high >> drop) != 0) return false;
        quotient = (product.high << (64 - drop)) | (product.low >> drop);
        unit = std::uint64_t{1} << drop;
        rest = product.low & (unit - 1);
    } else {
        // The rest spans both words: its low 63 bits fold into one bit, set
        // when any of them is. That keeps every comparison with half the
        // unit as it is (a rest of exactly half has none of them set), and
        // leaves a rest and a unit of at most 54 bits.
        const int high_drop = drop - 64;
        quotient = product.high >> high_drop;
        const std::uint64_t high_rest = product.high & ((std::uint64_t{1} << high_drop) - 1);
        rest = (high_rest << 2) | ((product.low >> 63) << 1) | std::uint64_t{(product.low << 1) != 0};
        unit = std::uint64_t{1} << (high_drop + 2);
    }
    const std::uint64_t up = rounds_up(rest, quotient, unit);
    if (quotient + up < quotient) return false;  // past 2^64
    result = quotient + up;
    return true;
}

}  // namespace tally
