// tallyout's template and record loop: the template checked and taken apart
// once, one value printed through it, and the loop over the records.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "fields.h"
#include "tally.h"
#include "vector_path.h"

namespace tally {

// A template checked and taken apart once, before the first record, so that
// printing a value never reads the template again.
struct format_template {
    std::string before;  // literal text before the conversion, %% resolved
    std::string after;   // literal text after it, %% resolved
    bool has_conversion = false;
    // The conversion as written ("%+08.3e"): what printf is given.
    std::string conversion;
    // The whole template as written, which printf can be given at once.
    std::string whole;
    // Its parts, as the printing reads them.
    conversion_spec spec;
    // Fields too large for a small buffer are printed piecewise (see
    // format_value): the plan of their core (the conversion without width,
    // its precision capped to the exact digits) and the zeros beyond the cap
    // that a finite value gets.
    bool wide = false;
    long long zeros_beyond_cap = 0;
    // Small fields (see small_field_limit) are printed by tallyout itself,
    // by this plan (for a wide field, its core's plan).
    bool fast = false;
    field_plan field;
};

// Copies a template's literal text; the usual short one (a space, a comma)
// without a call to memcpy.
inline char* copy_literal(char* p, const std::string& text) {
    const std::size_t size = text.size();
    if (size <= 2) [[likely]] {
        if (size > 0) [[likely]]
            p[0] = text[0];
        if (size > 1) p[1] = text[1];
    } else {
        std::memcpy(p, text.data(), size);
    }
    return p + size;
}

// Counts a value printed against the line length: true when a line end is
// due after it, the count then starting again. `left` is the values still
// to print before the next line end, 0 when lines are off.
inline bool line_end_due(std::int64_t& left, std::int64_t line_length) {
    if (left == 0 || --left != 0) return false;
    left = line_length;
    return true;
}

// tallyout's own option entries, beside the frame's shared ones.
bool set_format(tool_settings& settings, const char* value);
constexpr option_entry format_option{"-format", option_value::text, "Error: -format flag with no format.", set_format};

// Accepts literal text, %% and at most one conversion of f, F, e, E, g, G,
// a or A with optional flags (- + space # 0), decimal width, precision and
// an l; widths and precisions beyond 2147483647 are refused.
bool check_format_template(std::string_view text, format_template& parsed);

// Prints the refusal of a template on standard error; gives the status.
int report_refused_template(std::string_view text);

// Appends the text of one value, byte for byte what printf prints for the
// template; false on a write error, or when printf cannot print it (more
// than INT_MAX characters), in which case nothing of the value is appended
// and what came before can still be flushed.
bool format_value(const format_template& parsed, double value, output_buffer& out);

// The whole records of a block through the window and the template, with
// progress after each; stopped is set when the window stops the run. Empty
// to go on, else the exit status (a write error, reported).
run_end print_block(const tool_settings& settings, const format_template& parsed, vector_path path,
                    run_counters& counters, output_buffer& out, const char* records, std::size_t whole,
                    std::int64_t& until_line_end, bool& stopped);

// The record loop on several threads for "-jobs N"; false, having read
// nothing, when the run takes one thread (N of 1 or less, a template whose
// fields can be too long for a piece, or no threads to be had). Sets ended
// as print_records gives it.
bool print_records_jobs(const tool_settings& settings, const format_template& parsed, run_counters& counters,
                        output_buffer& out, run_end& ended);

// The record loop over the whole input, up to the end of the run: empty when
// the run goes on to its normal end, else the exit status.
run_end print_records(const tool_settings& settings, const format_template& parsed,
                      run_counters& counters, output_buffer& out);

}  // namespace tally
