// tallypack's run loop: every number in the text, as raw records.
#pragma once

#include <cstdint>

#include "scan_frame.h"
#include "tally.h"

namespace tally {

// Scans the bytes from begin to end in segments that end where a progress
// line falls due. Progress lines fall due only at the first byte of a
// segment, so they come out before that byte is looked at, as they would if
// progress were checked after every byte. Gives scan_end::more once every
// byte is scanned, else the end that cut the scan short.
template <typename scanner_type>
scan_end scan_segments(scanner_type& scanner, const tool_settings& settings, run_counters& counters,
                       output_buffer& out, const char* begin, const char* end) {
    for (const char* p = begin; p < end;) {
        counters.bytes_consumed += 1;
        advance_progress(settings, counters);
        const std::int64_t quiet = counters.next_progress_at - counters.bytes_consumed;
        const std::int64_t left = end - p;
        const std::int64_t length = quiet < left ? quiet : left;
        counters.bytes_consumed += length - 1;
        const scan_end scanned = scan_block(scanner, settings, counters, out, p, p + length);
        if (scanned != scan_end::more) return scanned;
        p += length;
    }
    return scan_end::more;
}

// The end of a run cut short: the values written so far are flushed so that
// they stay in the output.
template <typename scanner_type>
int end_early(const tool_settings& settings, output_buffer& out, scan_end end, const scanner_type& scanner) {
    if (end == scan_end::number_too_long) report_number_too_long(scanner.line, scanner.column);
    if (end == scan_end::row_fault) report_row_fault(scanner.rows, settings.line_length);
    if (end == scan_end::write_failed || !flush_output(out)) report_write_error(settings);
    return exit_failure;
}

// The scanning loop over the whole input, up to the end of the run: empty
// when the run goes on to its normal end, else the exit status.
run_end pack_text(const tool_settings& settings, run_counters& counters, output_buffer& out);

// The same loop on several threads for "-jobs N"; false, having read
// nothing, when the run takes one thread (N of 1 or less, or no threads to
// be had). Sets ended as pack_text gives it.
bool pack_text_jobs(const tool_settings& settings, run_counters& counters, output_buffer& out, run_end& ended);

}  // namespace tally
