// tallypack's default scanner: every run of digits and points in the text is
// one number, converted to a double and written as a raw record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan_frame.h"
#include "tally.h"
#include "vector_path.h"

namespace tally {

struct number_scanner {
    // The digits and points of a number that began in an earlier block.
    char pending[max_number_length];
    std::size_t pending_length = 0;
    // Where the latest byte is, for the over-long number report: line feeds
    // so far, and the byte's place in its line counted from 1, where
    // carriage returns at the start of a line are not counted.
    std::int64_t line = 0;
    std::int64_t column = 0;
    // The vector instructions the scan uses; the tests set each in turn.
    vector_path path = chosen_vector_path();
    // The numbers of the current line, for -linelength.
    row_count rows;
};

// Scans bytes that follow those of earlier calls. Numbers are finished by the
// separator after them, so a number at the end of the bytes stays pending.
scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end);

// Finishes a number still pending when the input ends, and with
// -linelength, the last line.
scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out);

}  // namespace tally
