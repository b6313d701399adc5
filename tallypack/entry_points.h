// tallypack's table of entry points: the hot loops of each target the build
// holds, one row per target, best first, the portable row last. The run
// takes the row of chosen_vector_path(); the tests ask for each row by path.
#pragma once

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

struct pack_entry_points {
    // The path the row's loops need the processor to run.
    vector_path path;

    // ---- The default scanner ----------------------------------------------
    plain_window_loop plain_windows_float32;
    plain_window_loop plain_windows_float64;

    // ---- -scientific -------------------------------------------------------
    scientific_window_loop scientific_windows_float32;
    scientific_window_loop scientific_windows_float64;

    // ---- Both, counting the numbers of each line for -linelength ------------
    plain_window_loop plain_rows_float32;
    plain_window_loop plain_rows_float64;
    scientific_window_loop scientific_rows_float32;
    scientific_window_loop scientific_rows_float64;
};

// The row of a path; the portable row for a path the build does not hold.
const pack_entry_points& pack_entry_points_for(vector_path path);

}  // namespace tally
