// Scanning text for numbers with signs, exponents, inf and nan.
//
// The scanner reads one byte at a time, and its state between bytes is
// small enough to carry over from one block to the next, so a number, a
// sign, an e or a word cut by a block end is read exactly as if whole.
// Each byte either continues what is in progress, or finishes it (or drops
// it, when it was not a number after all) and is then looked at afresh.
#include "scientific.h"

#include <array>
#include <bit>

namespace tally {

bool set_scientific(tool_settings& settings, const char*) {
    settings.scientific = true;
    return true;
}

namespace {

// What a byte can be to the scanner, as bits, so that one table look-up
// answers every question asked of it.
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

constexpr std::array<unsigned char, 256> byte_flags = [] {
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

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = std::uint64_t{0x7ff} << 52;
constexpr std::uint64_t quiet_nan_bits = std::uint64_t{0xfff} << 51;

// The value of a whole word: "inf" and "infinity" give infinity, "nan" the
// default quiet NaN, each with the sign read before it.
double word_value(const scientific_scanner& scanner) {
    const bool negative = scanner.text[0] == '-';
    const bool signed_word = negative || scanner.text[0] == '+';
    const bool nan = (scanner.text[signed_word ? 1 : 0] | 0x20) == 'n';
    return std::bit_cast<double>((nan ? quiet_nan_bits : infinity_bits) | (negative ? sign_bit : 0));
}

// Whether the letters of the word so far, and one more byte, are a whole word.
constexpr std::string_view infinity_word = "infinity";
constexpr std::string_view nan_word = "nan";

// What one byte did: nothing to take yet, a number finished (its value
// given), or a number that became too long.
enum class byte_outcome { more, value, too_long };

struct byte_result {
    byte_outcome outcome;
    double value;
    // For too_long: how many bytes before this one the 256th character is.
    unsigned back;
};

// Starts a number, a sign or a word at a byte when nothing is in progress.
inline void start_at(scientific_scanner& s, unsigned char c, unsigned flags) {
    const unsigned previous = flags_of(s.previous);
    if (flags & digit_flag) {
        s.state = scientific_state::run;
        s.run_has_point = false;
    } else if (flags & point_flag) {
        s.state = scientific_state::point;
    } else if ((flags & sign_flag) && !(previous & blocks_sign)) {
        s.state = scientific_state::sign;
    } else if ((flags & word_start_flag) && !(previous & joins_word)) {
        s.state = scientific_state::word;
    } else {
        return;  // a separator
    }
    s.text[0] = static_cast<char>(c);
    s.length = 1;
}

inline void append(scientific_scanner& s, unsigned char c) { s.text[s.length++] = static_cast<char>(c); }

// One byte through the scanner. A byte that ends what is in progress is
// then looked at as if nothing were: it may begin a number itself.
byte_result feed_byte(scientific_scanner& s, unsigned char c) {
    const unsigned flags = flags_of(c);
    byte_result result{byte_outcome::more, 0, 0};
    const auto finish = [&](std::size_t length) {
        result = {byte_outcome::value, decimal_number_value(s.text, length), 0};
    };
    // A character that would make the number longer than allowed, counted
    // with those of an exponent mark and sign still held back.
    const auto too_long = [&](std::size_t length_with_byte) {
        if (length_with_byte <= max_number_length) return false;
        result = {byte_outcome::too_long, 0,
                  static_cast<unsigned>(length_with_byte - (max_number_length + 1))};
        return true;
    };
    switch (s.state) {
    case scientific_state::idle:
        break;
    case scientific_state::sign:
        if (flags & (digit_flag | point_flag | word_start_flag)) {
            append(s, c);
            s.state = flags & digit_flag   ? scientific_state::run
                      : flags & point_flag ? scientific_state::point
                                           : scientific_state::word;
            s.run_has_point = false;
            s.previous = c;
            return result;
        }
        break;  // dropped: the byte is looked at afresh
    case scientific_state::point:
        if (flags & digit_flag) {
            append(s, c);
            s.state = scientific_state::run;
            s.run_has_point = true;
            s.previous = c;
            return result;
        }
        break;  // a point with no digit is a separator
    case scientific_state::run:
        if (flags & (digit_flag | point_flag)) {
            if (too_long(s.length + 1)) return result;
            if (flags & point_flag) {
                if (s.run_has_point) {
                    s.value_length = s.length;
                    s.state = scientific_state::cut_run;
                }
                s.run_has_point = true;
            }
            append(s, c);
            s.previous = c;
            return result;
        }
        if (flags & exponent_flag) {
            s.value_length = s.length;
            append(s, c);
            s.state = scientific_state::exponent_mark;
            s.previous = c;
            return result;
        }
        finish(s.length);
        break;
    case scientific_state::cut_run:
        if (flags & (digit_flag | point_flag)) {
            if (too_long(s.length + 1)) return result;
            append(s, c);
            s.previous = c;
            return result;
        }
        finish(s.value_length);
        break;
    case scientific_state::exponent_mark:
    case scientific_state::exponent_sign:
        if (flags & digit_flag) {
            // The digit confirms the exponent: the mark and sign now count.
            if (too_long(s.length + 1)) return result;
            append(s, c);
            s.state = scientific_state::exponent;
            s.previous = c;
            return result;
        }
        if ((flags & sign_flag) && s.state == scientific_state::exponent_mark) {
            append(s, c);
            s.state = scientific_state::exponent_sign;
            s.previous = c;
            return result;
        }
        finish(s.value_length);  // the e and sign are separators
        break;
    case scientific_state::exponent:
        if (flags & digit_flag) {
            if (too_long(s.length + 1)) return result;
            append(s, c);
            s.previous = c;
            return result;
        }
        finish(s.length);
        break;
    case scientific_state::word: {
        const std::size_t first = s.text[0] == '-' || s.text[0] == '+' ? 1 : 0;
        const std::size_t letters = s.length - first;
        const std::string_view word = (s.text[first] | 0x20) == 'n' ? nan_word : infinity_word;
        if ((flags & letter_flag) && letters < word.size() && (c | 0x20) == word[letters]) {
            append(s, c);
            s.previous = c;
            return result;
        }
        const bool whole = (letters == 3 || letters == word.size()) && !(flags & joins_word);
        if (whole) result = {byte_outcome::value, word_value(s), 0};
        break;
    }
    }
    s.state = scientific_state::idle;
    start_at(s, c, flags);
    s.previous = c;
    return result;
}

// Where the scan of one block stands: the report position is kept as the
// offset (from the block's first byte) of the byte in column 1 of the
// current line, so the byte at offset i is in column i - line_start + 1.
struct block_position {
    scientific_scanner& scanner;
    const char* const begin;
    std::int64_t line_start;

    std::int64_t offset_of(const char* p) const { return static_cast<std::int64_t>(p - begin); }

    void line_end_at(const char* p) {
        if (*p == '\n') {
            scanner.line += 1;
            line_start = offset_of(p) + 1;
        } else if (offset_of(p) == line_start) {
            line_start += 1;  // a carriage return at the start of a line takes no column
        }
    }

    // Leaves the scanner's column at that of the byte at p, less back.
    scan_end leave_at(const char* p, std::int64_t back, scan_end how) {
        scanner.column = offset_of(p) - line_start + 1 - back;
        return how;
    }
};

}  // namespace

scan_end scan_block(scientific_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end) {
    block_position position{scanner, begin, -scanner.column};
    for (const char* p = begin; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (flags_of(c) & (line_feed_flag | carriage_return_flag)) position.line_end_at(p);
        const byte_result result = feed_byte(scanner, c);
        if (result.outcome == byte_outcome::more) [[likely]]
            continue;
        if (result.outcome == byte_outcome::too_long)
            return position.leave_at(p, result.back, scan_end::number_too_long);
        const scan_end taken = take_value(result.value, settings, counters, out);
        if (taken != scan_end::more) return position.leave_at(p, 0, taken);
    }
    return position.leave_at(end, 1, scan_end::more);
}

scan_end finish_input(scientific_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out) {
    // The end of the input finishes a number as a separator would.
    const byte_result result = feed_byte(scanner, ' ');
    if (result.outcome != byte_outcome::value) return scan_end::more;
    return take_value(result.value, settings, counters, out);
}

void report_number_too_long(const scientific_scanner& scanner) {
    std::fprintf(stderr, "Float too big - can not fit in buffer at line %lld, char %lld.",
                 static_cast<long long>(scanner.line), static_cast<long long>(scanner.column));
}

}  // namespace tally
