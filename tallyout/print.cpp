// The record loop: whole records in, one formatted value each out. The
// records the window is sure to take go to the fast part of the vector
// path's row (generic/batch_loop.h); the rest are taken one by one here.
#include "print.h"

#include <cstring>

#include "entry_points.h"

namespace tally {

run_end print_block(const tool_settings& settings, const format_template& parsed, vector_path path,
                    run_counters& counters, output_buffer& out, const char* records, std::size_t whole,
                    std::int64_t& until_line_end, bool& stopped) {
    const std::size_t size = record_size(settings.precision);
    const auto record_bytes = static_cast<std::int64_t>(size);
    std::size_t at = 0;
    // The fast part reads every record format, in either byte order.
    if (const run_end ended = print_entry_points_of(path).print_fast_records(settings, parsed, counters, out, records,
                                                                              whole, until_line_end, at))
        return ended;
    for (; at < whole; at += size) {
        counters.bytes_consumed += record_bytes;
        advance_progress(settings, counters);
        counters.values_taken += 1;
        const verdict v = window_verdict(settings, counters);
        if (v == verdict::stop) {
            stopped = true;
            return std::nullopt;
        }
        if (v == verdict::skip) continue;
        const double value = decode_record(records + at, settings.precision, settings.byte_order);
        if (!format_value(parsed, value, out)) {
            flush_output(out);  // keeps the values before it, unless the output failed
            return report_write_error(settings);
        }
        counters.values_written += 1;
        if (line_end_due(until_line_end, settings.line_length) && !append_output(out, "\n", 1))
            return report_write_error(settings);
    }
    return std::nullopt;
}

run_end print_records(const tool_settings& settings, const format_template& parsed,
                      run_counters& counters, output_buffer& out) {
    if (run_end ended; settings.jobs != 1 && print_records_jobs(settings, parsed, counters, out, ended))
        return ended;
    const std::size_t size = record_size(settings.precision);
    // Values still to print before the next line feed; 0 when lines are off.
    std::int64_t until_line_end = settings.line_length > 0 ? settings.line_length : 0;

    const vector_path path = chosen_vector_path();

    const std::span<char> block = input_block();
    std::size_t kept = 0;  // bytes of a record cut by the end of the last block
    for (;;) {
        const std::size_t wanted = block.size() - kept;
        const read_result got = read_block(settings, block.data() + kept, wanted);
        const std::size_t available = kept + got.size;
        const std::size_t whole = available - available % size;
        bool stopped = false;
        if (const run_end ended =
                print_block(settings, parsed, path, counters, out, block.data(), whole, until_line_end, stopped))
            return ended;
        if (stopped) return std::nullopt;
        kept = available - whole;
        std::memmove(block.data(), block.data() + whole, kept);
        if (got.failed) return end_after_read_failure(settings, out);
        // An empty read is the end of the input; bytes of a partial last
        // record are not a value and are dropped quietly.
        if (got.size == 0) break;
        // A short read: the input had no more ready, and the next read may
        // wait for it, so the text so far is handed on first.
        if (got.size < wanted && !flush_output(out)) return report_write_error(settings);
    }
    return std::nullopt;
}

}  // namespace tally
