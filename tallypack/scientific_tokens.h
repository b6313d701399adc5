// The tokens of a -scientific window (runs of digits, points, signs and e's
// between other bytes): whether a window holds a whole word, and the value
// of a token of the usual shape, from the window's marks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "decimal_value.h"
#include "digits.h"
#include "scientific_marks.h"
#include "words.h"

namespace tally::scientific {

// Whether the 64 bytes at p hold a whole word: i, I, n or N after a byte
// that is neither letter nor digit, spelling inf, infinity or nan. letters
// marks the letters but e and E, joining the bytes a word cannot follow
// (digits and every letter), and first_joined is 1 when the byte before p
// is one of them. Only the letters after another byte are looked at.
bool has_whole_word(const char* p, std::uint64_t letters, std::uint64_t joining, std::uint64_t first_joined);

// The integer of 1 to 4 exponent digits at p (4 bytes are read).
inline std::int64_t short_exponent(const char* p, unsigned length) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    // The digits moved to the top bytes, the first the most significant,
    // then pairs and the four, as word::eight_digits does.
    w = (w - 0x30303030u) << (8 * (4 - length));
    w = w * 10 + (w >> 8);
    return static_cast<std::int64_t>((w & 0xff) * 100 + ((w >> 16) & 0xff));
}

// The value of a token (a run of digits, points, signs and e's between other
// bytes) of the usual shape: a sign that belongs to it, at most 19 digits
// after its leading zeros, with at most one point, and an exponent of at most
// 4 digits that ends the token. False for every other token, which the byte
// scan then takes. The marks are those of the window, the token at start;
// a sign that a digit, point or letter stands before is never in a token.
// Every part is worked out whether the token has it or not, and then kept or
// not, as whether a number has a sign, a point or an exponent is as hard to
// guess as a coin toss: no branch but the last one, which the usual text
// always takes.
inline bool usual_token_value(const char* t, unsigned length, const window_marks& m,
                              unsigned start, double& value) {
    // A sign at the start of a token belongs to it.
    const unsigned i = static_cast<unsigned>(m.signs >> start) & 1;
    const unsigned from = start + i;
    const std::uint64_t digits = m.digits >> from;
    const std::uint64_t points = m.points >> from;
    // The token ends before the window's last byte, so these runs end too.
    const unsigned mantissa_length = lowest_bit(~(digits | points));
    const std::uint64_t mantissa_points = points & ((std::uint64_t{1} << mantissa_length) - 1);
    // Leading zeros, and a point among them, add nothing to the integer.
    const unsigned leading = std::min(lowest_bit(~((m.zeros | m.points) >> from)), mantissa_length);
    const std::uint64_t kept_points = mantissa_points >> leading;
    const unsigned digit_count = mantissa_length - leading - (kept_points != 0);
    // The exponent: e, an optional sign, then 1 to 4 digits up to the end.
    // t[length] is a byte of no token, and the block goes on for 32 bytes
    // after the window. The exponent's parts are read whether there is one
    // or not, and kept or not.
    const unsigned mark = i + mantissa_length;
    const unsigned has_exponent = mark < length;
    const unsigned exponent_sign = (t[mark + 1] == '-') | (t[mark + 1] == '+');
    const unsigned first_digit = mark + 1 + exponent_sign;
    // Without an exponent first_digit may pass the window: what it gives
    // is not used then.
    const unsigned exponent_length = lowest_bit(~((m.digits >> start) >> (first_digit & 63)));
    const unsigned usual_exponent = ((t[mark] | 0x20) == 'e') & (exponent_length - 1 < 4) &
                                    (first_digit + exponent_length == length);
    const unsigned usual = ((mantissa_points & (mantissa_points - 1)) == 0) &  // else a cut run
                           (mantissa_length > (mantissa_points != 0)) &        // a digit at all
                           (digit_count <= 19) & ((has_exponent ^ 1) | usual_exponent);
    const std::int64_t written_exponent = short_exponent(t + first_digit, std::clamp(exponent_length, 1u, 4u));
    // Selections by masks: the compiler would make branches of them.
    const std::int64_t magnitude = written_exponent & -static_cast<std::int64_t>(has_exponent);
    const std::int64_t negative_exponent = -static_cast<std::int64_t>(exponent_sign & (t[mark + 1] == '-'));
    // The digits after the point: a point at the last place has none, as
    // has a mantissa without one.
    const unsigned point_place = lowest_bit(mantissa_points | (std::uint64_t{1} << ((mantissa_length - 1) & 63)));
    decimal_parts parts;
    parts.negative = (i & (t[0] == '-')) != 0;
    parts.exponent = ((magnitude ^ negative_exponent) - negative_exponent) - (mantissa_length - 1 - point_place);
    const unsigned first_point = lowest_bit(kept_points | point_limit);
    if (!usual) [[unlikely]]
        return false;
    parts.significand = digit_count == 0 ? 0 : run_integer(t + i + leading, first_point, digit_count);
    return quick_decimal_value(parts, value);
}

}  // namespace tally::scientific
