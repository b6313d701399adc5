// What each byte can be to the -scientific scanner, as bits of one table,
// so that one look-up answers every question the scanner asks of a byte.
#pragma once

#include <array>

namespace tally::scientific {

enum byte_flag : unsigned {
    digit_flag = 1,
    point_flag = 2,
    sign_flag = 4,
    exponent_flag = 8,     // e and E
    word_start_flag = 16,  // i, I, n and N: where inf, infinity and nan begin
    letter_flag = 32,      // the ASCII letters
    line_feed_flag = 64,
    carriage_return_flag = 128,
};

// A sign does not belong to a number after these bytes, so that dates and
// ranges such as 2026-03-01 or T-5 keep their parts positive.
constexpr unsigned blocks_sign = digit_flag | point_flag | letter_flag;
// A word is whole only between bytes that are not these.
constexpr unsigned joins_word = digit_flag | letter_flag;
// The bytes a number is made of: a window may begin only after another byte.
constexpr unsigned token_flags = digit_flag | point_flag | sign_flag | exponent_flag;

inline constexpr std::array<unsigned char, 256> byte_flags = [] {
    std::array<unsigned char, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = digit_flag;
    for (int c = 'a'; c <= 'z'; ++c) {
        table[static_cast<std::size_t>(c)] = letter_flag;
        table[static_cast<std::size_t>(c - 'a' + 'A')] = letter_flag;
    }
    for (const char c : {'e', 'E'}) table[static_cast<unsigned char>(c)] |= exponent_flag;
    for (const char c : {'i', 'I', 'n', 'N'}) table[static_cast<unsigned char>(c)] |= word_start_flag;
    table['.'] = point_flag;
    table['+'] = sign_flag;
    table['-'] = sign_flag;
    table['\n'] = line_feed_flag;
    table['\r'] = carriage_return_flag;
    return table;
}();

inline unsigned flags_of(unsigned char c) { return byte_flags[c]; }

}  // namespace tally::scientific
