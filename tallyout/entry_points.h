// tallyout's table of entry points: one row per vector path, holding what
// its target unit compiled for it (the record loop's fast part and the
// batch conversions), the rows best first and the portable row last. The
// path is chosen once per run (chosen_vector_path); the tests ask for the
// row of each path the processor runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch.h"
#include "print.h"
#include "vector_path.h"

namespace tally {

struct print_entry_points {
    vector_path path;  // what the row needs of the processor
    // The records of a block at `records` (`whole` bytes of them) from `at`
    // on that the window is sure to take, up to the next progress line,
    // printed with no check per record; leaves `at` at the first record not
    // printed. Empty when the run goes on, else the exit status.
    run_end (*print_fast_records)(const tool_settings& settings, const format_template& parsed,
                                  run_counters& counters, output_buffer& out, const char* records,
                                  std::size_t whole, std::int64_t& until_line_end, std::size_t& at);
    // The batch conversions of batch.h.
    unsigned (*short_fixed_batch)(const short_fixed_scale& scale, const std::uint64_t* bits,
                                  fixed_digit_batch& digits);
    unsigned (*short_significant_batch)(const field_plan& plan, const std::uint64_t* bits,
                                        significant_digit_batch& digits);
};

// The rows, each defined by its target unit.
extern const print_entry_points portable_print_entry_points;  // batch_portable.cpp
#if TALLY_HAS_AVX2
extern const print_entry_points avx2_print_entry_points;  // batch_avx2.cpp
#endif

// The row of a path; the portable row for a path the build holds none of.
// Whether the processor runs the path is the caller's to know
// (runs_vector_path, chosen_vector_path).
const print_entry_points& print_entry_points_of(vector_path path);

}  // namespace tally
