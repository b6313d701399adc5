// Decimal digits as byte values 0 to 9 in a word, the first digit in the
// lowest byte: the form in which the fields' digits are made before they
// become text (add '0' to every byte) and are stored eight at a time.
#pragma once

#include <cstdint>

namespace tally {

// The eight decimal digits of n < 10^8 as byte values: n split into two
// halves of four digits, each into two of two, each into two digits, all
// halves at once in one word. Each division is a multiplication and a
// shift, exact for the range of its lanes.
inline std::uint64_t eight_digit_values(std::uint32_t n) {
    const std::uint64_t fours = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007f0000007f;  // / 100
    const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000f000f000f000f;  // / 10
    return tens | ((twos - tens * 10) << 8);
}

// The digit values of two numbers below 10^8, as eight_digit_values gives
// each (two_eight_digit_values, a kernel of each instruction set).
struct digit_value_pair {
    std::uint64_t first;
    std::uint64_t second;
};

}  // namespace tally
