// Digits to an exact binary value: an integer and a power of ten to the
// correctly rounded double, by one exact double operation, by a 128-bit
// product with a table power of five, or by an exact 128-bit division. Both
// of tallypack's scanners build on these.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "powers_of_five.h"
#include "powers_of_ten.h"
#include "wide_integer.h"

namespace tally {

// An integer up to 2^53 and a power of ten up to 10^22 are exact doubles,
// and the one rounding of their quotient or product is the correct rounding
// of the decimal. That needs the operation done in double precision itself:
// 32-bit x86 builds use SSE2 for it, as the x87 unit's wider intermediate
// result would round twice.
inline double exact_whole(std::uint64_t integer) {
    return static_cast<double>(static_cast<std::int64_t>(integer));  // < 2^63
}

// integer / 10^k, given the power.
inline double exact_decimal(std::uint64_t integer, double power_of_ten) {
    return exact_whole(integer) / power_of_ten;
}

// integer * 10^k, given the power.
inline double exact_multiple(std::uint64_t integer, double power_of_ten) {
    return exact_whole(integer) * power_of_ten;
}

// Whether the build has the 128-bit integers of wide_exact_decimal (a
// 32-bit build has not: its integers past 2^53 go to the library).
#if defined(__SIZEOF_INT128__)
inline constexpr bool has_wide_exact_decimal = true;
#else
inline constexpr bool has_wide_exact_decimal = false;
#endif

// The most digits after the point that wide_exact_decimal takes: 5^27 is
// the largest power of five below 2^63.
inline constexpr unsigned wide_exact_fraction_digits = 27;

#if defined(__SIZEOF_INT128__)
// The remainder-keeping division of a 128-bit number by a 64-bit one whose
// quotient fits in 64 bits: one instruction on x86-64.
inline std::uint64_t divide_wide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                 std::uint64_t& remainder) {
#if defined(__x86_64__)
    std::uint64_t quotient;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
    return quotient;
#else
    __extension__ using wide = unsigned __int128;
    const wide dividend = (static_cast<wide>(high) << 64) | low;
    remainder = static_cast<std::uint64_t>(dividend % divisor);
    return static_cast<std::uint64_t>(dividend / divisor);
#endif
}

// integer / 10^fraction_digits correctly rounded, for any nonzero integer
// below 2^64 (the 17 to 19 digits past 2^53) and up to 27 digits after the
// point. That is integer / 5^f * 2^-f. Both are normalized, the integer to
// its top bit and 5^f to bit 63, and the integer * 2^63 divided by the
// power: a quotient of 63 or 64 bits and a remainder. The quotient with a
// set low bit for a nonzero remainder rounds to 53 bits as the exact
// quotient does (the rounding place is 10 bits up, so that bit only breaks
// a tie), and the processor's conversion to double rounds it so, halfway
// cases to even. The power of two that scales it back is exact.
inline double wide_exact_decimal(std::uint64_t integer, unsigned fraction_digits) {
    const std::uint64_t power = integer_powers_of_five[fraction_digits];
    const unsigned integer_zeros = static_cast<unsigned>(std::countl_zero(integer));
    const unsigned power_bits = static_cast<unsigned>(std::bit_width(power));
    const std::uint64_t numerator = integer << integer_zeros;
    const std::uint64_t divisor = power << (64 - power_bits);
    std::uint64_t remainder;
    const std::uint64_t quotient = divide_wide(numerator >> 1, numerator << 63, divisor, remainder);
    const double rounded = static_cast<double>(quotient | (remainder != 0));
    // integer / 5^f = (quotient + rest) * 2^(1 - power_bits - integer_zeros).
    const int scale = 1 - static_cast<int>(power_bits + integer_zeros + fraction_digits);
    return rounded * std::bit_cast<double>(static_cast<std::uint64_t>(1023 + scale) << 52);
}
#else
inline double wide_exact_decimal(std::uint64_t, unsigned) { return 0; }
#endif

namespace decimal {

constexpr int significand_bits = 52;
constexpr std::uint64_t infinity_bits = std::uint64_t{0x7ff} << significand_bits;

// The bits of the positive double nearest to w * 10^q, by the 128-bit
// product of w with 5^q: false when the product's truncation could hide
// which way to round.
inline bool product_bits(std::int64_t q, std::uint64_t w, std::uint64_t& bits) {
    if (w == 0 || q < smallest_power_of_five) {
        bits = 0;
        return true;
    }
    if (q > largest_power_of_five) {
        bits = infinity_bits;
        return true;
    }
    const int leading_zeros = std::countl_zero(w);
    w <<= leading_zeros;
    const auto index = static_cast<std::size_t>(2 * (q - smallest_power_of_five));
    wide_integer product = multiply(w, powers_of_five_128[index]);
    // The 55 top bits decide the rounding; only when all the bits below
    // them are ones could the table's lower word change them.
    constexpr std::uint64_t below_rounding_bits = ~std::uint64_t{0} >> (significand_bits + 3);
    if ((product.high & below_rounding_bits) == below_rounding_bits) {
        const wide_integer second = multiply(w, powers_of_five_128[index + 1]);
        product.low += second.high;
        if (second.high > product.low) product.high += 1;
        // Outside these exponents the table's power is itself inexact.
        if (product.low == ~std::uint64_t{0} && (q < -27 || q > 55)) return false;
    }
    const int top_bit = static_cast<int>(product.high >> 63);
    const int shift = top_bit + 64 - significand_bits - 3;
    std::uint64_t mantissa = product.high >> shift;
    // floor(log2(10^q)) + 63 from a fixed-point multiple of log2(10).
    const int q32 = static_cast<int>(q);
    int power = ((217706 * q32) >> 16) + 63 + top_bit - leading_zeros + 1023;
    if (power <= 0) {
        // A subnormal, or zero: shift down to the fixed exponent, then round.
        if (-power + 1 >= 64) {
            bits = 0;
            return true;
        }
        mantissa >>= -power + 1;
        mantissa += mantissa & 1;
        mantissa >>= 1;
        // Rounding up may reach the least normal number.
        power = mantissa < (std::uint64_t{1} << significand_bits) ? 0 : 1;
        bits = mantissa | (static_cast<std::uint64_t>(power) << significand_bits);
        return true;
    }
    // Exactly halfway, which only small exponents can give: ties to even.
    if (product.low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 &&
        (mantissa << shift) == product.high)
        mantissa &= ~std::uint64_t{1};
    mantissa += mantissa & 1;
    mantissa >>= 1;
    if (mantissa >= (std::uint64_t{2} << significand_bits)) {
        mantissa = std::uint64_t{1} << significand_bits;
        power += 1;
    }
    mantissa &= ~(std::uint64_t{1} << significand_bits);
    if (power >= 0x7ff) {
        bits = infinity_bits;
        return true;
    }
    bits = mantissa | (static_cast<std::uint64_t>(power) << significand_bits);
    return true;
}

}  // namespace decimal

}  // namespace tally
