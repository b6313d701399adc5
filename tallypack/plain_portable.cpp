// The default scanner's window loop for the portable target: SSE2 on x86,
// plain C++ elsewhere, one run at a time.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "targets.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif

#include "entry_points.h"
#include "plain_scan.h"

#define TALLY_TARGET portable
#if TALLY_HAS_SSE2
#include "sse2/line_feed_marks.h"
#include "sse2/plain_marks.h"
#else
#include "portable/line_feed_marks.h"
#include "portable/plain_marks.h"
#endif
#include "generic/plain_windows.h"
#undef TALLY_TARGET

namespace tally::portable {

scan_end plain_windows_float32(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                               output_buffer& out, const char* p, const char*& resume) {
    return scan_plain_windows<precision::float32, false>(scan, settings, counters, out, p, resume);
}

scan_end plain_windows_float64(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                               output_buffer& out, const char* p, const char*& resume) {
    return scan_plain_windows<precision::float64, false>(scan, settings, counters, out, p, resume);
}

}  // namespace tally::portable
