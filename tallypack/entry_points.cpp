#include "entry_points.h"

#include <iterator>

#include "scientific_targets.h"

namespace tally {

// Each target's loops, defined in its own unit (plain_<target>.cpp; those of
// -scientific, scientific_<target>.cpp, are declared in scientific_targets.h).
#if TALLY_HAS_AVX2
namespace avx2 {
scan_end plain_windows_float32(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
scan_end plain_windows_float64(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
scan_end plain_rows_float32(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                            const char*&);
scan_end plain_rows_float64(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                            const char*&);
}  // namespace avx2
#endif

namespace portable {
scan_end plain_windows_float32(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
scan_end plain_windows_float64(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                               const char*&);
scan_end plain_rows_float32(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                            const char*&);
scan_end plain_rows_float64(plain_block_scan&, const tool_settings&, run_counters&, output_buffer&, const char*,
                            const char*&);
}  // namespace portable

namespace {

constexpr pack_entry_points rows[] = {
#if TALLY_HAS_AVX2
    {vector_path::avx2, avx2::plain_windows_float32, avx2::plain_windows_float64,
     scientific::avx2::windows_to_float32, scientific::avx2::windows_to_float64, avx2::plain_rows_float32,
     avx2::plain_rows_float64, scientific::avx2::rows_to_float32, scientific::avx2::rows_to_float64},
#endif
    {vector_path::portable, portable::plain_windows_float32, portable::plain_windows_float64,
     scientific::portable::windows_to_float32, scientific::portable::windows_to_float64,
     portable::plain_rows_float32, portable::plain_rows_float64, scientific::portable::rows_to_float32,
     scientific::portable::rows_to_float64},
};

}  // namespace

const pack_entry_points& pack_entry_points_for(vector_path path) {
    for (const pack_entry_points& row : rows)
        if (row.path == path) return row;
    return rows[std::size(rows) - 1];
}

}  // namespace tally
