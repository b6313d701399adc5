// The default scanner's window loop, one run at a time, written once for
// every target. A target unit includes it inside its region, after the
// headers it builds on (plain_scan.h and what that includes) and its
// kernels (mark_chunk).
#pragma once

#include "generic/two_byte_values.h"

namespace tally::TALLY_TARGET {

// Scans the windows of 64 bytes from p (when counted, at most `windows` of
// them), while the block holds 32 bytes beyond the window, so that up to 25
// bytes of a number that starts in it can be read as words. A window starts
// at a byte that does not continue a number, and takes the numbers that end
// in it; the next window starts at the first one that does not. With rows,
// the numbers of each line are counted for -linelength (a window's at once,
// from its marks), and a window with a row fault takes the numbers before
// it and ends the scan. Returns more with p at the first byte not scanned
// (the block's end when a number is left pending there), or how the scan
// ended.
template <precision record_precision, bool counted, bool rows>
scan_end scan_windows_run_by_run(plain_block_scan& scan, window_output<record_precision>& w, const char*& p,
                                 unsigned windows) {
    constexpr std::size_t record = record_size(record_precision);
    const char* const end = scan.end;
    for (; (!counted || windows != 0) && static_cast<std::size_t>(end - p) >= chunk_size + 32; --windows) {
        const chunk_marks marks = mark_chunk(p);
        std::uint64_t starts = marks.numbers & ~(marks.numbers << 1);
        // A run ends at a marked byte whose next byte is not marked; the
        // window cannot tell for its last byte.
        std::uint64_t ends = marks.numbers & ~(marks.numbers >> 1) & (word::all >> 1);
        bool row_fault = false;
        if constexpr (rows) {
            // The line feeds are all before the first number that does not
            // end here, as the bytes from there on are number bytes.
            unsigned fault_at = 0;
            if (!count_window_rows(scan.scanner.rows, w.settings.line_length, ends, line_feed_marks(p), fault_at))
                [[unlikely]] {
                ends &= low_bits(fault_at);
                row_fault = true;
            }
        }
        if (w.room >= static_cast<std::int64_t>(chunk_size / 2) && plain_runs(marks.points, marks.numbers))
            [[likely]] {
            // The usual window: every number in it is converted quickly, and
            // the output has room for all of them.
            const std::size_t used_before = w.cursor.used;
            if constexpr (record == 2) {
                // The window's values first, then their records: the
                // rounding to a 2-byte format is a longer chain after each
                // division than the processor's conversion to float32, and
                // apart from the scan the roundings of the values overlap.
                // They are rounded four at a time, the last four filled up
                // with zeros, and stored straight to the output, which has
                // room for the records of a whole window; the cursor moves
                // past the window's own.
                double values[chunk_size / 2 + 3];
                std::size_t count = 0;
                for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
                    const unsigned start = lowest_bit(starts);
                    const unsigned length = lowest_bit(ends) + 1 - start;
                    values[count++] = run_value_in_place<run_integer>(p + start, length, marks.points >> start);
                }
                for (std::size_t i = 0; i < 3; ++i) values[count + i] = 0;
                char* const records = w.cursor.at();
                for (std::size_t i = 0; i < count; i += 4)
                    store_two_byte_records_of_four<record_precision>(values + i, records + i * record);
                w.cursor.used += count * record;
            } else {
                for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
                    const unsigned start = lowest_bit(starts);
                    const unsigned length = lowest_bit(ends) + 1 - start;
                    encode_record(run_value_in_place<run_integer>(p + start, length, marks.points >> start),
                                  record_precision, w.cursor.at());
                    w.cursor.used += record;
                }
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
            const scan_end taken = w.take(value);
            if (taken != scan_end::more) {
                scan.position.line_ends_in(p, marks.line_ends & low_bits(start));
                return scan.position.leave(run + length, taken);
            }
        }
        if (rows && row_fault) {
            w.sync();
            return scan_end::row_fault;
        }
        // The first number that does not end in the window, or 64 for none.
        const unsigned advance = static_cast<unsigned>(std::countr_zero(starts));
        if (advance == 0) [[unlikely]] {
            // A run of 64 bytes or more, from the bytes: it ends in the
            // block, or is left pending at its end.
            const char* const run_end = skip_number_bytes(p, end);
            const std::size_t length = static_cast<std::size_t>(run_end - p);
            if (length > max_number_length) {
                w.sync();
                return scan.position.leave(p + max_number_length + 1, scan_end::number_too_long);
            }
            if (run_end == end) {
                std::memcpy(scan.scanner.pending, p, length);
                scan.scanner.pending_length = length;
                p = end;
                return scan_end::more;
            }
            if (rows && !count_row_number(scan.scanner.rows, w.settings.line_length)) {
                w.sync();
                return scan_end::row_fault;
            }
            const scan_end taken = w.take(number_value(p, length));
            if (taken != scan_end::more) return scan.position.leave(run_end, taken);
            p = run_end;
            continue;
        }
        scan.position.line_ends_in(p, marks.line_ends & low_bits(advance));
        p += advance;
    }
    return scan_end::more;
}

// The window scan of a block from p, for a target without a batch
// conversion: every window one run at a time, with rows counted for
// -linelength or not. Returns more with resume at the first byte not
// scanned, or how the scan ended.
template <precision record_precision, bool rows>
scan_end scan_plain_windows(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                            output_buffer& out, const char* p, const char*& resume) {
    window_output<record_precision> w{settings, counters, out};
    w.refill();
    const scan_end scanned = scan_windows_run_by_run<record_precision, false, rows>(scan, w, p, 0);
    if (scanned != scan_end::more) return scanned;
    w.sync();
    resume = p;
    return scan_end::more;
}

}  // namespace tally::TALLY_TARGET
