// The record loop: whole records in, one formatted value each out.
#include "print.h"

namespace tally {

outcome print_records(const tool_settings& settings, const format_template& parsed,
                      run_counters& counters, output_buffer& out) {
    const std::size_t size = record_size(settings.precision);
    const auto record_bytes = static_cast<std::int64_t>(size);
    // Values still to print before the next line feed; 0 when lines are off.
    std::int64_t until_line_end = settings.line_length > 0 ? settings.line_length : 0;

    std::vector<char> block(input_block_size);
    std::size_t kept = 0;  // bytes of a record cut by the end of the last block
    for (;;) {
        const std::size_t wanted = block.size() - kept;
        const read_result got = read_block(settings, block.data() + kept, wanted);
        const std::size_t available = kept + got.size;
        const std::size_t whole = available - available % size;
        for (std::size_t at = 0; at < whole; at += size) {
            counters.bytes_consumed += record_bytes;
            advance_progress(settings, counters);
            counters.values_taken += 1;
            const verdict v = window_verdict(settings, counters);
            if (v == verdict::stop) return carry_on;
            if (v == verdict::skip) continue;
            if (!format_value(parsed, decode_record(block.data() + at, settings.precision), out)) {
                flush_output(out);  // keeps the values before it, unless the output failed
                return {false, report_write_error(settings)};
            }
            counters.values_written += 1;
            if (until_line_end != 0 && --until_line_end == 0) {
                if (!append_output(out, "\n", 1)) return {false, report_write_error(settings)};
                until_line_end = settings.line_length;
            }
        }
        kept = available - whole;
        std::memmove(block.data(), block.data() + whole, kept);
        if (got.failed) {
            report_read_error(settings);
            if (!flush_output(out)) report_write_error(settings);
            return {false, exit_failure};
        }
        // A short read is the end of the input; bytes of a partial last
        // record are not a value and are dropped quietly.
        if (got.size < wanted) break;
    }
    return carry_on;
}

}  // namespace tally
