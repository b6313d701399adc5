// The -scientific window loop as each target unit compiles it, for the
// entry table.
#pragma once

#include "scientific_machine.h"
#include "targets.h"

namespace tally::scientific {

// Each scans windows of 64 bytes from p while 96 bytes of the block are left
// before end, writing records of its precision: returns more with p at the
// first byte not scanned, or how the scan ended. A window starts only where
// nothing is in progress and the byte before cannot continue a number. The
// rows_ loops also count the numbers of each line for -linelength.
#if TALLY_HAS_AVX2
namespace avx2 {
scan_end windows_to_float32(block_scan& scan, const tool_settings& settings, run_counters& counters,
                            output_buffer& out, const char*& p, const char* end);
scan_end windows_to_float64(block_scan& scan, const tool_settings& settings, run_counters& counters,
                            output_buffer& out, const char*& p, const char* end);
scan_end rows_to_float32(block_scan& scan, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char*& p, const char* end);
scan_end rows_to_float64(block_scan& scan, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char*& p, const char* end);
}  // namespace avx2
#endif

namespace portable {
scan_end windows_to_float32(block_scan& scan, const tool_settings& settings, run_counters& counters,
                            output_buffer& out, const char*& p, const char* end);
scan_end windows_to_float64(block_scan& scan, const tool_settings& settings, run_counters& counters,
                            output_buffer& out, const char*& p, const char* end);
scan_end rows_to_float32(block_scan& scan, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char*& p, const char* end);
scan_end rows_to_float64(block_scan& scan, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char*& p, const char* end);
}  // namespace portable

}  // namespace tally::scientific
