// The default scanner's window loop for a target with a batch conversion
// (convert_runs, convert_wide_runs, convert_large_runs): the windows of
// plain runs many at a time, the others one run at a time. A target unit
// includes it inside its region after generic/plain_windows.h and its
// kernels.
#pragma once

namespace tally::TALLY_TARGET {

// Scans the windows of 64 bytes from p on (a byte that does not continue a
// number) as scan_windows_run_by_run does, as long as each holds plain runs
// only (at most 23 bytes, one point at most), the block holds 32 bytes
// beyond it, and room (the values the output window is sure to take and the
// buffer can hold) is 32 or more. Writes the records at out, moves the
// position past the line ends scanned, and gives the number of records
// (written) and the first byte not scanned: the start of a window it left
// to the run-by-run loop, or of the block's last bytes. Given the rows
// (the row count and N of -linelength), the numbers of each window's lines
// are counted, and a window with a row fault is left to the run-by-run
// loop; without them the loop has no more parameters than it needs.
template <precision record_precision, typename... row_count_and_length>
const char* scan_batch_windows(const char* p, const char* end, block_position& position, char* out, std::int64_t room,
                               std::size_t& written, row_count_and_length&... rows) {
    constexpr std::size_t record = record_size(record_precision);
    std::size_t count = 0;
    large_runs large;
    while (static_cast<std::size_t>(end - p) >= chunk_size + 32 && room >= static_cast<std::int64_t>(chunk_size / 2)) {
        const chunk_marks marks = mark_chunk(p);
        std::uint64_t long_bytes;
        if (!plain_runs(marks.points, marks.numbers, long_bytes)) [[unlikely]]
            break;
        std::uint64_t starts = marks.numbers & ~(marks.numbers << 1);
        // A run ends at a marked byte whose next byte is not marked; the
        // window cannot tell for its last byte.
        const std::uint64_t ends = marks.numbers & ~(marks.numbers >> 1) & (word::all >> 1);
        if constexpr (sizeof...(rows) != 0) {
            unsigned fault_at = 0;
            if (!count_window_rows(rows..., ends, line_feed_marks(p), fault_at)) [[unlikely]]
                break;
        }
        bool mostly_large = false;
        if (ends != 0) {
            // A window with a run of 17 bytes or more (as 17-digit numbers
            // are) takes the wide conversion, the others the quicker one.
            const std::size_t large_before = large.count;
            const std::size_t taken =
                (ends & long_bytes) != 0
                    ? convert_wide_runs<record_precision>(p, starts, ends, marks.points, out + count * record, large)
                    : convert_runs<record_precision>(p, starts, ends, marks.points, out + count * record);
            // Float64 records of large runs take their exact conversion,
            // which the run-by-run loop makes as fast on its own; text of
            // mostly large runs is left to it.
            if constexpr (record_precision == precision::float64)
                mostly_large = 2 * (large.count - large_before) > taken;
            count += taken;
            room -= static_cast<std::int64_t>(taken);
            // Room for the large runs of one more window.
            if (large.count > large_runs::capacity - most_runs) convert_large_runs<record_precision>(large);
            // The starts left are those after the last run taken.
            starts &= (word::all << (63 - std::countl_zero(ends))) << 1;
        }
        // The first number that does not end in the window, or 64 for none;
        // never 0, as a plain window's runs are short.
        const unsigned advance = lowest_bit_or_64(starts);
        position.line_ends_in(p, marks.line_ends & low_bits(advance));
        p += advance;
        if (mostly_large) break;
    }
    convert_large_runs<record_precision>(large);
    written = count;
    return p;
}

// The window scan of a block from p: the batch conversion takes the plain
// windows, as many in a row as it can, and leaves the others to the
// run-by-run loop. It is tried again after some windows there, and after
// twice as many each time it took only a few, so that text where it leaves
// most windows (long numbers, or short ones mixed with long) stays with
// that loop. With rows, the numbers of each line are counted for
// -linelength. Returns more with resume at the first byte not scanned, or
// how the scan ended.
template <precision record_precision, bool rows>
scan_end scan_plain_windows_batched(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                                   output_buffer& out, const char* p, const char*& resume) {
    constexpr std::size_t record = record_size(record_precision);
    const char* const end = scan.end;
    window_output<record_precision> w{settings, counters, out};
    w.refill();
    unsigned windows_between = 0;
    while (static_cast<std::size_t>(end - p) >= chunk_size + 32) {
        std::size_t written = 0;
        const char* const from = p;
        if constexpr (rows)
            p = scan_batch_windows<record_precision>(p, end, scan.position, w.cursor.at(), w.room, written,
                                                     scan.scanner.rows, settings.line_length);
        else
            p = scan_batch_windows<record_precision>(p, end, scan.position, w.cursor.at(), w.room, written);
        w.cursor.used += written * record;
        w.room -= static_cast<std::int64_t>(written);
        const bool took_many = static_cast<std::size_t>(p - from) >= 4 * chunk_size;
        windows_between = took_many ? 16 : std::min(2 * windows_between + 16, 1024u);
        const scan_end scanned = scan_windows_run_by_run<record_precision, true, rows>(scan, w, p, windows_between);
        if (scanned != scan_end::more) return scanned;
    }
    w.sync();
    resume = p;
    return scan_end::more;
}

}  // namespace tally::TALLY_TARGET
