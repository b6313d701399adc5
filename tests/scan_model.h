// tallypack's scanning rules one byte at a time, as a user would state them:
// the reference that the block scanner is held against, by the differential
// test and by the scanner fuzz target alike. It shares no code with the
// scanner, the conversion or the value window.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "record_reference.h"
#include "scan.h"
#include "tally.h"

namespace scan_model {

// The value of a digit run: strtod (C locale) of its longest leading part
// made of digits, then optionally a point and digits, with a digit in all;
// 0 when there is no such part.
inline double run_value(const std::string& run) {
    std::size_t at = 0;
    while (at < run.size() && run[at] != '.') ++at;
    std::size_t end = at;
    if (at < run.size()) {
        end = at + 1;
        while (end < run.size() && run[end] != '.') ++end;
    }
    const std::string decimal = run.substr(0, end);
    if (decimal.find_first_of("0123456789") == std::string::npos) return 0;
    return std::strtod(decimal.c_str(), nullptr);
}

struct scan_result {
    std::string records;
    tally::scan_end end = tally::scan_end::more;
    std::int64_t line = 0;    // line feeds up to the last byte read
    std::int64_t column = 0;  // that byte's column, carriage returns at a line start not counted
    std::int64_t taken = 0;
    std::int64_t written = 0;
    std::int64_t consumed = 0;  // bytes read up to the end of the scan
    // For a row fault of -linelength: the line, counted from 1, and its numbers.
    std::int64_t fault_line = 0;
    std::int64_t fault_numbers = 0;
};

// Every run of digits and points is one number, finished by the byte after
// it or by the end of the text; each passes the value window (-seek, then
// -count) and, if taken, is written as a record of the settings' precision
// and byte order.
// A number of more than 255 characters ends the scan at its 256th. With
// -linelength N (1 or more), each line that holds a number must hold N: a
// number finished as the (N+1)-th of its line ends the scan before the
// window sees it, and so does a line feed, or the end of the text, after a
// line of 1 to N-1 numbers.
inline scan_result scan_text(const std::string& text, const tally::tool_settings& settings) {
    scan_result result;
    std::string pending;
    const std::int64_t row_length = settings.line_length;
    std::int64_t on_line = 0;
    std::int64_t lines_before = 0;
    const auto row_fault = [&](std::int64_t line, std::int64_t numbers) {
        result.end = tally::scan_end::row_fault;
        result.fault_line = line;
        result.fault_numbers = numbers;
        return false;
    };
    // At a line feed, or at the end of the text.
    const auto line_ends = [&] {
        const std::int64_t numbers = on_line;
        on_line = 0;
        if (row_length > 0 && numbers != 0 && numbers != row_length) return row_fault(lines_before + 1, numbers);
        lines_before += 1;
        return true;
    };
    // False when the scan ends at the value: by a row fault, or because the
    // count was already reached.
    const auto finish = [&] {
        const double value = run_value(pending);
        pending.clear();
        if (row_length > 0 && ++on_line > row_length) return row_fault(lines_before + 1, on_line);
        result.taken += 1;
        if (settings.count >= 0 && result.written >= settings.count) {
            result.end = tally::scan_end::stop;
            return false;
        }
        if (settings.seek >= 0 && result.taken <= settings.seek) return true;
        result.records += record_reference::record(value, settings.precision, settings.byte_order);
        result.written += 1;
        return true;
    };
    for (const char byte : text) {
        result.consumed += 1;
        result.column += 1;
        if (byte == '\n') {
            result.line += 1;
            result.column = 0;
        }
        if (byte == '\r' && result.column == 1) {
            result.column = 0;
            continue;
        }
        if ((byte >= '0' && byte <= '9') || byte == '.') {
            pending.push_back(byte);
            if (pending.size() > tally::max_number_length) {
                result.end = tally::scan_end::number_too_long;
                return result;
            }
            continue;
        }
        if (!pending.empty() && !finish()) return result;
        if (byte == '\n' && !line_ends()) return result;
    }
    if (!pending.empty() && !finish()) return result;
    line_ends();
    return result;
}

}  // namespace scan_model
