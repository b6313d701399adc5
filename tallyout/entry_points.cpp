// tallyout's rows of entry points, best first.
#include "entry_points.h"

namespace tally {

namespace {

const print_entry_points* const best_first_rows[] = {
#if TALLY_HAS_AVX2
    &avx2_print_entry_points,
#endif
    &portable_print_entry_points,
};

}  // namespace

const print_entry_points& print_entry_points_of(vector_path path) {
    for (const print_entry_points* row : best_first_rows)
        if (row->path == path) return *row;
    return portable_print_entry_points;
}

}  // namespace tally
