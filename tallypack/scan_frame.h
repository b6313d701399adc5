// What both of tallypack's scanners (the default one and that of
// -scientific) share: how a scan ends, where it stands for the over-long
// number report, the count of numbers a line for -linelength, and the
// output of a window scan.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tally.h"
#include "words.h"

namespace tally {

// A number is at most this many digits and points long.
constexpr std::size_t max_number_length = 255;

// The scanners take text in chunks of 64 bytes and mark them first; bit i of
// each mask stands for byte i of the chunk.
constexpr std::size_t chunk_size = 64;

enum class scan_end { more, stop, number_too_long, write_failed, row_fault };

// Where the scan of one block stands, for the over-long number report of
// either scanner. The position is kept as the offset (from the block's first
// byte) of the byte in column 1 of the current line, so the byte at offset i
// is in column i - line_start + 1 and nothing is counted per byte; the line
// count and, between blocks, the column are the scanner's.
struct block_position {
    std::int64_t& line;
    std::int64_t& column;
    const char* const begin;
    std::int64_t line_start;

    std::int64_t offset_of(const char* p) const { return static_cast<std::int64_t>(p - begin); }

    void line_end_at(const char* p) {
        if (*p == '\n') {
            line += 1;
            line_start = offset_of(p) + 1;
        } else if (offset_of(p) == line_start) {
            line_start += 1;  // a carriage return at the start of a line takes no column
        }
    }

    // The line ends among the marked bytes (bit i for byte i) of the 64 at p, in order.
    void line_ends_in(const char* p, std::uint64_t marks) {
        for (; marks != 0; marks &= marks - 1) line_end_at(p + lowest_bit(marks));
    }

    // Leaves the scanner's column at that of the byte back bytes before the
    // one before next.
    scan_end leave(const char* next, scan_end how, std::int64_t back = 0) {
        column = offset_of(next) - back - line_start;
        return how;
    }
};

// The position at the start of a block, for a scanner with a line and a column.
template <typename scanner_type>
block_position position_at(scanner_type& scanner, const char* begin) {
    return {scanner.line, scanner.column, begin, -scanner.column};
}

// Prints the over-long number report for a scanner's line and column.
void report_number_too_long(std::int64_t line, std::int64_t column);

// ---- Rows of -linelength ----------------------------------------------------

// The numbers of the current line, for "-linelength N" (N of 1 or more):
// every line that holds a number must hold exactly N. A line is the bytes up
// to and with a line feed, or those after the last one. A number belongs to
// the line of its bytes, none of which is a line feed, and is counted when
// it is finished, before the value window sees it, so that a row fault comes
// before a -count stop on the same number. The lines are counted here, apart
// from the report position, as each scanner counts those in bulk.
struct row_count {
    std::int64_t numbers = 0;      // on the current line so far
    std::int64_t lines_ended = 0;  // line feeds so far
    // The line that did not hold N numbers, counted from 1, and how many it
    // holds (N + 1 when found at its (N+1)-th number).
    std::int64_t fault_line = 0;
    std::int64_t fault_numbers = 0;
};

// Keeps the fault for the report; false, which the callers hand on.
inline bool row_fault_at(row_count& rows, std::int64_t line, std::int64_t numbers) {
    rows.fault_line = line;
    rows.fault_numbers = numbers;
    return false;
}

// A number just finished: false when it is one too many for its line.
inline bool count_row_number(row_count& rows, std::int64_t length) {
    rows.numbers += 1;
    if (rows.numbers > length) [[unlikely]]
        return row_fault_at(rows, rows.lines_ended + 1, rows.numbers);
    return true;
}

// A line feed: false when the line it ends holds numbers, but fewer than N.
inline bool end_row(row_count& rows, std::int64_t length) {
    const std::int64_t numbers = rows.numbers;
    rows.numbers = 0;
    rows.lines_ended += 1;
    if (numbers != 0 && numbers != length) [[unlikely]]
        return row_fault_at(rows, rows.lines_ended, numbers);
    return true;
}

// The end of the input ends a last line that has no line feed.
inline bool end_last_row(row_count& rows, std::int64_t length) {
    if (rows.numbers != 0 && rows.numbers != length) return row_fault_at(rows, rows.lines_ended + 1, rows.numbers);
    return true;
}

// The line feeds of a window's marks below bit `to`, each the end of a
// line, taken out of the marks: false at a row fault.
inline bool end_rows_below(row_count& rows, std::int64_t length, std::uint64_t& feeds, unsigned to) {
    for (std::uint64_t passed = feeds & low_bits(to); passed != 0; passed &= passed - 1) {
        feeds &= feeds - 1;
        if (!end_row(rows, length)) return false;
    }
    return true;
}

// The numbers and line feeds of a window of 64 bytes at once: numbers marks
// one byte of each number the window finishes, feeds the line feeds it
// passes, and a number is on a feed's line when its mark is below the
// feed's. True, with the count moved past the window, when every line holds
// N; else false with the count as it was, the fault's line and count set,
// and fault_at the bit of the fault (the (N+1)-th number's mark, or the feed
// of a short line): the numbers marked below it come before the fault.
// The bits are counted with the builtins: the std::popcount and
// std::countr_zero templates, if first instantiated here, change GCC's
// register choices in the window loops without -linelength that use them.
inline bool count_window_rows(row_count& rows, std::int64_t length, std::uint64_t numbers, std::uint64_t feeds,
                              unsigned& fault_at) {
    std::int64_t on_line = rows.numbers;
    std::int64_t lines = rows.lines_ended;
    for (; feeds != 0; feeds &= feeds - 1) {
        const std::uint64_t before = numbers & (feeds ^ (feeds - 1));  // up to this feed
        numbers ^= before;
        const std::int64_t held = on_line + __builtin_popcountll(before);
        if (held != length && held != 0) [[unlikely]] {
            if (held < length) {
                fault_at = lowest_bit(feeds);
                return row_fault_at(rows, lines + 1, held);
            }
            numbers = before;
            break;
        }
        on_line = 0;
        lines += 1;
    }
    const std::int64_t held = on_line + __builtin_popcountll(numbers);
    if (held > length) [[unlikely]] {
        // The (N+1)-th: the mark after the N - on_line first ones.
        for (std::int64_t k = on_line; k < length; ++k) numbers &= numbers - 1;
        fault_at = lowest_bit(numbers);
        return row_fault_at(rows, lines + 1, length + 1);
    }
    rows.numbers = held;
    rows.lines_ended = lines;
    return true;
}

// Prints the row fault of a run with "-linelength length".
void report_row_fault(const row_count& rows, std::int64_t length);

// A value through the window and, if taken, to the output as the record
// that encode (char* record, returning its size) writes.
template <typename record_encoder>
scan_end take_encoded_value(const tool_settings& settings, run_counters& counters, output_buffer& out,
                            record_encoder encode) {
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
    const std::size_t size = encode(record);
    if (!append_output(out, record, size)) [[unlikely]]
        return scan_end::write_failed;
    counters.values_written += 1;
    return scan_end::more;
}

// A value obtained by either scanner: through the window and, if taken, to
// the output in the run's record format and byte order.
inline scan_end take_value(double value, const tool_settings& settings, run_counters& counters,
                           output_buffer& out) {
    return take_encoded_value(settings, counters, out, [&](char* record) {
        return encode_record(value, settings.precision, record, settings.byte_order);
    });
}

// The same for the window scans, whose record format is fixed at compile
// time: the code of the other formats stays out of their loops.
template <precision record_precision>
scan_end take_window_value(double value, const tool_settings& settings, run_counters& counters,
                           output_buffer& out) {
    return take_encoded_value(settings, counters, out, [&](char* record) {
        return encode_record(value, record_precision, record, settings.byte_order);
    });
}

// Reverses the bytes of each record of a format among size bytes.
template <precision record_precision>
void byte_swap_records(char* bytes, std::size_t size) {
    using word = std::conditional_t<
        record_size(record_precision) == 8, std::uint64_t,
        std::conditional_t<record_size(record_precision) == 4, std::uint32_t, std::uint16_t>>;
    for (std::size_t at = 0; at < size; at += sizeof(word)) {
        word bits;
        std::memcpy(&bits, bytes + at, sizeof bits);
        bits = byte_swapped(bits);
        std::memcpy(bytes + at, &bits, sizeof bits);
    }
}

// The output of a window scan, kept in locals while the windows are scanned
// (see output_cursor). room is how many values the window is sure to take
// and the buffer can hold, so the usual value needs one check (put); any
// other value, and any step that writes to the buffer or the counters
// itself, comes between sync, which hands the values written to the buffer
// and the counters, and refill, which takes the buffer back. The loops
// write their records little-endian; for big-endian records sync reverses
// the bytes of those written since the last sync or refill in one pass,
// which costs far less than a loop of its own for each byte order.
template <precision record_precision>
struct window_output {
    static constexpr std::size_t record = record_size(record_precision);
    const tool_settings& settings;
    run_counters& counters;
    output_buffer& out;
    output_cursor cursor = cursor_of(out);
    std::int64_t room = 0;
    std::int64_t room_given = 0;

    // The buffer's count of bytes used is that of the last sync or refill,
    // so the records after it are the loop's.
    void sync() {
        const std::int64_t written_here = room_given - room;
        if (settings.byte_order == byte_order::big) [[unlikely]]
            byte_swap_records<record_precision>(cursor.bytes + out.used, cursor.used - out.used);
        cursor.store(out);
        counters.values_taken += written_here;
        counters.values_written += written_here;
        room_given = room;
    }

    void refill() {
        cursor.load(out);
        room = std::min(sure_takes(settings, counters), static_cast<std::int64_t>(cursor.room() / record));
        room_given = room;
    }

    // A value the window is sure to take, when room > 0.
    void put(double value) {
        encode_record(value, record_precision, cursor.at());
        cursor.used += record;
        room -= 1;
    }

    // A value when room is 0: through the window as take_value has it.
    scan_end take(double value) {
        sync();
        const scan_end taken = take_window_value<record_precision>(value, settings, counters, out);
        refill();
        return taken;
    }
};

}  // namespace tally
