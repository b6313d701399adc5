#include "entry_points.h"

#include <iterator>

namespace tally {

// Each target's loops, defined in its own unit (plain_<target>.cpp).
#if TALLY_HAS_AVX2
namespace avx2 {
scan_end plain_windows_float32(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
scan_end plain_windows_float64(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
}  // namespace avx2
#endif

namespace portable {
scan_end plain_windows_float32(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
scan_end plain_windows_float64(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
}  // namespace portable

namespace {

constexpr pack_entry_points rows[] = {
#if TALLY_HAS_AVX2
    {vector_path::avx2, avx2::plain_windows_float32, avx2::plain_windows_float64},
#endif
    {vector_path::portable, portable::plain_windows_float32, portable::plain_windows_float64},
};

}  // namespace

const pack_entry_points& pack_entry_points_for(vector_path path) {
    for (const pack_entry_points& row : rows)
        if (row.path == path) return row;
    return rows[std::size(rows) - 1];
}

}  // namespace tally
