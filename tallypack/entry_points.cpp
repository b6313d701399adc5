#include "entry_points.h"

#include <iterator>

#include "scientific_targets.h"

namespace tally {

namespace {

constexpr pack_entry_points rows[] = {
#if TALLY_HAS_AVX2
    {
        vector_path::avx2,
        // -scientific
        scientific::avx2::windows_to_float32,
        scientific::avx2::windows_to_float64,
    },
#endif
    {
        vector_path::portable,
        // -scientific
        scientific::portable::windows_to_float32,
        scientific::portable::windows_to_float64,
    },
};

}  // namespace

const pack_entry_points& pack_entry_points_for(vector_path path) {
    for (const pack_entry_points& row : rows)
        if (row.path == path) return row;
    return rows[std::size(rows) - 1];
}

}  // namespace tally
