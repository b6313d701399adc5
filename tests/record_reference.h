// The raw records as the tests work them out, apart from the tools' own code:
// the 2-byte formats' values from their fields with ldexp, the rounding of a
// double to them by finding the two values around it and comparing it with
// their midpoint, and the bytes of a record laid out one by one from the
// most or the least significant end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "records.h"

namespace record_reference {

struct two_byte_format {
    int fraction_bits;
    int exponent_bits;
};

constexpr two_byte_format binary16{10, 5};
constexpr two_byte_format bfloat16{7, 8};

constexpr std::uint32_t infinity_pattern(two_byte_format f) {
    return ((1u << f.exponent_bits) - 1) << f.fraction_bits;
}

// The value of a pattern, from its sign, exponent and fraction fields.
inline double value_of(two_byte_format f, std::uint32_t pattern) {
    const int bias = (1 << (f.exponent_bits - 1)) - 1;
    const std::uint32_t fraction = pattern & ((1u << f.fraction_bits) - 1);
    const int exponent = static_cast<int>((pattern >> f.fraction_bits) & ((1u << f.exponent_bits) - 1));
    double magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(fraction, 1 - bias - f.fraction_bits);
    else if (exponent == (1 << f.exponent_bits) - 1)
        magnitude = fraction == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else
        magnitude = std::ldexp(fraction | (1u << f.fraction_bits), exponent - bias - f.fraction_bits);
    return (pattern & 0x8000) != 0 ? -magnitude : magnitude;
}

// The positive values in pattern order, the pattern of infinity standing
// for the next power of two past the largest finite value, which is where
// rounding with an unbounded exponent would go.
inline const std::vector<double>& ladder(two_byte_format f) {
    static const auto make = [](two_byte_format g) {
        std::vector<double> values;
        for (std::uint32_t pattern = 0; pattern < infinity_pattern(g); ++pattern) values.push_back(value_of(g, pattern));
        values.push_back(2 * value_of(g, infinity_pattern(g) - (1u << g.fraction_bits)));
        return values;
    };
    static const std::vector<double> half_values = make(binary16);
    static const std::vector<double> bfloat16_values = make(bfloat16);
    return f.fraction_bits == binary16.fraction_bits ? half_values : bfloat16_values;
}

// The double rounded to nearest, ties to even: below the midpoint of its two
// neighbours the lower, above it the upper, on it the one of even pattern;
// the midpoint of two neighbours is exact in a double.
inline std::uint16_t rounded(two_byte_format f, double value) {
    const std::uint32_t sign = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) return static_cast<std::uint16_t>(sign | infinity_pattern(f) | (1u << (f.fraction_bits - 1)));
    const double magnitude = std::fabs(value);
    const std::vector<double>& values = ladder(f);
    const auto above = std::upper_bound(values.begin(), values.end(), magnitude);
    if (above == values.end()) return static_cast<std::uint16_t>(sign | infinity_pattern(f));
    const auto upper = static_cast<std::uint32_t>(above - values.begin());
    const std::uint32_t lower = upper - 1;  // values[0] is 0, which no magnitude is below
    const double midpoint = (values[lower] + values[upper]) / 2;
    const std::uint32_t pattern = magnitude < midpoint   ? lower
                                  : magnitude > midpoint ? upper
                                  : (lower % 2 == 0 ? lower : upper);
    return static_cast<std::uint16_t>(sign | pattern);
}

// The bytes of the low `size` bytes of bits, least significant first for a
// little-endian record, most significant first for a big-endian one.
inline std::string bytes_of(std::uint64_t bits, std::size_t size, tally::byte_order order) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = order == tally::byte_order::little ? i : size - 1 - i;
        bytes[at] = static_cast<char>((bits >> (8 * i)) & 0xff);
    }
    return bytes;
}

// The record of a value in each format and byte order.
inline std::string record(double value, tally::precision p, tally::byte_order order) {
    switch (p) {
    case tally::precision::float32: {
        const float single = static_cast<float>(value);
        std::uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        return bytes_of(bits, 4, order);
    }
    case tally::precision::float64: {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bytes_of(bits, 8, order);
    }
    case tally::precision::float16:
        return bytes_of(rounded(binary16, value), 2, order);
    case tally::precision::bfloat16:
        return bytes_of(rounded(bfloat16, value), 2, order);
    }
    return "";
}

// The four formats with the flag that asks for each, and both byte orders.
struct record_format {
    const char* name;
    tally::precision precision;
    const char* flag;
};

constexpr record_format record_formats[] = {
    {"single", tally::precision::float32, "-single"},
    {"double", tally::precision::float64, "-double"},
    {"half", tally::precision::float16, "-half"},
    {"bfloat16", tally::precision::bfloat16, "-bfloat16"},
};

constexpr tally::byte_order byte_orders[] = {tally::byte_order::little, tally::byte_order::big};

}  // namespace record_reference
