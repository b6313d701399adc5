// Eight bytes of text in one 64-bit word, for the marks of the scanner and
// the digits of the conversion: the first byte in the lowest bits, and byte
// arithmetic kept to 7 bits, so that nothing carries from one byte into the
// next.
#pragma once

#include <cstdint>
#include <cstring>

#include "tally.h"

namespace tally {

// The place of the lowest set bit of a word that is not zero. std::countr_zero
// must also give 64 for zero, which costs a test and a move on processors
// whose bit scan leaves that case undefined.
inline unsigned lowest_bit(std::uint64_t w) { return static_cast<unsigned>(__builtin_ctzll(w)); }

// The lowest n bits (n from 0 to 64). A shift by 64 is undefined, so that
// case is chosen apart; compilers make a conditional move of it.
inline std::uint64_t low_bits(unsigned n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

namespace word {

constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t high_bits = ones * 0x80;
constexpr std::uint64_t low_bits = ones * 0x7f;
constexpr std::uint64_t all = ~std::uint64_t{0};

// The host is little-endian (the frame checks it), so the first byte lands
// in the lowest bits.
inline std::uint64_t load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of every byte that equals c.
inline std::uint64_t equal_to(std::uint64_t w, char c) {
    const std::uint64_t differ = w ^ (ones * static_cast<unsigned char>(c));
    return ~(((differ & low_bits) + low_bits) | differ) & high_bits;
}

// The high bit of every byte that is a digit.
inline std::uint64_t digits(std::uint64_t w) {
    const std::uint64_t low = w & low_bits;
    const std::uint64_t at_least_zero = low + ones * (0x80 - '0');
    const std::uint64_t above_nine = low + ones * (0x7f - '9');
    return at_least_zero & ~above_nine & ~w & high_bits;
}

// The high bits of the eight bytes gathered into the low 8 bits, byte i to
// bit i: the multiplication moves each bit to its place in the top byte, and
// no two of its partial products meet.
inline unsigned gather_high_bits(std::uint64_t marks) {
    return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080) >> 56);
}

// The first n bytes (n from 0 to 15, all bytes from 8 up); the shifts are
// split so that 8 and more stay defined.
constexpr std::uint64_t first_bytes(std::uint64_t w, unsigned n) {
    const unsigned half = 4 * n;
    return w & ~((all << half) << half);
}

// Eight digit values (0 to 9, the first the most significant) as one integer:
// pairs, then fours, then the eight, each step one multiplication.
inline std::uint64_t eight_digits(std::uint64_t values) {
    values = values * 10 + (values >> 8);  // bytes 0, 2, 4 and 6 hold 2-digit pairs
    const std::uint64_t pairs = 0x000000ff000000ff;
    return ((values & pairs) * (100 + (std::uint64_t{1000000} << 32)) +
            ((values >> 16) & pairs) * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

}  // namespace word

}  // namespace tally
