// tallypack -scientific: the option, and the scan of a block. The rules live
// in the byte machine (scientific_machine.h); most text goes faster through
// the window loop of the processor's vector path, which marks 64 bytes at a
// time (digits, points, signs, e, letters), finds the tokens between other
// bytes from the marks, converts those of the usual shape in place and
// counts the line ends in bulk only when a position is needed. A window with
// a whole word, a token of another shape and the bytes near a block's ends go
// through the machine. Both give the same values, report positions and
// output.
#include "scientific.h"

#include "entry_points.h"
#include "scientific_machine.h"

namespace tally {

bool set_scientific(tool_settings& settings, const char*) {
    settings.scientific = true;
    return true;
}

namespace {

// The scan of a block, with the numbers of each line counted for
// -linelength (rows) or not.
template <bool rows>
scan_end scan_block_with(scientific_scanner& scanner, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char* begin, const char* end) {
    scientific::block_scan scan{scanner, position_at(scanner, begin)};
    const char* p = begin;
    // Up to where the window scan can take over, then windows, then the
    // rest of the block byte by byte.
    scan_end scanned = scientific::feed_bytes<rows>(scan, settings, counters, out, p, end, begin);
    if (scanned != scan_end::more) return scanned;
    if (static_cast<std::size_t>(end - p) >= chunk_size + 32) {
        const pack_entry_points& entry = pack_entry_points_for(scanner.path);
        const scientific_window_loop windows =
            loop_for(rows ? *entry.scientific_rows : *entry.scientific_windows, settings.precision);
        scanned = windows(scan, settings, counters, out, p, end);
        if (scanned != scan_end::more) return scanned;
    }
    scanned = scientific::feed_bytes<rows>(scan, settings, counters, out, p, end, end);
    if (scanned != scan_end::more) return scanned;
    return scan.position.leave(end, scan_end::more);
}

}  // namespace

scan_end scan_block(scientific_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end) {
    if (settings.line_length > 0) return scan_block_with<true>(scanner, settings, counters, out, begin, end);
    return scan_block_with<false>(scanner, settings, counters, out, begin, end);
}

scan_end finish_input(scientific_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out) {
    const bool rows = settings.line_length > 0;
    // The end of the input finishes a number as a separator would.
    const scientific::byte_result result = scientific::feed_byte(scanner, ' ');
    if (result.outcome == scientific::byte_outcome::value) {
        if (rows && !count_row_number(scanner.rows, settings.line_length)) return scan_end::row_fault;
        const scan_end taken = take_value(result.value, settings, counters, out);
        if (taken != scan_end::more) return taken;
    }
    if (rows && !end_last_row(scanner.rows, settings.line_length)) return scan_end::row_fault;
    return scan_end::more;
}

}  // namespace tally
