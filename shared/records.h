// The raw records: the bytes of one value in each of the four formats
// (binary32, binary64, binary16 and bfloat16) and either byte order. This is
// the one place that knows them; both tools encode and decode through it.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tally {

// The records are built as integers and stored with memcpy, which lays them
// out least significant byte first on the little-endian hosts the tools are
// built for; big-endian records are those integers byte-swapped.
static_assert(std::endian::native == std::endian::little, "the tools are built for little-endian hosts");

// The record format: IEEE 754 binary32, binary64, binary16 (1 sign, 5
// exponent and 10 fraction bits) or bfloat16 (1 sign, 8 exponent and 7
// fraction bits: the upper half of a binary32).
enum class precision { float32, float64, float16, bfloat16 };

enum class byte_order { little, big };

constexpr std::size_t record_size(precision p) {
    switch (p) {
    case precision::float32: return 4;
    case precision::float64: return 8;
    case precision::float16:
    case precision::bfloat16: return 2;
    }
    return 8;
}

constexpr std::uint16_t byte_swapped(std::uint16_t bits) { return __builtin_bswap16(bits); }
constexpr std::uint32_t byte_swapped(std::uint32_t bits) { return __builtin_bswap32(bits); }
constexpr std::uint64_t byte_swapped(std::uint64_t bits) { return __builtin_bswap64(bits); }

// ---- 2-byte formats ---------------------------------------------------------

// The rounding of a double's magnitude to a 2-byte format with
// fraction_bits fraction bits and exponent_bits exponent bits, to nearest
// with ties to even, by the processor's own rounding in one addition: the
// carrier, a power of two whose unit in the last place is the result's
// unit (that of the magnitude's binade, or of the subnormals below the
// least normal value), added to the magnitude rounds it to that unit and
// leaves the rounded significand, in units of the result, in the sum's
// fraction bits. The carrier's exponent field, rebased, goes on top, where
// a carry out of the significand steps it, out of the largest finite value
// to the infinity's bits; from the least power of two past the finite
// range on, the carrier stays that of the range's top, and the result is
// the infinity's bits or more, which the minimum makes the infinity.
template <unsigned fraction_bits, unsigned exponent_bits>
struct two_byte_rounding {
    static constexpr std::uint64_t bias = (std::uint64_t{1} << (exponent_bits - 1)) - 1;
    // The exponent fields, as a double's, of the least normal value and of
    // the least power of two past the finite range.
    static constexpr std::uint64_t least_normal_field = 1024 - bias;
    static constexpr std::uint64_t past_range_field = 1024 + bias;
    static constexpr std::uint64_t infinity = ((std::uint64_t{1} << exponent_bits) - 1) << fraction_bits;
    static constexpr std::uint64_t quiet_nan = infinity | (std::uint64_t{1} << (fraction_bits - 1));

    // The carrier of a magnitude's bits. The exponent field is held between
    // the two by masks, which compile without branches.
    static constexpr double carrier(std::uint64_t magnitude) {
        std::uint64_t field = magnitude >> 52;
        field += (least_normal_field - field) & (0 - std::uint64_t{field < least_normal_field});
        field -= (field - past_range_field) & (0 - std::uint64_t{field > past_range_field});
        return std::bit_cast<double>((field + 52 - fraction_bits) << 52);
    }

    // The result's bits, without the sign, from the sum of a magnitude and
    // its carrier.
    static constexpr std::uint64_t bits_of(double sum, double carrier) {
        const std::uint64_t carrier_bits = std::bit_cast<std::uint64_t>(carrier);
        const std::uint64_t rebased = ((carrier_bits >> 52) - (least_normal_field + 52 - fraction_bits))
                                      << fraction_bits;
        return std::min(std::bit_cast<std::uint64_t>(sum) - carrier_bits + rebased, infinity);
    }
};

// The double rounded once, straight to a 2-byte format, to nearest with
// ties to even (two_byte_rounding): past the largest finite value to the
// infinity of the sign where rounding carries there, tiny values to a
// subnormal or zero of their sign, and any NaN to the format's quiet NaN
// with the NaN's sign.
template <unsigned fraction_bits, unsigned exponent_bits>
constexpr std::uint16_t rounded_to_two_bytes(double value) {
    using rounding = two_byte_rounding<fraction_bits, exponent_bits>;
    constexpr std::uint64_t double_infinity = std::uint64_t{0x7ff} << 52;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    const double carrier = rounding::carrier(magnitude);
    std::uint64_t narrow = rounding::bits_of(std::bit_cast<double>(magnitude) + carrier, carrier);
    narrow = magnitude > double_infinity ? rounding::quiet_nan : narrow;
    return static_cast<std::uint16_t>(sign | narrow);
}

// The exact double of a 2-byte value: the exponent field rebased and the
// fraction moved up. A subnormal is widened as if its exponent field were 1,
// which adds the least normal value, taken away again exactly (the
// difference is a multiple of the least subnormal below the least normal
// value, which a double holds). Infinities and NaNs keep their sign and
// fraction bits.
template <unsigned fraction_bits, unsigned exponent_bits>
constexpr double widened_from_two_bytes(std::uint16_t bits) {
    constexpr std::uint64_t bias = (std::uint64_t{1} << (exponent_bits - 1)) - 1;
    constexpr std::uint64_t all_ones = (std::uint64_t{1} << exponent_bits) - 1;
    constexpr double least_normal = std::bit_cast<double>((1024 - bias) << 52);
    const std::uint64_t field = bits & 0x7fffu;
    const std::uint64_t exponent = field >> fraction_bits;
    const std::uint64_t rebase = exponent == 0 ? 1024 - bias : exponent == all_ones ? 2047 - all_ones : 1023 - bias;
    const double widened = std::bit_cast<double>((field << (52 - fraction_bits)) + (rebase << 52));
    const double magnitude = exponent == 0 ? widened - least_normal : widened;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | (std::uint64_t{bits} & 0x8000u) << 48);
}

// Whether a float32's magnitude may be a point halfway between two binary16
// values, by its bits alone: from binary16's least normal value (2^-14) on,
// the 13 bits that binary16 drops are 2^12; a halfway point between two
// subnormals or zero (an odd multiple of 2^-25 from 2^-25 up, below 2^-14)
// drops those bits and more, all zero. Every halfway point is taken, and few
// others: a zero pattern in the subnormal range, the pattern of a normal
// one past the finite range, the infinity.
constexpr bool float16_halfway_bits(std::uint32_t magnitude) {
    const std::uint32_t dropped = magnitude & 0x1fffu;
    const bool subnormal_range = magnitude - (std::uint32_t{102} << 23) < (std::uint32_t{11} << 23);
    return (dropped == 0x1000u) | ((dropped == 0) & subnormal_range);
}

// The binary16 bits of a float32, rounded to nearest with ties to even,
// for a float32 that is not a NaN.
inline std::uint16_t float16_bits_of_float(float value) {
    const std::uint32_t word = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = word & 0x7fffffffu;
    // A normal result, or the infinity: the bits rebased from float32's
    // exponent bias (127) to binary16's (15) and shifted right by 13,
    // rounded to nearest with ties to even (a carry steps the exponent);
    // from the infinity's bits on, the infinity. Below binary16's least
    // normal value (2^-14), a subnormal result or zero: the float added
    // to 1/2, whose unit in the last place is binary16's least
    // subnormal (2^-24), is rounded by the processor to that unit, and
    // leaves the result in its low bits (a carry gives the least
    // normal's bits).
    const std::uint32_t rebased = magnitude - (std::uint32_t{112} << 23);
    const std::uint32_t normal = std::min((rebased + 0xfffu + ((rebased >> 13) & 1)) >> 13, 0x7c00u);
    const float positive = std::bit_cast<float>(magnitude);
    const float sum = positive + 0.5f;
    const std::uint32_t subnormal = std::bit_cast<std::uint32_t>(sum) - std::bit_cast<std::uint32_t>(0.5f);
    // Both are worked out and one taken by masks, without branches, as
    // numbers of both kinds come mixed.
    const bool tiny = magnitude < (std::uint32_t{113} << 23);
    const std::uint32_t tiny_mask = 0 - std::uint32_t{tiny};
    return static_cast<std::uint16_t>((subnormal & tiny_mask) | (normal & ~tiny_mask) | ((word >> 16) & 0x8000u));
}

// The 2-byte bits of a float32, rounded as rounded_to_two_bytes rounds a
// double, with halfway set where the float32 may be a point halfway between
// two 2-byte values (float16_halfway_bits for binary16), or a NaN (whose
// bits are not those). Every halfway point is a
// float32 value, so a double that rounds to a float32 off every halfway
// point is on the float32's side of each of them: the double's own 2-byte
// rounding is then that of the float32, which is quicker to work out in
// the float32's bits (bfloat16 keeps their upper half).
template <precision p>
inline std::uint16_t two_byte_bits_of_float(float value, bool& halfway) {
    const std::uint32_t word = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = word & 0x7fffffffu;
    if constexpr (p == precision::bfloat16) {
        halfway = ((word & 0xffffu) == 0x8000u) | (magnitude > 0x7f800000u);
        return static_cast<std::uint16_t>((word + 0x7fffu + ((word >> 16) & 1)) >> 16);
    } else {
        static_assert(p == precision::float16);
        halfway = float16_halfway_bits(magnitude) | (magnitude > 0x7f800000u);
        return float16_bits_of_float(value);
    }
}

// The same, into bits, where the float32 is off every halfway point: false
// where it may be on one, or a NaN.
template <precision p>
inline bool two_byte_bits_of_float(float value, std::uint16_t& bits) {
    bool halfway;
    const std::uint16_t narrow = two_byte_bits_of_float<p>(value, halfway);
    if (halfway) return false;
    bits = narrow;
    return true;
}

// The 2-byte record bits of a double, as rounded_to_two_bytes has them:
// through its float32 where two_byte_bits_of_float can, or where the
// float32 is the double itself (whose one rounding is then the double's),
// else straight.
template <precision p>
inline std::uint16_t two_byte_record_bits(double value) {
    const float single = static_cast<float>(value);
    bool halfway;
    const std::uint16_t bits = two_byte_bits_of_float<p>(single, halfway);
    if (!(halfway & (static_cast<double>(single) != value))) [[likely]]
        return bits;
    if constexpr (p == precision::float16)
        return rounded_to_two_bytes<10, 5>(value);
    else
        return rounded_to_two_bytes<7, 8>(value);
}

constexpr std::uint16_t float16_bits(double value) { return rounded_to_two_bytes<10, 5>(value); }
constexpr std::uint16_t bfloat16_bits(double value) { return rounded_to_two_bytes<7, 8>(value); }
constexpr double float16_value(std::uint16_t bits) { return widened_from_two_bytes<10, 5>(bits); }
constexpr double bfloat16_value(std::uint16_t bits) { return widened_from_two_bytes<7, 8>(bits); }

// The fraction and exponent bits of a 2-byte format.
constexpr unsigned fraction_bits_of(precision p) { return p == precision::float16 ? 10 : 7; }
constexpr unsigned exponent_bits_of(precision p) { return p == precision::float16 ? 5 : 8; }

// ---- Records ----------------------------------------------------------------

template <typename word>
inline void store_record(word bits, byte_order order, char* record) {
    if (order == byte_order::big) bits = byte_swapped(bits);
    std::memcpy(record, &bits, sizeof bits);
}

template <typename word>
inline word load_record(const char* record, byte_order order) {
    word bits;
    std::memcpy(&bits, record, sizeof bits);
    return order == byte_order::big ? byte_swapped(bits) : bits;
}

// The record of a value; the narrower formats round the double once more,
// to nearest with ties to even (binary32 as the processor converts).
// Returns the record's size.
inline std::size_t encode_record(double value, precision p, char* record, byte_order order = byte_order::little) {
    switch (p) {
    case precision::float32:
        store_record(std::bit_cast<std::uint32_t>(static_cast<float>(value)), order, record);
        return 4;
    case precision::float64:
        store_record(std::bit_cast<std::uint64_t>(value), order, record);
        return 8;
    case precision::float16:
        store_record(two_byte_record_bits<precision::float16>(value), order, record);
        return 2;
    case precision::bfloat16:
        store_record(two_byte_record_bits<precision::bfloat16>(value), order, record);
        return 2;
    }
    return 0;
}

// The value of a record, which every format widens to double exactly.
inline double decode_record(const char* record, precision p, byte_order order = byte_order::little) {
    switch (p) {
    case precision::float32:
        return std::bit_cast<float>(load_record<std::uint32_t>(record, order));
    case precision::float64:
        return std::bit_cast<double>(load_record<std::uint64_t>(record, order));
    case precision::float16:
        return float16_value(load_record<std::uint16_t>(record, order));
    case precision::bfloat16:
        return bfloat16_value(load_record<std::uint16_t>(record, order));
    }
    return 0;
}

}  // namespace tally
