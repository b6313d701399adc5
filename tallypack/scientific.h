// tallypack -scientific: numbers as people and programs write them, with a
// sign, an exponent, or as the words inf, infinity and nan.
#pragma once

#include "scan_frame.h"
#include "vector_path.h"

namespace tally {

// The "-scientific" option's effect.
bool set_scientific(tool_settings& settings, const char* value);

// ---- Scanning -----------------------------------------------------------------

// Longest number text the scanner holds: the 255 characters allowed, then an
// exponent's e and sign that could still make the number too long.
constexpr std::size_t scientific_text_capacity = max_number_length + 2;

// Where the scanner stands between bytes.
enum class scientific_state : unsigned char {
    idle,           // no number in progress
    sign,           // a sign that a number may follow
    point,          // a point, with or without a sign before it, that a digit may follow
    run,            // digits and at most one point
    cut_run,        // a run with a second point: the rest is dropped
    exponent_mark,  // a run, then e or E
    exponent_sign,  // a run, e or E, then a sign
    exponent,       // a run, e or E, an optional sign and digits
    word,           // the letters of a word so far, maybe after a sign
};

struct scientific_scanner {
    // The text of the number in progress, from its sign or first digit on.
    char text[scientific_text_capacity];
    std::size_t length = 0;
    scientific_state state = scientific_state::idle;
    bool run_has_point = false;
    // The end of the part of the text that gives the value: the second point
    // of a cut run, or the e of an exponent not yet confirmed.
    std::size_t value_length = 0;
    // The byte before the next one; the start of the input counts as a
    // separator, so that a sign and a word may begin there.
    unsigned char previous = ' ';
    // Where the latest byte is, for the over-long number report, as for the
    // default scanner.
    std::int64_t line = 0;
    std::int64_t column = 0;
    // The vector instructions the window scan uses: the widest the
    // processor runs unless narrowed, and set by the tests to run each.
    vector_path path = chosen_vector_path();
    // The numbers of the current line, for -linelength.
    row_count rows;
};

// Scans bytes that follow those of earlier calls. A number is finished only
// by the byte after it, so one at the end of the bytes stays pending.
scan_end scan_block(scientific_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end);

// Finishes a number still pending when the input ends, and with
// -linelength, the last line.
scan_end finish_input(scientific_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out);

}  // namespace tally
