// tallypack's block scanner: every run of digits and points in the text is
// one number, converted to a double and written as a raw record.
#pragma once

#include <algorithm>

#include "tally.h"
#include "vector_path.h"
#include "words.h"

namespace tally {

// A number is at most this many digits and points long.
constexpr std::size_t max_number_length = 255;

struct number_scanner {
    // The digits and points of a number that began in an earlier block.
    char pending[max_number_length];
    std::size_t pending_length = 0;
    // Where the latest byte is, for the over-long number report: line feeds
    // so far, and the byte's place in its line counted from 1, where
    // carriage returns at the start of a line are not counted.
    std::int64_t line = 0;
    std::int64_t column = 0;
    // The vector instructions the scan uses; the tests set each in turn.
    vector_path path = chosen_vector_path();
};

enum class scan_end { more, stop, number_too_long, write_failed };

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

// A value obtained by either scanner (the default one or that of
// -scientific): through the window and, if taken, to the output.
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
    const std::size_t size = encode_record(value, settings.precision, record, settings.byte_order);
    if (!append_output(out, record, size)) [[unlikely]]
        return scan_end::write_failed;
    counters.values_written += 1;
    return scan_end::more;
}

// The output of a window scan, kept in locals while the windows are scanned
// (see output_cursor). room is how many values the window is sure to take
// and the buffer can hold, so the usual value needs one check; sync hands
// the values written to the buffer and the counters, refill takes the
// buffer back after a value went through take_value.
template <precision record_precision>
struct window_output {
    static constexpr std::size_t record = record_size(record_precision);
    const tool_settings& settings;
    run_counters& counters;
    output_buffer& out;
    output_cursor cursor = cursor_of(out);
    std::int64_t room = 0;
    std::int64_t room_given = 0;

    void sync() {
        const std::int64_t written_here = room_given - room;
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
};

// The scanner takes text in chunks of 64 bytes and marks them first; bit i
// of each mask stands for byte i of the chunk.
constexpr std::size_t chunk_size = 64;

struct chunk_marks {
    std::uint64_t numbers;    // digits and points
    std::uint64_t points;
    std::uint64_t line_ends;  // line feeds and carriage returns
};

// The marks of the 64 bytes at p, with the processor's vector compares where
// the build has them.
chunk_marks mark_chunk(const char* p);

// The same marks with plain 64-bit words, for any processor.
chunk_marks mark_chunk_by_words(const char* p);

// Whether every run marked in the window has at most 23 bytes and at most
// one point, so that all take the quick conversion; long_bytes is set to the
// number bytes with 16 number bytes before them (those of runs of 17 bytes
// and more). A point is a second one when the mark of an earlier point in
// its run reaches it: the marks spread forward through number bytes, twice
// as far at each step (31 bytes in all), and "through" marks the bytes with
// 2^k number bytes up to them.
inline bool plain_runs(std::uint64_t points, std::uint64_t numbers, std::uint64_t& long_bytes) {
    std::uint64_t seen = points;
    std::uint64_t through = numbers;
    for (unsigned step = 1; step < 16; step *= 2) {
        seen |= (seen << step) & through;
        through &= through << step;
    }
    long_bytes = through & (through << 1);
    const std::uint64_t long_runs = through & (through << 8);  // 24 number bytes up to here
    seen |= (seen << 16) & through;
    return ((points & (seen << 1)) | long_runs) == 0;
}

inline bool plain_runs(std::uint64_t points, std::uint64_t numbers) {
    std::uint64_t long_bytes;
    return plain_runs(points, numbers, long_bytes);
}

// Scans bytes that follow those of earlier calls. Numbers are finished by the
// separator after them, so a number at the end of the bytes stays pending.
scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end);

// Finishes a number still pending when the input ends.
scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out);

}  // namespace tally
