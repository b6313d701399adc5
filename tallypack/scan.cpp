// The default scanner: it finds the runs of digits and points in each block
// of text and writes their values as raw records.
//
// The scan takes the text 64 bytes at a time where it can: the window loop
// of the target chosen for the run (entry_points.h) marks which bytes are
// digits, points and line ends, and finds the numbers from those marks, so
// that finding one number does not wait on the one before. The number left
// pending by the previous block, and the last bytes of a block, go through
// the byte-by-byte scan here. Both give the same values, the same report
// positions and the same output.
#include "scan.h"

#include <cstring>

#include "entry_points.h"
#include "plain_scan.h"

namespace tally {

namespace {

// The byte-by-byte scan, for what is left of a block after the windows,
// with the numbers of each line counted for -linelength (rows) or not.
// Starts at p, a byte that does not continue a number; returns at the end
// of the block or of the run.
template <bool rows>
scan_end scan_bytes(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                    output_buffer& out, const char* p) {
    number_scanner& scanner = scan.scanner;
    const char* const end = scan.end;
    while (p < end) {
        const byte_class c = class_of(*p);
        if (c != number_byte) {
            if (c != separator) scan.position.line_end_at(p);
            if (rows && c == line_feed && !end_row(scanner.rows, settings.line_length))
                return scan.position.leave(p + 1, scan_end::row_fault);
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
        if (rows && !count_row_number(scanner.rows, settings.line_length))
            return scan.position.leave(run_end, scan_end::row_fault);
        const scan_end taken = take_number(p, length, settings, counters, out);
        if (taken != scan_end::more) [[unlikely]]
            return scan.position.leave(run_end, taken);
        p = run_end;
    }
    return scan.position.leave(end, scan_end::more);
}

}  // namespace

scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end) {
    // An empty block may come as two null pointers, which memcpy must not get.
    if (begin == end) return scan_end::more;
    const bool rows = settings.line_length > 0;
    plain_block_scan scan{scanner, end, position_at(scanner, begin)};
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
        if (rows && !count_row_number(scanner.rows, settings.line_length))
            return scan.position.leave(run_end, scan_end::row_fault);
        const scan_end taken = take_number(scanner.pending, pending_length, settings, counters, out);
        if (taken != scan_end::more) return scan.position.leave(run_end, taken);
        p = run_end;
    }

    const pack_entry_points& entry = pack_entry_points_for(scanner.path);
    const plain_window_loop windows = loop_for(rows ? *entry.plain_rows : *entry.plain_windows, settings.precision);
    const char* resume = p;  // where the byte scan takes over
    const scan_end scanned = windows(scan, settings, counters, out, p, resume);
    if (scanned != scan_end::more) return scanned;
    if (rows) return scan_bytes<true>(scan, settings, counters, out, resume);
    return scan_bytes<false>(scan, settings, counters, out, resume);
}

scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out) {
    const bool rows = settings.line_length > 0;
    if (scanner.pending_length != 0) {
        const std::size_t length = scanner.pending_length;
        scanner.pending_length = 0;
        if (rows && !count_row_number(scanner.rows, settings.line_length)) return scan_end::row_fault;
        const scan_end taken = take_number(scanner.pending, length, settings, counters, out);
        if (taken != scan_end::more) return taken;
    }
    if (rows && !end_last_row(scanner.rows, settings.line_length)) return scan_end::row_fault;
    return scan_end::more;
}

}  // namespace tally
