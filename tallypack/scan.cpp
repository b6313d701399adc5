// The block scanner: it finds the runs of digits and points in each block of
// text and writes their values as raw records.
//
// The scan takes the text 64 bytes at a time: one pass marks which bytes are
// digits, points and line ends, and the numbers are then found from those
// marks, so that finding one number does not wait on the one before. Most
// numbers are converted straight from the block; the rest, and the last
// bytes of a block, go through a byte-by-byte scan. Both give the same
// values, the same report positions and the same output.
#include "scan.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "batch.h"
#include "convert.h"
#include "words.h"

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

// ---- Values to the output -------------------------------------------------

// A number just finished: converted, then as any value.
inline scan_end take_number(const char* digits, std::size_t length, const tool_settings& settings,
                            run_counters& counters, output_buffer& out) {
    return take_value(number_value(digits, length), settings, counters, out);
}

// Where the scan of one block stands: the scanner, for its pending run, and
// the report position.
struct block_scan {
    number_scanner& scanner;
    const char* const end;
    block_position position;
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
            if (c != separator) scan.position.line_end_at(p);
            ++p;
            continue;
        }
        const char* run_end = skip_number_bytes(p, end);
        const std::size_t length = static_cast<std::size_t>(run_end - p);
        if (length > max_number_length) [[unlikely]]
            return scan.position.leave(p + max_number_length + 1, scan_end::number_too_long);
        if (run_end == end) {
            // The separator that finishes it is in a later block.
            std::memcpy(scanner.pending, p, length);
            scanner.pending_length = length;
            break;
        }
        const scan_end taken = take_number(p, length, settings, counters, out);
        if (taken != scan_end::more) [[unlikely]]
            return scan.position.leave(run_end, taken);
        p = run_end;
    }
    return scan.position.leave(end, scan_end::more);
}

// The scan by windows of 64 bytes, while the block holds 32 bytes beyond the
// window, so that up to 25 bytes of a number that starts in it can be read
// as words. A window starts at a byte that does not continue a number, and
// takes the numbers that end in it; the next window starts at the first one
// that does not. Returns more with resume at the first byte not scanned, or
// how the scan ended.
template <precision record_precision, vector_path path>
scan_end scan_windows(block_scan& scan, const tool_settings& settings, run_counters& counters,
                      output_buffer& out, const char* p, const char*& resume) {
    constexpr std::size_t record = record_size(record_precision);
    const char* const end = scan.end;
    window_output<record_precision> w{settings, counters, out};
    w.refill();

    // The AVX2 scan takes the plain windows of short runs, as many in a row
    // as it can, and leaves the others to this loop. It is tried again
    // after some windows here, and after twice as many each time it took
    // only a few, so that text where it leaves most windows (long numbers,
    // or short ones mixed with long) stays with this loop.
    unsigned windows_here = 0;
    unsigned windows_before_avx2 = 0;
    while (static_cast<std::size_t>(end - p) >= chunk_size + 32) {
        if constexpr (path == vector_path::avx2 && has_avx2_window) {
            if (windows_here >= windows_before_avx2) {
                std::size_t written = 0;
                const char* const from = p;
                p = scan_plain_windows_avx2<record_precision>(p, end, scan.position, w.cursor.at(), w.room,
                                                              written);
                w.cursor.used += written * record;
                w.room -= static_cast<std::int64_t>(written);
                const bool took_many = static_cast<std::size_t>(p - from) >= 4 * chunk_size;
                windows_before_avx2 = took_many ? 16 : std::min(2 * windows_before_avx2 + 16, 1024u);
                windows_here = 0;
                if (static_cast<std::size_t>(end - p) < chunk_size + 32) break;
            }
        }
        const chunk_marks marks = mark_chunk(p);
        std::uint64_t starts = marks.numbers & ~(marks.numbers << 1);
        // A run ends at a marked byte whose next byte is not marked; the
        // window cannot tell for its last byte.
        std::uint64_t ends = marks.numbers & ~(marks.numbers >> 1) & (word::all >> 1);
        if constexpr (path == vector_path::avx2 && has_avx2_window) windows_here += 1;
        if (w.room >= static_cast<std::int64_t>(chunk_size / 2) && plain_runs(marks.points, marks.numbers))
            [[likely]] {
            // The usual window: every number in it is converted quickly, and
            // the output has room for all of them.
            const std::size_t used_before = w.cursor.used;
            for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
                const unsigned start = lowest_bit(starts);
                const unsigned length = lowest_bit(ends) + 1 - start;
                encode_record(run_value_in_place<run_integer>(p + start, length, marks.points >> start),
                              record_precision, w.cursor.at());
                w.cursor.used += record;
            }
            w.room -= static_cast<std::int64_t>((w.cursor.used - used_before) / record);
        }
        for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
            const unsigned start = lowest_bit(starts);
            const unsigned length = lowest_bit(ends) + 1 - start;
            const char* const run = p + start;
            const std::uint64_t run_points = (marks.points >> start) & ~(word::all << length);
            const double value = length <= 23 && (run_points & (run_points - 1)) == 0
                                     ? run_value_in_place<run_integer>(run, length, run_points)
                                     : number_value(run, length);  // several points, or long
            if (w.room > 0) {
                w.put(value);
                continue;
            }
            w.sync();
            const scan_end taken = take_value(value, settings, counters, out);
            w.refill();
            if (taken != scan_end::more) {
                scan.position.line_ends_in(p, marks.line_ends & low_bits(start));
                return scan.position.leave(run + length, taken);
            }
        }
        // The first number that does not end in the window, or 64 for none.
        const unsigned advance = static_cast<unsigned>(std::countr_zero(starts));
        if (advance == 0) [[unlikely]] {
            // A run of 64 bytes or more, from the bytes: it ends in the
            // block, or is left pending at its end.
            w.sync();
            const char* const run_end = skip_number_bytes(p, end);
            const std::size_t length = static_cast<std::size_t>(run_end - p);
            if (length > max_number_length)
                return scan.position.leave(p + max_number_length + 1, scan_end::number_too_long);
            if (run_end == end) {
                std::memcpy(scan.scanner.pending, p, length);
                scan.scanner.pending_length = length;
                resume = end;  // nothing left for the byte scan
                return scan_end::more;
            }
            const scan_end taken = take_number(p, length, settings, counters, out);
            w.refill();
            if (taken != scan_end::more) return scan.position.leave(run_end, taken);
            p = run_end;
            continue;
        }
        scan.position.line_ends_in(p, marks.line_ends & low_bits(advance));
        p += advance;
    }
    w.sync();
    resume = p;
    return scan_end::more;
}

}  // namespace

scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end) {
    // An empty block may come as two null pointers, which memcpy must not get.
    if (begin == end) return scan_end::more;
    block_scan scan{scanner, end, position_at(scanner, begin)};
    const char* p = begin;
    if (scanner.pending_length != 0) {
        // Go on with the number that the previous block ended in.
        const char* run_end = skip_number_bytes(p, end);
        const std::size_t length = static_cast<std::size_t>(run_end - p);
        if (scanner.pending_length + length > max_number_length)
            return scan.position.leave(p + (max_number_length + 1 - scanner.pending_length),
                              scan_end::number_too_long);
        std::memcpy(scanner.pending + scanner.pending_length, p, length);
        scanner.pending_length += length;
        if (run_end == end) return scan.position.leave(end, scan_end::more);
        const std::size_t pending_length = scanner.pending_length;
        scanner.pending_length = 0;
        const scan_end taken = take_number(scanner.pending, pending_length, settings, counters, out);
        if (taken != scan_end::more) return scan.position.leave(run_end, taken);
        p = run_end;
    }

    const char* resume = p;  // where the byte scan takes over
    const bool avx2 = scanner.path == vector_path::avx2;
    const scan_end windows =
        settings.precision == precision::float32
            ? (avx2 ? scan_windows<precision::float32, vector_path::avx2>(scan, settings, counters, out, p, resume)
                    : scan_windows<precision::float32, vector_path::portable>(scan, settings, counters, out, p, resume))
            : (avx2 ? scan_windows<precision::float64, vector_path::avx2>(scan, settings, counters, out, p, resume)
                    : scan_windows<precision::float64, vector_path::portable>(scan, settings, counters, out, p, resume));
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

}  // namespace tally
