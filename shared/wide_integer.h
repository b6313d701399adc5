// The full 128-bit product of two 64-bit integers, which both tools' exact
// decimal arithmetic is built on.
#pragma once

#include <cstdint>

namespace tally {

// A 128-bit unsigned integer.
struct wide_integer {
    std::uint64_t high;
    std::uint64_t low;
};

#if defined(__SIZEOF_INT128__)
inline wide_integer multiply(std::uint64_t a, std::uint64_t b) {
    __extension__ using wide = unsigned __int128;
    const wide product = static_cast<wide>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}
#else
// From 32-bit halves, as on 32-bit x86; the middle sum cannot overflow.
inline wide_integer multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t low_mask = 0xffffffff;
    const std::uint64_t low_low = (a & low_mask) * (b & low_mask);
    const std::uint64_t high_low = (a >> 32) * (b & low_mask);
    const std::uint64_t low_high = (a & low_mask) * (b >> 32);
    const std::uint64_t high_high = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (low_low >> 32) + (high_low & low_mask) + low_high;
    return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & low_mask)};
}
#endif

}  // namespace tally
