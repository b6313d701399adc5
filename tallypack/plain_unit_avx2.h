// The default scanner's window loops for processors with AVX2, BMI1 and
// BMI2: the batch conversion for the windows of plain runs, one run at a
// time for the rest, all of it compiled for those instructions, and run
// only where the processor has them. Included by the unit of the loops
// without -linelength (plain_avx2.cpp) and by that of the loops with it
// (plain_rows_avx2.cpp).
#pragma once
#include "targets.h"

#if TALLY_HAS_AVX2

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "target_loops.h"
#include "plain_scan.h"

#include "avx2_region_begin.h"
#define TALLY_TARGET avx2
#include "avx2/batch.h"
#include "avx2/line_feed_marks.h"
#include "avx2/plain_marks.h"
#include "generic/plain_windows.h"
#include "generic/batch_windows.h"

namespace tally::avx2 {

// The loops of each record format, counting the numbers of each line for
// -linelength (rows) or not.
template <bool rows>
constexpr plain_loops plain_loops_of() {
    return {scan_plain_windows_batched<precision::float32, rows>, scan_plain_windows_batched<precision::float64, rows>,
            scan_plain_windows_batched<precision::float16, rows>,
            scan_plain_windows_batched<precision::bfloat16, rows>};
}

}  // namespace tally::avx2

#undef TALLY_TARGET
#include "avx2_region_end.h"

#endif
