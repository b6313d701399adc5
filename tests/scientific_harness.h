// Runs tallypack's -scientific scanner on a text, as blocks cut anywhere and
// through the whole scanning loop, and works out from the look-ahead reader
// what both must give: the records, how the scan ends, the report position
// or the row fault of -linelength, and how many bytes were read by then.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pack.h"
#include "record_reference.h"
#include "scientific.h"
#include "scanner_feed.h"
#include "scientific_reference.h"
#include "sharded_run.h"

namespace scientific_harness {

using namespace tally;

using sharded_run::bits_of;

// The settings of -scientific with float64 records.
inline tool_settings scientific_double() {
    tool_settings settings;
    settings.precision = precision::float64;
    settings.scientific = true;
    return settings;
}

// The bits of each record of the settings' format, widened to double.
inline std::vector<std::uint64_t> record_bits(const char* data, std::size_t size, const tool_settings& settings) {
    const std::size_t record = record_size(settings.precision);
    std::vector<std::uint64_t> values;
    for (std::size_t at = 0; at + record <= size; at += record)
        values.push_back(bits_of(decode_record(data + at, settings.precision, settings.byte_order)));
    return values;
}

// The bits of a value's record as the tests work it out, widened to double.
inline std::uint64_t expected_record_bits(double value, const tool_settings& settings) {
    const std::string record = record_reference::record(value, settings.precision, settings.byte_order);
    return bits_of(decode_record(record.data(), settings.precision, settings.byte_order));
}

struct scan_outcome {
    std::vector<std::uint64_t> values;
    scan_end end = scan_end::more;
    std::int64_t taken = 0;
    std::int64_t line = 0;    // of the over-long report
    std::int64_t column = 0;
    std::size_t consumed = 0;  // bytes read when the scan ended (the loop only)
    std::int64_t fault_line = 0;  // of a row fault
    std::int64_t fault_numbers = 0;
};

// Scans the text cut at the given offsets (ascending), each block in an
// allocation of its own so that reading past one is caught.
inline scan_outcome scan_in_blocks(const std::string& text, const std::vector<std::size_t>& cuts,
                                   const tool_settings& settings) {
    run_counters counters;
    std::vector<char> output_bytes(8 * text.size() + 8);
    output_buffer out{nullptr, output_bytes, 0, false};
    scientific_scanner scanner;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(text.size());
    scan_outcome result;
    result.end = scanner_feed::scan_blocks(scanner, settings, counters, out, scanner_feed::cut_at(text, ends));
    result.values = record_bits(out.bytes.data(), out.used, settings);
    result.taken = counters.values_taken;
    result.line = scanner.line;
    result.column = scanner.column;
    result.fault_line = scanner.rows.fault_line;
    result.fault_numbers = scanner.rows.fault_numbers;
    return result;
}

// The whole scanning loop over a stream of the text, with an input size of
// 20 so that there is one progress line per byte read: the lines count the
// bytes read when the run ended. Returns the standard error text in errors.
inline scan_outcome run_loop(const std::string& text, tool_settings settings, std::string& errors) {
    settings.input_size = 20;
    settings.silent = false;
    settings.scientific = true;
    const scanner_feed::loop_run run = scanner_feed::run_loop(text, settings);
    errors = run.errors;

    scan_outcome result;
    result.values = record_bits(run.records.data(), run.records.size(), settings);
    result.end = !run.flushed ? scan_end::write_failed : run.ended ? scan_end::number_too_long : scan_end::more;
    result.taken = run.counters.values_taken;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = errors.find("% complete\n", at)) != std::string::npos; ++at) ++lines;
    result.consumed = lines;
    return result;
}

// What the rules give for the text with these settings.
struct expected_scan {
    scan_outcome outcome;
    std::string report;  // the over-long report or the row fault, if any
};

inline expected_scan expected_for(const std::string& text, const tool_settings& settings) {
    const scientific_reference::reading reading = scientific_reference::read_all(text);
    expected_scan expected;
    scan_outcome& o = expected.outcome;
    std::int64_t written = 0;
    // -linelength: the numbers of the current line, and the lines ended by
    // the line feeds before next_feed.
    const std::int64_t row_length = settings.line_length;
    std::int64_t on_line = 0;
    std::int64_t lines_before = 0;
    std::size_t next_feed = 0;
    const auto row_fault = [&](std::int64_t numbers, std::size_t consumed) {
        o.end = scan_end::row_fault;
        o.fault_line = lines_before + 1;
        o.fault_numbers = numbers;
        o.consumed = consumed;
        expected.report = "Error: line " + std::to_string(o.fault_line) + " holds " + std::to_string(numbers) +
                          " numbers, not " + std::to_string(row_length) + ".\n";
        return false;
    };
    // The lines ended by the line feeds before the byte at `to`.
    const auto lines_end_before = [&](std::size_t to) {
        for (; next_feed < to && next_feed < text.size(); ++next_feed) {
            if (text[next_feed] != '\n') continue;
            const std::int64_t numbers = on_line;
            on_line = 0;
            if (row_length > 0 && numbers != 0 && numbers != row_length) return row_fault(numbers, next_feed + 1);
            lines_before += 1;
        }
        return true;
    };
    for (const scientific_reference::number& number : reading.numbers) {
        // A number is on the line of the byte that finishes it (a line feed
        // that does ends the line after it), or of its last byte at the end.
        if (!lines_end_before(number.finished_after - 1)) return expected;
        if (row_length > 0 && ++on_line > row_length) {
            row_fault(on_line, number.finished_after);
            return expected;
        }
        o.taken += 1;
        if (settings.count >= 0 && written >= settings.count) {
            o.end = scan_end::stop;
            o.consumed = number.finished_after;
            return expected;
        }
        if (settings.seek >= 0 && o.taken <= settings.seek) continue;
        o.values.push_back(expected_record_bits(number.value, settings));
        written += 1;
    }
    // The line feeds before the over-long number's report, or all of them.
    if (!lines_end_before(reading.too_long ? reading.reported_after - 1 : text.size())) return expected;
    if (reading.too_long) {
        o.end = scan_end::number_too_long;
        o.consumed = reading.reported_after;
        const auto [line, column] = scientific_reference::position_of(text, reading.named);
        o.line = line;
        o.column = column;
        expected.report = "Float too big - can not fit in buffer at line " + std::to_string(line) +
                          ", char " + std::to_string(column) + ".";
        return expected;
    }
    o.consumed = text.size();
    if (row_length > 0 && on_line != 0 && on_line != row_length) row_fault(on_line, text.size());
    return expected;
}

}  // namespace scientific_harness
