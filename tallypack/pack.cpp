// Scanning text for numbers and writing them as raw records.
#include "pack.h"

#include <array>
#include <charconv>
#include <system_error>

namespace tally {

namespace {

// True for the bytes that make up numbers: the digits and the point. Every
// other byte, the zero byte and bytes from 128 up included, separates them.
constexpr std::array<bool, 256> number_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    table['.'] = true;
    return table;
}();

inline bool is_number_byte(char c) { return number_bytes[static_cast<unsigned char>(c)]; }

const char* skip_number_bytes(const char* p, const char* end) {
    while (p < end && is_number_byte(*p)) ++p;
    return p;
}

// A number just finished: through the window and, if taken, to the output.
scan_end take_number(const char* digits, std::size_t length, const tool_settings& settings,
                     run_counters& counters, output_buffer& out) {
    const double value = number_value(digits, length);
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
    const std::size_t size = encode_record(value, settings.precision, record);
    if (!append_output(out, record, size)) return scan_end::write_failed;
    counters.values_written += 1;
    return scan_end::more;
}

}  // namespace

double number_value(const char* digits, std::size_t length) {
    double value = 0;
    // The fixed format reads digits with an optional point and fraction and
    // nothing else, whatever the locale, and stops at a second point.
    const std::from_chars_result result =
        std::from_chars(digits, digits + length, value, std::chars_format::fixed);
    if (result.ec == std::errc::invalid_argument) return 0;  // points only
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double rounds to infinity. (No run of 255 characters
        // is small enough to underflow: the least is 1e-254.)
        for (const char* p = digits; p < result.ptr && *p != '.'; ++p)
            if (*p != '0') return std::numeric_limits<double>::infinity();
        return 0;
    }
    return value;
}

void report_number_too_long(const number_scanner& scanner) {
    std::fprintf(stderr, "Float too big - can not fit in buffer at line %lld, char %lld.",
                 static_cast<long long>(scanner.line), static_cast<long long>(scanner.column));
}

scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end) {
    // An empty block may come as two null pointers, which memcpy must not get.
    if (begin == end) return scan_end::more;
    const char* p = begin;
    if (scanner.pending_length != 0) {
        // Go on with the number that the previous block ended in.
        const char* run_end = skip_number_bytes(p, end);
        const std::size_t length = static_cast<std::size_t>(run_end - p);
        if (scanner.pending_length + length > max_number_length) {
            scanner.column += static_cast<std::int64_t>(max_number_length + 1 - scanner.pending_length);
            return scan_end::number_too_long;
        }
        std::memcpy(scanner.pending + scanner.pending_length, p, length);
        scanner.pending_length += length;
        scanner.column += static_cast<std::int64_t>(length);
        if (run_end == end) return scan_end::more;
        const std::size_t pending_length = scanner.pending_length;
        scanner.pending_length = 0;
        const scan_end taken = take_number(scanner.pending, pending_length, settings, counters, out);
        if (taken != scan_end::more) return taken;
        p = run_end;
    }
    while (p < end) {
        const char c = *p;
        if (!is_number_byte(c)) {
            if (c == '\n') {
                scanner.line += 1;
                scanner.column = 0;
            } else if (c != '\r' || scanner.column != 0) {
                // A carriage return at the start of a line takes no column.
                scanner.column += 1;
            }
            ++p;
            continue;
        }
        const char* run_end = skip_number_bytes(p, end);
        const std::size_t length = static_cast<std::size_t>(run_end - p);
        if (length > max_number_length) {
            scanner.column += static_cast<std::int64_t>(max_number_length + 1);
            return scan_end::number_too_long;
        }
        scanner.column += static_cast<std::int64_t>(length);
        if (run_end == end) {
            // The separator that finishes it is in a later block.
            std::memcpy(scanner.pending, p, length);
            scanner.pending_length = length;
            return scan_end::more;
        }
        const scan_end taken = take_number(p, length, settings, counters, out);
        if (taken != scan_end::more) return taken;
        p = run_end;
    }
    return scan_end::more;
}

scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out) {
    if (scanner.pending_length == 0) return scan_end::more;
    const std::size_t length = scanner.pending_length;
    scanner.pending_length = 0;
    return take_number(scanner.pending, length, settings, counters, out);
}

namespace {

// The end of a run cut short: the values written so far are flushed so that
// they stay in the output.
outcome end_early(const tool_settings& settings, output_buffer& out, scan_end end,
                  const number_scanner& scanner) {
    if (end == scan_end::number_too_long) report_number_too_long(scanner);
    if (end == scan_end::write_failed || !flush_output(out)) report_write_error(settings);
    return {false, exit_failure};
}

}  // namespace

outcome pack_text(const tool_settings& settings, run_counters& counters, output_buffer& out) {
    number_scanner scanner;
    std::vector<char> block(input_block_size);
    for (;;) {
        const read_result got = read_block(settings, block.data(), block.size());
        const char* p = block.data();
        const char* const end = p + got.size;
        while (p < end) {
            // Progress lines fall due only at the first byte of a segment, so
            // they come out before that byte is looked at, as they would if
            // progress were checked after every byte.
            counters.bytes_consumed += 1;
            advance_progress(settings, counters);
            const std::int64_t quiet = counters.next_progress_at - counters.bytes_consumed;
            const std::int64_t left = end - p;
            const std::int64_t length = quiet < left ? quiet : left;
            counters.bytes_consumed += length - 1;
            const scan_end scanned = scan_block(scanner, settings, counters, out, p, p + length);
            if (scanned == scan_end::stop) return carry_on;
            if (scanned != scan_end::more) return end_early(settings, out, scanned, scanner);
            p += length;
        }
        if (got.failed) {
            // A number cut by the failed read is dropped, never guessed at.
            report_read_error(settings);
            if (!flush_output(out)) report_write_error(settings);
            return {false, exit_failure};
        }
        if (got.size < block.size()) break;
    }
    const scan_end last = finish_input(scanner, settings, counters, out);
    if (last == scan_end::write_failed) return end_early(settings, out, last, scanner);
    return carry_on;
}

}  // namespace tally
