// What both of tallypack's scanners (the default one and that of
// -scientific) share: how a scan ends, where it stands for the over-long
// number report, and the output of a window scan.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tally.h"
#include "words.h"

namespace tally {

// A number is at most this many digits and points long.
constexpr std::size_t max_number_length = 255;

// The scanners take text in chunks of 64 bytes and mark them first; bit i of
// each mask stands for byte i of the chunk.
constexpr std::size_t chunk_size = 64;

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

// The same for the window scans, whose records are little-endian and of a
// format fixed at compile time: the code of the other formats stays out of
// their loops.
template <precision record_precision>
scan_end take_window_value(double value, const tool_settings& settings, run_counters& counters,
                           output_buffer& out) {
    return take_encoded_value(settings, counters, out,
                              [&](char* record) { return encode_record(value, record_precision, record); });
}

// The output of a window scan, kept in locals while the windows are scanned
// (see output_cursor). room is how many values the window is sure to take
// and the buffer can hold, so the usual value needs one check (put); any
// other value, and any step that writes to the buffer or the counters
// itself, comes between sync, which hands the values written to the buffer
// and the counters, and refill, which takes the buffer back.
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

    // A value when room is 0: through the window as take_value has it.
    scan_end take(double value) {
        sync();
        const scan_end taken = take_window_value<record_precision>(value, settings, counters, out);
        refill();
        return taken;
    }
};

}  // namespace tally
