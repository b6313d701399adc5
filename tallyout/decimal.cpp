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
    wide_integer rest;
    wide_integer half;
    if (drop < 64) {
        if ((product.high >> drop) != 0) return false;
        quotient = (product.high << (64 - drop)) | (product.low >> drop);
        rest = {0, product.low & ((std::uint64_t{1} << drop) - 1)};
        half = {0, std::uint64_t{1} << (drop - 1)};
    } else {
        const int high_drop = drop - 64;
        quotient = product.high >> high_drop;
        rest = {product.high & ((std::uint64_t{1} << high_drop) - 1), product.low};
        half = high_drop == 0 ? wide_integer{0, std::uint64_t{1} << 63}
                              : wide_integer{std::uint64_t{1} << (high_drop - 1), 0};
    }
    // Rounding up or not depends on the value, so it is added, not branched on.
    const bool above_half = (rest.high > half.high) | ((rest.high == half.high) & (rest.low > half.low));
    const bool at_half = (rest.high == half.high) & (rest.low == half.low);
    const std::uint64_t up = above_half | (at_half & ((quotient & 1) != 0));
    if (quotient + up < quotient) return false;  // past 2^64
    result = quotient + up;
    return true;
}

}  // namespace tally
