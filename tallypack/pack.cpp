// Scanning text for numbers and writing them as raw records.
//
// The scan takes the text 64 bytes at a time: one pass marks which bytes are
// digits, points and line ends, and the numbers are then found from those
// marks, so that finding one number does not wait on the one before. Most
// numbers are converted straight from the block with whole-word arithmetic;
// the rest, and the last bytes of a block, go through a byte-by-byte scan.
// Both give the same values, the same report positions and the same output.
#include "pack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <iterator>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tally {

namespace {

// What a byte means to the scanner. Digits and the point make up numbers;
// every other byte, the zero byte and bytes from 128 up included, separates
// them, and line feeds and carriage returns also move the report position.
enum byte_class : unsigned char { separator, number_byte, line_feed, carriage_return };

constexpr std::array<byte_class, 256> byte_classes = [] {
    std::array<byte_class, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = number_byte;
    table['.'] = number_byte;
    table['\n'] = line_feed;
    table['\r'] = carriage_return;
    return table;
}();

inline byte_class class_of(char c) { return byte_classes[static_cast<unsigned char>(c)]; }

inline const char* skip_number_bytes(const char* p, const char* end) {
    while (p < end && class_of(*p) == number_byte) ++p;
    return p;
}

// The place of the lowest set bit of a word that is not zero. std::countr_zero
// must also give 64 for zero, which costs a test and a move on processors
// whose bit scan leaves that case undefined.
inline unsigned lowest_bit(std::uint64_t w) { return static_cast<unsigned>(__builtin_ctzll(w)); }

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Every integer up to 2^53 is a double, and so is every power of ten up to
// 10^22 (5^22 < 2^53).
constexpr std::uint64_t largest_exact_integer = std::uint64_t{1} << 53;
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::size_t largest_exact_power = std::size(exact_powers_of_ten) - 1;

constexpr std::uint64_t integer_powers_of_ten[] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};

// The one rounding of the division of two exact doubles is the correct
// rounding of the decimal. That needs the division done in double precision
// itself: 32-bit x86 builds use SSE2 for it, as the x87 unit's wider
// intermediate result would round twice.
inline double exact_decimal(std::uint64_t integer, double power_of_ten) {
    const double whole = static_cast<double>(static_cast<std::int64_t>(integer));  // < 2^63
    return whole / power_of_ten;
}

// In a run of at most 23 bytes, a point mark at or past 24 is never its own.
constexpr std::uint64_t point_limit = std::uint64_t{1} << 24;

// The divisor of a run by its length + 24 - the place of its first point
// (at most 24): up to 24 the point is past the run and the divisor is 1,
// from 25 on it is 10^(digits after the point).
constexpr std::array<double, 48> run_divisors = [] {
    std::array<double, 48> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = i < 25 ? 1.0 : exact_powers_of_ten[std::min(i - 25, largest_exact_power)];
    return table;
}();

// ---- Eight bytes at a time ------------------------------------------------

// A word holds eight bytes of text, the first in its lowest bits whatever the
// host's byte order. Byte arithmetic keeps to 7 bits, so that nothing
// carries from one byte into the next.
namespace word {

constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t high_bits = ones * 0x80;
constexpr std::uint64_t low_bits = ones * 0x7f;
constexpr std::uint64_t all = ~std::uint64_t{0};

inline std::uint64_t load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i) reversed = reversed << 8 | (w >> (8 * i) & 0xff);
        w = reversed;
    }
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

// The digits of word i of a run (bytes 8i to 8i + 7) as digit values, with
// the run's point cut out: keep_before_point[first_point + 16 - 8 * i] keeps
// the bytes before the point, and the rest come from one byte further on.
// The point is cut out before the bytes are made digit values, so that no
// borrow from it reaches a digit; borrows from bytes after the run only move
// up, into bytes not used. Where the point is changes from number to number,
// so it is chosen by a mask, not by branches the processor would guess wrong.
constexpr std::array<std::uint64_t, 41> keep_before_point = [] {
    std::array<std::uint64_t, 41> table{};
    for (unsigned k = 0; k < table.size(); ++k)
        table[k] = word::first_bytes(word::all, std::clamp(k, 16u, 24u) - 16);
    return table;
}();

inline std::uint64_t run_word(const char* run, unsigned i, unsigned first_point) {
    const std::uint64_t keep = keep_before_point[first_point + 16 - 8 * i];
    return ((word::load(run + 8 * i) & keep) | (word::load(run + 8 * i + 1) & ~keep)) -
           word::ones * '0';
}

// The integer of the first count (1 to 8) digit values of a word.
inline std::uint64_t leading_digits(std::uint64_t values, unsigned count) {
    return word::eight_digits(values << (64 - 8 * count));
}

}  // namespace

// ---- Marks for 64 bytes ---------------------------------------------------

// Portable: eight words of eight bytes.
chunk_marks mark_chunk_by_words(const char* p) {
    chunk_marks marks{0, 0, 0};
    for (unsigned i = 0; i < 8; ++i) {
        const std::uint64_t w = word::load(p + 8 * i);
        const std::uint64_t points = word::equal_to(w, '.');
        const std::uint64_t numbers = word::digits(w) | points;
        const std::uint64_t line_ends = word::equal_to(w, '\n') | word::equal_to(w, '\r');
        marks.numbers |= std::uint64_t{word::gather_high_bits(numbers)} << (8 * i);
        marks.points |= std::uint64_t{word::gather_high_bits(points)} << (8 * i);
        marks.line_ends |= std::uint64_t{word::gather_high_bits(line_ends)} << (8 * i);
    }
    return marks;
}

chunk_marks mark_chunk(const char* p) {
#if defined(__SSE2__)
    // Four compares of 16 bytes each; movemask gathers their results.
    chunk_marks marks{0, 0, 0};
    // A byte minus '0' + 128 is a digit when it is below -118 as a signed
    // byte: the digits go to -128 to -119, every other byte elsewhere.
    const __m128i digit_shift = _mm_set1_epi8(static_cast<char>('0' + 128));
    const __m128i above_digits = _mm_set1_epi8(-118);
    const __m128i point = _mm_set1_epi8('.');
    const __m128i line_feed_byte = _mm_set1_epi8('\n');
    const __m128i carriage_return_byte = _mm_set1_epi8('\r');
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i digits = _mm_cmpgt_epi8(above_digits, _mm_sub_epi8(bytes, digit_shift));
        const __m128i points = _mm_cmpeq_epi8(bytes, point);
        const __m128i line_ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, line_feed_byte),
                                               _mm_cmpeq_epi8(bytes, carriage_return_byte));
        const auto gather = [](__m128i m) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
        };
        marks.numbers |= gather(_mm_or_si128(digits, points)) << (16 * i);
        marks.points |= gather(points) << (16 * i);
        marks.line_ends |= gather(line_ends) << (16 * i);
    }
    return marks;
#else
    return mark_chunk_by_words(p);
#endif
}

namespace {

// Whether every run marked in the window has at most 23 bytes and at most
// one point, so that all take the quick conversion. A point is a second one
// when the mark of an earlier point in its run reaches it: the marks spread
// forward through number bytes, twice as far at each step (31 bytes in
// all), and "through" marks the bytes with 2^k number bytes up to them.
inline bool plain_runs(std::uint64_t points, std::uint64_t numbers) {
    std::uint64_t seen = points;
    std::uint64_t through = numbers;
    for (unsigned step = 1; step < 16; step *= 2) {
        seen |= (seen << step) & through;
        through &= through << step;
    }
    const std::uint64_t long_runs = through & (through << 8);  // 24 number bytes up to here
    seen |= (seen << 16) & through;
    return ((points & (seen << 1)) | long_runs) == 0;
}

// ---- Values to the output -------------------------------------------------

// A value obtained: through the window and, if taken, to the output.
inline scan_end take_value(double value, const tool_settings& settings, run_counters& counters,
                           output_buffer& out) {
    counters.values_taken += 1;
    switch (window_verdict(settings, counters)) {
    case verdict::stop:
        return scan_end::stop;
    case verdict::skip:
        return scan_end::more;
    case verdict::take:
        break;
    }
    char record[8];
    const std::size_t size = encode_record(value, settings.precision, record);
    if (!append_output(out, record, size)) [[unlikely]]
        return scan_end::write_failed;
    counters.values_written += 1;
    return scan_end::more;
}

// A number just finished: converted, then as any value.
inline scan_end take_number(const char* digits, std::size_t length, const tool_settings& settings,
                            run_counters& counters, output_buffer& out) {
    return take_value(number_value(digits, length), settings, counters, out);
}

// How many of the next values the window is sure to take: none while values
// are still being passed over, else those left before the count is reached.
inline std::int64_t sure_takes(const tool_settings& settings, const run_counters& counters) {
    if (settings.seek >= 0 && counters.values_taken < settings.seek) return 0;
    if (settings.count < 0) return no_limit;
    return std::max<std::int64_t>(0, settings.count - counters.values_written);
}

}  // namespace

bool fast_number_value(const char* digits, std::size_t length, double& value) {
    const char* p = digits;
    const char* const end = digits + length;
    std::uint64_t integer = 0;
    // Stopping as soon as the integer passes 2^53 also keeps it from
    // overflowing: 2^53 * 10 + 9 < 2^64.
    for (; p < end && is_digit(*p); ++p) {
        integer = integer * 10 + static_cast<unsigned>(*p - '0');
        if (integer > largest_exact_integer) return false;
    }
    const bool whole_digits = p != digits;
    std::size_t fraction_digits = 0;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        for (; p < end && is_digit(*p); ++p) {
            integer = integer * 10 + static_cast<unsigned>(*p - '0');
            if (integer > largest_exact_integer) return false;
        }
        fraction_digits = static_cast<std::size_t>(p - fraction);
        if (fraction_digits > largest_exact_power) return false;
    }
    if (!whole_digits && fraction_digits == 0) {
        value = 0;  // points only
        return true;
    }
    value = exact_decimal(integer, exact_powers_of_ten[fraction_digits]);
    return true;
}

double library_number_value(const char* digits, std::size_t length) {
    double value = 0;
    // The fixed format reads digits with an optional point and fraction and
    // nothing else, whatever the locale, and stops at a second point.
    const std::from_chars_result result =
        std::from_chars(digits, digits + length, value, std::chars_format::fixed);
    if (result.ec == std::errc::invalid_argument) return 0;  // points only
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double rounds to infinity. (No run of 255 characters
        // is small enough to underflow: the least is 1e-254.)
        for (const char* p = digits; p < result.ptr && *p != '.'; ++p)
            if (*p != '0') return std::numeric_limits<double>::infinity();
        return 0;
    }
    return value;
}

double number_value(const char* digits, std::size_t length) {
    double value;
    if (fast_number_value(digits, length, value)) [[likely]]
        return value;
    return library_number_value(digits, length);
}

namespace {

// The integer of the digits of a run, 1 to 19 of them, with its point (if
// any) at first_point, by words.
inline std::uint64_t integer_by_words(const char* run, unsigned first_point, unsigned digit_count) {
    if (digit_count <= 8) [[likely]]
        return leading_digits(run_word(run, 0, first_point), digit_count);
    const std::uint64_t first = word::eight_digits(run_word(run, 0, first_point));
    if (digit_count <= 16) {
        const unsigned rest = digit_count - 8;
        return first * integer_powers_of_ten[rest] +
               leading_digits(run_word(run, 1, first_point), rest);
    }
    const unsigned rest = digit_count - 16;  // below 10^19, so no overflow
    return (first * integer_powers_of_ten[8] + word::eight_digits(run_word(run, 1, first_point))) *
               integer_powers_of_ten[rest] +
           leading_digits(run_word(run, 2, first_point), rest);
}

#if defined(__SSE2__)
// Byte masks: the 16 bytes from ones_then_zeros + 24 - n keep the first n
// bytes (n up to 24, all from 16 up).
constexpr std::array<unsigned char, 40> ones_then_zeros = [] {
    std::array<unsigned char, 40> table{};
    for (std::size_t i = 0; i < 24; ++i) table[i] = 0xff;
    return table;
}();

inline __m128i first_bytes_kept(unsigned n) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones_then_zeros.data() + 24 - n));
}

// 5^k has an inverse modulo 2^64, as it is odd: x * (2 - a * x) doubles the
// number of right low bits of an inverse x of a, and a is its own inverse
// to 3 bits.
constexpr std::array<std::uint64_t, 16> inverse_powers_of_five = [] {
    std::array<std::uint64_t, 16> table{};
    std::uint64_t power = 1;
    for (auto& inverse : table) {
        std::uint64_t x = power;
        for (int i = 0; i < 5; ++i) x *= 2 - power * x;
        inverse = x;
        power *= 5;
    }
    return table;
}();

// The integer of the digits of a run, 1 to 16 of them, with its point (if
// any) at first_point, with vector arithmetic and no branch: the 16 bytes
// are cut and masked as run_word does, the digits summed as the 16-digit
// integer of the digits followed by 16 - digit_count zeros, and that
// divided exactly by 10^(16 - digit_count): shifted right by as many bits
// and multiplied by the inverse of 5^(16 - digit_count).
inline std::uint64_t integer_by_vectors(const char* run, unsigned first_point,
                                        unsigned digit_count) {
    const __m128i keep = first_bytes_kept(first_point);
    const __m128i bytes =
        _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(run))),
                     _mm_andnot_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 1))));
    const __m128i digits = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')),
                                         first_bytes_kept(digit_count));
    // Pairs, fours and eights, each step a multiply-add of adjacent
    // 16-bit lanes, the first of each pair the more significant.
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours),
                                          _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const std::uint64_t high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const std::uint64_t low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    const unsigned zeros = 16 - digit_count;
    return ((high * integer_powers_of_ten[8] + low) >> zeros) * inverse_powers_of_five[zeros];
}
#endif

// The integer of the digits of a run, 1 to 19 of them, the quickest way the
// build has.
inline std::uint64_t run_integer(const char* run, unsigned first_point, unsigned digit_count) {
#if defined(__SSE2__)
    if (digit_count <= 16) [[likely]]
        return integer_by_vectors(run, first_point, digit_count);
#endif
    return integer_by_words(run, first_point, digit_count);
}

// A run of at most 23 bytes with at most one point, read in place (25 bytes
// from run must be readable). points marks the points from the run's first
// byte on; marks past the run are allowed.
template <std::uint64_t (*integer_of)(const char*, unsigned, unsigned)>
inline double run_value_in_place(const char* run, unsigned length, std::uint64_t points) {
    // The run's point, or a place past its end when it has none: a later
    // run's point, or 24.
    const unsigned first_point = lowest_bit(points | point_limit);
    const unsigned has_point = first_point < length;
    const unsigned digit_count = length - has_point;
    const double divisor = run_divisors[length + 24 - first_point];
    if (digit_count - 1 < 19) [[likely]] {
        const std::uint64_t integer = integer_of(run, first_point, digit_count);
        if (integer <= largest_exact_integer) [[likely]]
            return exact_decimal(integer, divisor);
    }
    return library_number_value(run, length);  // no digits, 20 or more, or past 2^53
}

}  // namespace

double marked_run_value(const char* run, unsigned length, std::uint64_t run_points) {
    return run_value_in_place<run_integer>(run, length, run_points);
}

double marked_run_value_by_words(const char* run, unsigned length, std::uint64_t run_points) {
    return run_value_in_place<integer_by_words>(run, length, run_points);
}

void report_number_too_long(const number_scanner& scanner) {
    std::fprintf(stderr, "Float too big - can not fit in buffer at line %lld, char %lld.",
                 static_cast<long long>(scanner.line), static_cast<long long>(scanner.column));
}

namespace {

// Where the scan of one block stands: the report position is kept as the
// offset (from the block's first byte) of the byte in column 1 of the
// current line, so the byte at offset i is in column i - line_start + 1 and
// nothing is counted per byte.
struct block_scan {
    number_scanner& scanner;
    const char* const begin;
    const char* const end;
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

    // The line ends among the marked bytes of the chunk at p, in order.
    void line_ends_in(const char* p, std::uint64_t marks) {
        for (; marks != 0; marks &= marks - 1) line_end_at(p + lowest_bit(marks));
    }

    // Leaves the scanner's column at that of the byte before next.
    scan_end leave(const char* next, scan_end how) {
        scanner.column = offset_of(next) - line_start;
        return how;
    }
};

// The byte-by-byte scan, for what is left of a block after the chunks, and
// for the numbers the chunks leave to it. Starts at p, a byte that does not
// continue a number; returns at the end of the block or of the run.
scan_end scan_bytes(block_scan& scan, const tool_settings& settings, run_counters& counters,
                    output_buffer& out, const char* p) {
    number_scanner& scanner = scan.scanner;
    const char* const end = scan.end;
    while (p < end) {
        const byte_class c = class_of(*p);
        if (c != number_byte) {
            if (c != separator) scan.line_end_at(p);
            ++p;
            continue;
        }
        const char* run_end = skip_number_bytes(p, end);
        const std::size_t length = static_cast<std::size_t>(run_end - p);
        if (length > max_number_length) [[unlikely]]
            return scan.leave(p + max_number_length + 1, scan_end::number_too_long);
        if (run_end == end) {
            // The separator that finishes it is in a later block.
            std::memcpy(scanner.pending, p, length);
            scanner.pending_length = length;
            break;
        }
        const scan_end taken = take_number(p, length, settings, counters, out);
        if (taken != scan_end::more) [[unlikely]]
            return scan.leave(run_end, taken);
        p = run_end;
    }
    return scan.leave(end, scan_end::more);
}

// The scan by windows of 64 bytes, while the block holds 32 bytes beyond the
// window, so that up to 25 bytes of a number that starts in it can be read
// as words. A window starts at a byte that does not continue a number, and
// takes the numbers that end in it; the next window starts at the first one
// that does not. Returns more with resume at the first byte not scanned, or
// how the scan ended.
template <precision record_precision>
scan_end scan_windows(block_scan& scan, const tool_settings& settings, run_counters& counters,
                      output_buffer& out, const char* p, const char*& resume) {
    constexpr std::size_t record = record_size(record_precision);
    const char* const end = scan.end;

    // Where the output and the counters stand, kept in locals: records are
    // stored through a char pointer, which would make the compiler reload
    // anything kept in memory. room is how many values the window is sure
    // to take and the buffer can hold, so the usual value needs one check.
    char* const records = out.bytes.data();
    std::size_t used = out.used;
    std::int64_t room = 0;
    std::int64_t room_given = 0;
    const auto sync = [&] {
        const std::int64_t written_here = room_given - room;
        out.used = used;
        counters.values_taken += written_here;
        counters.values_written += written_here;
        room_given = room;
    };
    const auto refill = [&] {
        used = out.used;
        room = std::min(sure_takes(settings, counters),
                        static_cast<std::int64_t>((out.bytes.size() - used) / record));
        room_given = room;
    };
    refill();
    // The line ends among the first bytes of the window, up to (not with) byte n.
    const auto below = [](unsigned n) { return ~((word::all << (n / 2)) << (n - n / 2)); };

    while (static_cast<std::size_t>(end - p) >= chunk_size + 32) {
        const chunk_marks marks = mark_chunk(p);
        std::uint64_t starts = marks.numbers & ~(marks.numbers << 1);
        // A run ends at a marked byte whose next byte is not marked; the
        // window cannot tell for its last byte.
        std::uint64_t ends = marks.numbers & ~(marks.numbers >> 1) & (word::all >> 1);
        if (room >= static_cast<std::int64_t>(chunk_size / 2) && plain_runs(marks.points, marks.numbers))
            [[likely]] {
            // The usual window: every number in it is converted quickly, and
            // the output has room for all of them.
            const std::size_t used_before = used;
            for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
                const unsigned start = lowest_bit(starts);
                const unsigned length = lowest_bit(ends) + 1 - start;
                encode_record(run_value_in_place<run_integer>(p + start, length, marks.points >> start),
                              record_precision, records + used);
                used += record;
            }
            room -= static_cast<std::int64_t>((used - used_before) / record);
        }
        for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
            const unsigned start = lowest_bit(starts);
            const unsigned length = lowest_bit(ends) + 1 - start;
            const char* const run = p + start;
            const std::uint64_t run_points = (marks.points >> start) & ~(word::all << length);
            const double value = length <= 23 && (run_points & (run_points - 1)) == 0
                                     ? run_value_in_place<run_integer>(run, length, run_points)
                                     : number_value(run, length);  // several points, or long
            if (room > 0) {
                encode_record(value, record_precision, records + used);
                used += record;
                room -= 1;
                continue;
            }
            sync();
            const scan_end taken = take_value(value, settings, counters, out);
            refill();
            if (taken != scan_end::more) {
                scan.line_ends_in(p, marks.line_ends & below(start));
                return scan.leave(run + length, taken);
            }
        }
        // The first number that does not end in the window, or 64 for none.
        const unsigned advance = static_cast<unsigned>(std::countr_zero(starts));
        if (advance == 0) [[unlikely]] {
            // A run of 64 bytes or more, from the bytes: it ends in the
            // block, or is left pending at its end.
            sync();
            const char* const run_end = skip_number_bytes(p, end);
            const std::size_t length = static_cast<std::size_t>(run_end - p);
            if (length > max_number_length)
                return scan.leave(p + max_number_length + 1, scan_end::number_too_long);
            if (run_end == end) {
                std::memcpy(scan.scanner.pending, p, length);
                scan.scanner.pending_length = length;
                resume = end;  // nothing left for the byte scan
                return scan_end::more;
            }
            const scan_end taken = take_number(p, length, settings, counters, out);
            refill();
            if (taken != scan_end::more) return scan.leave(run_end, taken);
            p = run_end;
            continue;
        }
        scan.line_ends_in(p, marks.line_ends & below(advance));
        p += advance;
    }
    sync();
    resume = p;
    return scan_end::more;
}

}  // namespace

scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end) {
    // An empty block may come as two null pointers, which memcpy must not get.
    if (begin == end) return scan_end::more;
    block_scan scan{scanner, begin, end, -scanner.column};
    const char* p = begin;
    if (scanner.pending_length != 0) {
        // Go on with the number that the previous block ended in.
        const char* run_end = skip_number_bytes(p, end);
        const std::size_t length = static_cast<std::size_t>(run_end - p);
        if (scanner.pending_length + length > max_number_length)
            return scan.leave(p + (max_number_length + 1 - scanner.pending_length),
                              scan_end::number_too_long);
        std::memcpy(scanner.pending + scanner.pending_length, p, length);
        scanner.pending_length += length;
        if (run_end == end) return scan.leave(end, scan_end::more);
        const std::size_t pending_length = scanner.pending_length;
        scanner.pending_length = 0;
        const scan_end taken = take_number(scanner.pending, pending_length, settings, counters, out);
        if (taken != scan_end::more) return scan.leave(run_end, taken);
        p = run_end;
    }

    const char* resume = p;  // where the byte scan takes over
    const scan_end windows =
        settings.precision == precision::float32
            ? scan_windows<precision::float32>(scan, settings, counters, out, p, resume)
            : scan_windows<precision::float64>(scan, settings, counters, out, p, resume);
    if (windows != scan_end::more) return windows;
    return scan_bytes(scan, settings, counters, out, resume);
}

scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out) {
    if (scanner.pending_length == 0) return scan_end::more;
    const std::size_t length = scanner.pending_length;
    scanner.pending_length = 0;
    return take_number(scanner.pending, length, settings, counters, out);
}

namespace {

// The end of a run cut short: the values written so far are flushed so that
// they stay in the output.
outcome end_early(const tool_settings& settings, output_buffer& out, scan_end end,
                  const number_scanner& scanner) {
    if (end == scan_end::number_too_long) report_number_too_long(scanner);
    if (end == scan_end::write_failed || !flush_output(out)) report_write_error(settings);
    return {false, exit_failure};
}

}  // namespace

outcome pack_text(const tool_settings& settings, run_counters& counters, output_buffer& out) {
    number_scanner scanner;
    std::vector<char> block(input_block_size);
    for (;;) {
        const read_result got = read_block(settings, block.data(), block.size());
        const char* p = block.data();
        const char* const end = p + got.size;
        while (p < end) {
            // Progress lines fall due only at the first byte of a segment, so
            // they come out before that byte is looked at, as they would if
            // progress were checked after every byte.
            counters.bytes_consumed += 1;
            advance_progress(settings, counters);
            const std::int64_t quiet = counters.next_progress_at - counters.bytes_consumed;
            const std::int64_t left = end - p;
            const std::int64_t length = quiet < left ? quiet : left;
            counters.bytes_consumed += length - 1;
            const scan_end scanned = scan_block(scanner, settings, counters, out, p, p + length);
            if (scanned == scan_end::stop) return carry_on;
            if (scanned != scan_end::more) return end_early(settings, out, scanned, scanner);
            p += length;
        }
        if (got.failed) {
            // A number cut by the failed read is dropped, never guessed at.
            report_read_error(settings);
            if (!flush_output(out)) report_write_error(settings);
            return {false, exit_failure};
        }
        if (got.size < block.size()) break;
    }
    const scan_end last = finish_input(scanner, settings, counters, out);
    if (last == scan_end::write_failed) return end_early(settings, out, last, scanner);
    return carry_on;
}

}  // namespace tally
