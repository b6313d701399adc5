// tallypack's table of entry points: the hot loops of each target the build
// holds, one row per target, best first, the portable row last. The run
// takes the row of chosen_vector_path(); the tests ask for each row by path.
#pragma once

#include <array>
#include <cstddef>

#include "scan_frame.h"
#include "tally.h"
#include "vector_path.h"

namespace tally {

struct plain_block_scan;

namespace scientific {
struct block_scan;
}

// The default scanner's window scan of a block from p: more with resume at
// the first byte not scanned, or how the scan ended.
using plain_window_loop = scan_end (*)(plain_block_scan& scan, const tool_settings& settings,
                                       run_counters& counters, output_buffer& out, const char* p,
                                       const char*& resume);

// The window loop of -scientific (scientific_targets.h).
using scientific_window_loop = scan_end (*)(scientific::block_scan& scan, const tool_settings& settings,
                                            run_counters& counters, output_buffer& out, const char*& p,
                                            const char* end);

// A window loop for each record format, in the order of the precisions.
constexpr std::size_t record_formats = 4;
using plain_loops = std::array<plain_window_loop, record_formats>;
using scientific_loops = std::array<scientific_window_loop, record_formats>;

struct pack_entry_points {
    // The path the row's loops need the processor to run.
    vector_path path;

    // The loops of the default scanner and of -scientific, then both counting
    // the numbers of each line for -linelength.
    const plain_loops* plain_windows;
    const scientific_loops* scientific_windows;
    const plain_loops* plain_rows;
    const scientific_loops* scientific_rows;
};

// The loop of a run's record format among a row's loops.
template <typename loops>
auto loop_for(const loops& row, precision record_precision) {
    return row[static_cast<std::size_t>(record_precision)];
}

// The row of a path; the portable row for a path the build does not hold.
const pack_entry_points& pack_entry_points_for(vector_path path);

}  // namespace tally
