// tallypack's block scanner: every run of digits and points in the text is
// one number, converted to a double and written as a raw record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan_frame.h"
#include "tally.h"
#include "vector_path.h"
#include "words.h"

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
};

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

// Whether every run marked in the window has at most 23 bytes and at most
// one point, so that all take the quick conversion; long_bytes is set to the
// number bytes with 16 number bytes before them (those of runs of 17 bytes
// and more). A point is a second one when the mark of an earlier point in
// its run reaches it: the marks spread forward through number bytes, twice
// as far at each step (31 bytes in all), and "through" marks the bytes with
// 2^k number bytes up to them.
inline bool plain_runs(std::uint64_t points, std::uint64_t numbers, std::uint64_t& long_bytes) {
    std::uint64_t seen = points;
    std::uint64_t through = numbers;
    for (unsigned step = 1; step < 16; step *= 2) {
        seen |= (seen << step) & through;
        through &= through << step;
    }
    long_bytes = through & (through << 1);
    const std::uint64_t long_runs = through & (through << 8);  // 24 number bytes up to here
    seen |= (seen << 16) & through;
    return ((points & (seen << 1)) | long_runs) == 0;
}

inline bool plain_runs(std::uint64_t points, std::uint64_t numbers) {
    std::uint64_t long_bytes;
    return plain_runs(points, numbers, long_bytes);
}

// Scans bytes that follow those of earlier calls. Numbers are finished by the
// separator after them, so a number at the end of the bytes stays pending.
scan_end scan_block(number_scanner& scanner, const tool_settings& settings,
                    run_counters& counters, output_buffer& out, const char* begin,
                    const char* end);

// Finishes a number still pending when the input ends.
scan_end finish_input(number_scanner& scanner, const tool_settings& settings,
                      run_counters& counters, output_buffer& out);

}  // namespace tally
