/*
 * Turns text into numbers one byte at a time, keeping what is in progress in the scanner so that a
 * block may end anywhere. feed_byte either extends the held text, or computes the finished value,
 * returns to idle and offers the same byte to start_at. feed_bytes drives it over a range: it
 * moves the report position, counts rows when asked, and passes each value to take_value. A number
 * is known to be complete only when the byte after it arrives.
 */
#include "scientific_machine.h"

#include <cstdint>
#include <string_view>

#include "decimal_value.h"
#include "scientific_bytes.h"

namespace tally::scientific {

namespace {

// Bits 51 to 62: the whole exponent field and the top bit of the fraction, with the sign bit left
// clear for with_sign to settle.
constexpr std::uint64_t quiet_nan_bits = std::uint64_t{0xfff} << 51;

// The words, in lower case: inf is the first three letters of infinity.
constexpr std::string_view infinity_word = "infinity";
constexpr std::string_view nan_word = "nan";

// The value of a whole word: "inf" and "infinity" give infinity, "nan" the
// default quiet NaN, each with the sign read before it.
double word_value(const scientific_scanner& scanner) {
    const bool negative = scanner.text[0] == '-';
    const bool signed_word = negative || scanner.text[0] == '+';
    const bool nan = (scanner.text[signed_word ? 1 : 0] | 0x20) == 'n';
    return decimal::with_sign(negative, nan ? quiet_nan_bits : decimal::infinity_bits);
}

// Starts a number, a sign or a word at a byte when nothing is in progress.
inline void start_at(scientific_scanner& s, unsigned char c, unsigned flags) {
    // Still the byte before c, since feed_byte updates previous only after this call.
    const unsigned previous = flags_of(s.previous);
    if (flags & digit_flag) {
        s.state = scientific_state::run;
        s.run_has_point = false;
    } else if (flags & point_flag) {
        s.state = scientific_state::point;
    } else if ((flags & sign_flag) && !(previous & blocks_sign)) {
        // In "5-3" the minus follows a digit, so it only separates and the values are 5 and 3; in
        // "--5" the second minus starts afresh and gives -5.
        s.state = scientific_state::sign;
    } else if ((flags & word_start_flag) && !(previous & joins_word)) {
        s.state = scientific_state::word;
    } else {
        return;  // a separator
    }
    s.text[0] = static_cast<char>(c);
    s.length = 1;
}

// No bounds check here: digits and points pass too_long first, and a run of 255 plus an unchecked
// e and sign just fills the 257 bytes of text.
inline void append(scientific_scanner& s, unsigned char c) { s.text[s.length++] = static_cast<char>(c); }

}  // namespace

// Out of line: the byte scan and the window scan call it only on their rare
// paths.
[[gnu::noinline]] byte_result feed_byte(scientific_scanner& s, unsigned char c) {
    const unsigned flags = flags_of(c);
    byte_result result{byte_outcome::more, 0, 0};
    // Converts at once, because start_at may overwrite text[0] with the byte that ended the
    // number.
    const auto finish = [&](std::size_t length) {
        result = {byte_outcome::value, decimal_number_value(s.text, length), 0};
    };
    // A character that would make the number longer than allowed, counted
    // with those of an exponent mark and sign still held back.
    const auto too_long = [&](std::size_t length_with_byte) {
        if (length_with_byte <= max_number_length) return false;
        // After 255 digits, "e-7" reaches length 258 at the 7, so back is 2 and points at the e,
        // the 256th character.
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
                    // "1.2.3" keeps value_length 3 and yields 1.2; the dropped tail still counts
                    // towards the length limit.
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
            // Remembers where the plain number ends in case no exponent digit follows: "1ex"
            // yields 1.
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
        // Only one sign may follow the mark. In "1e+-5" the minus finishes 1 and then starts -5.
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
        // The size test comes first so that word[letters] is not read past the end of a complete
        // word.
        if ((flags & letter_flag) && letters < word.size() && (c | 0x20) == word[letters]) {
            append(s, c);
            s.previous = c;
            return result;
        }
        // Three letters are enough for inf or nan, eight for infinity; "infin" and "nan1" yield
        // nothing.
        const bool whole = (letters == 3 || letters == word.size()) && !(flags & joins_word);
        if (whole) result = {byte_outcome::value, word_value(s), 0};
        break;
    }
    }
    // Reached by every byte that did not extend the text, so one byte can both finish a value and
    // begin the next: the second point in "1e5.2" does.
    s.state = scientific_state::idle;
    start_at(s, c, flags);
    s.previous = c;
    return result;
}

template <bool rows>
scan_end feed_bytes(block_scan& scan, const tool_settings& settings, run_counters& counters, output_buffer& out,
                    const char*& p, const char* limit, const char* clean_from) {
    scientific_scanner& scanner = scan.scanner;
    // A line feed ends its line after the number it finishes, if any.
    const auto line_fault = [&](unsigned char c) {
        return rows && c == '\n' && !end_row(scanner.rows, settings.line_length);
    };
    for (; p < limit; ++p) {
        // Idle alone is not enough: after the minus of "5-3" nothing is in progress, yet the byte
        // before is still one that numbers are made of.
        if (p >= clean_from && scanner.state == scientific_state::idle &&
            !(flags_of(scanner.previous) & token_flags))
            break;
        const auto c = static_cast<unsigned char>(*p);
        // Done before the byte is fed, so that a stop on a value finished by a line feed leaves
        // the position on the new line.
        if (flags_of(c) & (line_feed_flag | carriage_return_flag)) scan.position.line_end_at(p);
        const byte_result result = feed_byte(scanner, c);
        if (result.outcome == byte_outcome::more) [[likely]] {
            if (line_fault(c)) return scan.position.leave(p + 1, scan_end::row_fault);
            continue;
        }
        if (result.outcome == byte_outcome::too_long)
            return scan.position.leave(p + 1, scan_end::number_too_long, result.back);
        if (rows && !count_row_number(scanner.rows, settings.line_length))
            return scan.position.leave(p + 1, scan_end::row_fault);
        const scan_end taken = take_value(result.value, settings, counters, out);
        if (taken != scan_end::more) return scan.position.leave(p + 1, taken);
        // With N = 2, the line feed of "1 2\n" finishes the 2, which must be counted first;
        // otherwise end_row would see one number and report a fault.
        if (line_fault(c)) return scan.position.leave(p + 1, scan_end::row_fault);
    }
    // The column is not stored here; the caller goes on with the same position and stores it at
    // the block's end.
    return scan_end::more;
}

// The template's body is visible only in this unit, so both forms are instantiated here for
// callers elsewhere to link to.
template scan_end feed_bytes<false>(block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*&,
                                    const char*, const char*);
template scan_end feed_bytes<true>(block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*&,
                                   const char*, const char*);

}  // namespace tally::scientific
