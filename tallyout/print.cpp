// The record loop: whole records in, one formatted value each out.
#include "print.h"

#include <algorithm>
#include <cstring>

namespace tally {

namespace {

struct block_end {
    bool ended;  // the run ends here, with result
    outcome result;
};

// The records of a block that the window is sure to take before the next
// progress line, printed with no check per record: with tallyout's own
// fields in place when the buffer has room (the output position and the
// counters kept in locals, as the text is stored through a char pointer,
// which would make the compiler reload anything in memory), else through
// format_value. Leaves `at` at the first record not printed, for the
// general loop.
template <precision record_precision>
block_end print_fast_run(const tool_settings& settings, const format_template& parsed,
                         run_counters& counters, output_buffer& out, const char* records,
                         std::size_t whole, std::int64_t& until_line_end, std::size_t& at) {
    constexpr std::size_t size = record_size(record_precision);
    const std::size_t longest = parsed.before.size() + longest_field + parsed.after.size() + 1;
    while (at < whole) {
        // Values the window is sure to take: none while values are passed
        // over, else those left before the count.
        if (settings.seek >= 0 && counters.values_taken < settings.seek) return {false, carry_on};
        std::int64_t takes = settings.count < 0 ? no_limit : settings.count - counters.values_written;
        if (takes <= 0) return {false, carry_on};
        // Records up to the next progress line, and those the block holds.
        const std::int64_t quiet = (counters.next_progress_at - counters.bytes_consumed - 1) /
                                   static_cast<std::int64_t>(size);
        takes = std::min({takes, quiet, static_cast<std::int64_t>((whole - at) / size)});
        if (takes <= 0) return {false, carry_on};

        char* const text = out.bytes.data();
        std::size_t used = out.used;
        std::int64_t line_left = until_line_end;
        std::int64_t printed = 0;
        for (; printed < takes; ++printed) {
            if (!parsed.fast || out.bytes.size() - used < longest) {
                // Printed through format_value (printf's conversions, or
                // near the end of the buffer, where the appends flush as
                // they always have).
                out.used = used;
                if (!format_value(parsed, decode_record(records + at, record_precision), out)) {
                    counters.bytes_consumed += (printed + 1) * static_cast<std::int64_t>(size);
                    counters.values_taken += printed + 1;
                    counters.values_written += printed;
                    flush_output(out);
                    return {true, {false, report_write_error(settings)}};
                }
                if (line_left != 0 && --line_left == 0) {
                    if (!append_output(out, "\n", 1)) {
                        counters.bytes_consumed += (printed + 1) * static_cast<std::int64_t>(size);
                        counters.values_taken += printed + 1;
                        counters.values_written += printed + 1;
                        return {true, {false, report_write_error(settings)}};
                    }
                    line_left = settings.line_length;
                }
                used = out.used;
                at += size;
                continue;
            }
            char* p = text + used;
            p = copy_literal(p, parsed.before);
            p += print_field(parsed.field, decode_record(records + at, record_precision), p);
            p = copy_literal(p, parsed.after);
            if (line_left != 0 && --line_left == 0) {
                *p++ = '\n';
                line_left = settings.line_length;
            }
            used = static_cast<std::size_t>(p - text);
            at += size;
        }
        out.used = used;
        until_line_end = line_left;
        counters.bytes_consumed += printed * static_cast<std::int64_t>(size);
        counters.values_taken += printed;
        counters.values_written += printed;
        if (printed < takes) return {false, carry_on};
    }
    return {false, carry_on};
}

block_end print_fast_records(const tool_settings& settings, const format_template& parsed,
                             run_counters& counters, output_buffer& out, const char* records,
                             std::size_t whole, std::int64_t& until_line_end, std::size_t& at) {
    return settings.precision == precision::float32
               ? print_fast_run<precision::float32>(settings, parsed, counters, out, records, whole,
                                                    until_line_end, at)
               : print_fast_run<precision::float64>(settings, parsed, counters, out, records, whole,
                                                    until_line_end, at);
}

}  // namespace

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
        std::size_t at = 0;
        const block_end fast = print_fast_records(settings, parsed, counters, out, block.data(),
                                                  whole, until_line_end, at);
        if (fast.ended) return fast.result;
        for (; at < whole; at += size) {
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
