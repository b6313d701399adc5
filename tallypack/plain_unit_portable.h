// The default scanner's window loops for the portable target: SSE2 on x86,
// plain C++ elsewhere, one run at a time. Included by the unit of the loops
// without -linelength (plain_portable.cpp) and by that of the loops with it
// (plain_rows_portable.cpp).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "targets.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif

#include "target_loops.h"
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

// The loops of each record format, counting the numbers of each line for
// -linelength (rows) or not.
template <bool rows>
constexpr plain_loops plain_loops_of() {
    return {scan_plain_windows<precision::float32, rows>, scan_plain_windows<precision::float64, rows>,
            scan_plain_windows<precision::float16, rows>, scan_plain_windows<precision::bfloat16, rows>};
}

}  // namespace tally::portable
