/*
 * Holds a constant table of window-loop pointers, one row per compiled-in target, and hands out a
 * reference to the row matching a path.
 */
#include "entry_points.h"

#include <iterator>

#include "target_loops.h"

namespace tally {

namespace {

constexpr pack_entry_points rows[] = {
#if TALLY_HAS_AVX2
    {vector_path::avx2, &avx2::plain_windows, &avx2::scientific_windows, &avx2::plain_rows,
     &avx2::scientific_rows},
#endif
    {vector_path::portable, &portable::plain_windows, &portable::scientific_windows, &portable::plain_rows,
     &portable::scientific_rows},
};

}  // namespace

const pack_entry_points& pack_entry_points_for(vector_path path) {
    for (const pack_entry_points& row : rows)
        if (row.path == path) return row;
    // The fallback is picked by position, not by path, so a row added after the portable one would
    // be returned here instead.
    return rows[std::size(rows) - 1];
}

}  // namespace tally
