// The powers of ten both tools compute with, each table written once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tally {

// 10^0 to 10^19, every power of ten below 2^64.
inline constexpr std::array<std::uint64_t, 20> integer_powers_of_ten = [] {
    std::array<std::uint64_t, 20> table{};
    table[0] = 1;
    for (std::size_t k = 1; k < table.size(); ++k) table[k] = table[k - 1] * 10;
    return table;
}();

// Every integer up to 2^53 is a double, and so is every power of ten up to
// 10^22 (5^22 < 2^53): one division or multiplication of two of them is
// correctly rounded.
inline constexpr std::uint64_t largest_exact_integer = std::uint64_t{1} << 53;

// 5^0 to 5^27, every power of five below 2^63.
inline constexpr std::array<std::uint64_t, 28> integer_powers_of_five = [] {
    std::array<std::uint64_t, 28> table{};
    table[0] = 1;
    for (std::size_t k = 1; k < table.size(); ++k) table[k] = table[k - 1] * 5;
    return table;
}();

// 10^0 to 10^22 as doubles.
inline constexpr std::array<double, 23> exact_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::size_t largest_exact_power = exact_powers_of_ten.size() - 1;

}  // namespace tally
