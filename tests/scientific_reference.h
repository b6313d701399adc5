// The rules of tallypack -scientific written a second way, for the tests and
// the fuzz target: not a byte-by-byte machine but a reader that looks ahead
// in the whole text for the longest number at each place, and takes its
// value from the C library's strtod. The scanner must agree with it on every
// text: the values, the byte at which each is finished, and the over-long
// report.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace scientific_reference {

struct number {
    double value;
    // Bytes read when the number is finished: up to and with the first byte
    // that cannot continue it, or the whole text when it ends the input.
    std::size_t finished_after;
};

struct reading {
    std::vector<number> numbers;
    bool too_long = false;
    std::size_t named = 0;       // index of the 256th character of the over-long number
    std::size_t reported_after = 0;  // bytes read when that is known
};

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool joins_word(char c) { return digit(c) || letter(c); }
inline char lower(char c) { return letter(c) ? static_cast<char>(c | 0x20) : c; }

inline double with_sign(double magnitude, bool negative) { return negative ? -magnitude : magnitude; }

inline double quiet_nan(bool negative) {
    const std::uint64_t bits = (std::uint64_t{0xfff} << 51) | (std::uint64_t{negative} << 63);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether the letters at j spell the word, in any case, and are whole.
inline bool whole_word_at(const std::string& s, std::size_t j, const char* word) {
    const std::size_t n = std::strlen(word);
    if (j + n > s.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (lower(s[j + k]) != word[k]) return false;
    return j + n == s.size() || !joins_word(s[j + n]);
}

inline double strtod_of(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

inline reading read_all(const std::string& s, std::size_t limit = 255) {
    reading result;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char before = i == 0 ? ' ' : s[i - 1];
        const bool has_sign = (s[i] == '-' || s[i] == '+') && !(digit(before) || before == '.' || letter(before));
        const std::size_t j = has_sign ? i + 1 : i;
        const bool negative = has_sign && s[i] == '-';
        const bool digit_start = j < n && (digit(s[j]) || (s[j] == '.' && j + 1 < n && digit(s[j + 1])));
        if (digit_start) {
            std::size_t k = j;
            while (k < n && (digit(s[k]) || s[k] == '.')) ++k;
            // The value's part of the run ends at a second point.
            std::size_t value_end = k;
            int points = 0;
            for (std::size_t m = j; m < k; ++m)
                if (s[m] == '.' && ++points == 2) {
                    value_end = m;
                    break;
                }
            if (k - i > limit) {
                result.too_long = true;
                result.named = i + limit;
                result.reported_after = i + limit + 1;
                return result;
            }
            if (value_end == k && k < n && (s[k] == 'e' || s[k] == 'E')) {
                std::size_t m = k + 1;
                if (m < n && (s[m] == '-' || s[m] == '+')) ++m;
                if (m < n && digit(s[m])) {
                    std::size_t q = m;
                    while (q < n && digit(s[q])) ++q;
                    if (q - i > limit) {
                        // Known once the first exponent digit is read, or
                        // at the 256th character if that comes later.
                        result.too_long = true;
                        result.named = i + limit;
                        result.reported_after = std::max(i + limit, m) + 1;
                        return result;
                    }
                    result.numbers.push_back({strtod_of(s.substr(i, q - i)), std::min(q + 1, n)});
                    i = q;
                    continue;
                }
                // Not an exponent: finished by the byte after the e, or
                // after the e and its sign.
                result.numbers.push_back({strtod_of(s.substr(i, k - i)), std::min(m + 1, n)});
                i = k;
                continue;
            }
            result.numbers.push_back({strtod_of(s.substr(i, value_end - i)), std::min(k + 1, n)});
            i = k;
            continue;
        }
        if (j < n && letter(s[j]) && (j == 0 || !joins_word(s[j - 1]))) {
            std::size_t length = 0;
            double value = 0;
            if (whole_word_at(s, j, "infinity")) {
                length = 8;
                value = std::numeric_limits<double>::infinity();
            } else if (whole_word_at(s, j, "inf")) {
                length = 3;
                value = std::numeric_limits<double>::infinity();
            } else if (whole_word_at(s, j, "nan")) {
                length = 3;
                value = quiet_nan(false);
            }
            if (length != 0) {
                value = value != value ? quiet_nan(negative) : with_sign(value, negative);
                result.numbers.push_back({value, std::min(j + length + 1, n)});
                i = j + length;
                continue;
            }
        }
        i += 1;
    }
    return result;
}

// The line and column of the byte at index, as the over-long report gives
// them: line feeds so far, and the place in the line from 1, where carriage
// returns at the start of a line take no column.
inline std::pair<std::int64_t, std::int64_t> position_of(const std::string& s, std::size_t index) {
    std::int64_t line = 0;
    std::int64_t column = 0;
    for (std::size_t i = 0; i <= index && i < s.size(); ++i) {
        column += 1;
        if (s[i] == '\n') {
            line += 1;
            column = 0;
        }
        if (s[i] == '\r' && column == 1) column = 0;
    }
    return {line, column};
}

}  // namespace scientific_reference
