// tallypack's block scanner: every run of digits and points in the text is
// one number, converted to a double and written as a raw record.
#pragma once

#include "tally.h"

namespace tally {

// A number is at most this many digits and points long.
constexpr std::size_t max_number_length = 255;

struct number_scanner {
    // The digits and points of a number that began in an earlier block.
    char pending[max_number_length];
    std::size_t pending_length = 0;
    // Where the latest byte is, for the over-long number report: line feeds
    // so far, and the byte's place in its line counted from 1, where
    // carriage returns at the start of a line are not counted.
    std::int64_t line = 0;
    std::int64_t column = 0;
};

enum class scan_end { more, stop, number_too_long, write_failed };

// A value obtained by either scanner (the default one or that of
// -scientific): through the window and, if taken, to the output.
inline scan_end take_value(double value, const tool_settings& settings, run_counters& counters,
                           output_buffer& out) {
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
    if (!append_output(out, record, size)) [[unlikely]]
        return scan_end::write_failed;
    counters.values_written += 1;
    return scan_end::more;
}

// The scanner takes text in chunks of 64 bytes and marks them first; bit i
// of each mask stands for byte i of the chunk.
constexpr std::size_t chunk_size = 64;

struct chunk_marks {
    std::uint64_t numbers;    // digits and points
    std::uint64_t points;
    std::uint64_t line_ends;  // line feeds and carriage returns
};

// The marks of the 64 bytes at p, with the processor's vector compares where
// the build has them.
chunk_marks mark_chunk(const char* p);

// The same marks with plain 64-bit words, for any processor.
chunk_marks mark_chunk_by_words(const char* p);

// Scans bytes that follow those of earlier calls. Numbers are finished by the
// separator after them, so a number at the end of the bytes stays pending.
scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end);

// Finishes a number still pending when the input ends.
scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out);

// Prints the over-long number report for the scanner's position.
void report_number_too_long(const number_scanner& scanner);

}  // namespace tally
