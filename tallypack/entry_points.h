// tallypack's hot loops, one row of entry points per vector path: the rows
// best first, the portable path last. A run takes the row of
// chosen_vector_path(); the tests ask for each path's row in turn.
#pragma once

#include "scan_frame.h"
#include "vector_path.h"

namespace tally {

namespace scientific {
struct block_scan;
}

struct pack_entry_points {
    vector_path path;  // the path the row needs

    // ---- -scientific ----------------------------------------------------------
    // The window loop, for float32 and float64 records (scientific_targets.h).
    using scientific_windows_loop = scan_end (*)(scientific::block_scan& scan, const tool_settings& settings,
                                                 run_counters& counters, output_buffer& out, const char*& p,
                                                 const char* end);
    scientific_windows_loop scientific_windows_float32;
    scientific_windows_loop scientific_windows_float64;
    // ---- end of -scientific ---------------------------------------------------
};

// The row of a path the build holds; the portable row for any other.
const pack_entry_points& pack_entry_points_for(vector_path path);

}  // namespace tally
