// The default scanner's window loop for processors with AVX2, BMI1 and
// BMI2: the batch conversion for the windows of plain runs, one run at a
// time for the rest, all of it compiled for those instructions. Run only
// where the processor has them.
#include "targets.h"

#if TALLY_HAS_AVX2

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entry_points.h"
#include "plain_scan.h"

#include "avx2_region_begin.h"
#define TALLY_TARGET avx2
#include "avx2/batch.h"
#include "avx2/line_feed_marks.h"
#include "avx2/plain_marks.h"
#include "generic/plain_windows.h"
#include "generic/batch_windows.h"

namespace tally::avx2 {

scan_end plain_windows_float32(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                               output_buffer& out, const char* p, const char*& resume) {
    return scan_plain_windows_batched<precision::float32, false>(scan, settings, counters, out, p, resume);
}

scan_end plain_windows_float64(plain_block_scan& scan, const tool_settings& settings, run_counters& counters,
                               output_buffer& out, const char* p, const char*& resume) {
    return scan_plain_windows_batched<precision::float64, false>(scan, settings, counters, out, p, resume);
}

}  // namespace tally::avx2

#undef TALLY_TARGET
#include "avx2_region_end.h"

#endif
