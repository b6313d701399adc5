// The -scientific window loop for every processor the build is for,
// counting the numbers of each line for -linelength: a unit of its own, so
// that the loop without the option is compiled as it is without this one.
#include "targets.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "decimal_value.h"
#include "exact_decimal.h"
#include "powers_of_ten.h"
#include "scan_frame.h"
#include "scientific_bytes.h"
#include "scientific_machine.h"
#include "scientific_marks.h"
#include "scientific_scales.h"
#include "scientific_targets.h"
#include "scientific_tokens.h"

#define TALLY_TARGET portable

#if TALLY_HAS_SSE2
#include "sse2/exponent_fields.h"
#include "sse2/line_ends.h"
#include "sse2/line_feed_marks.h"
#include "sse2/mantissa_fields.h"
#include "sse2/token_marks.h"
#include "sse2/zero_marks.h"
#else
#include "portable/exponent_fields.h"
#include "portable/line_ends.h"
#include "portable/line_feed_marks.h"
#include "portable/mantissa_fields.h"
#include "portable/token_marks.h"
#include "portable/zero_marks.h"
#endif
#include "generic/scientific_line_count.h"
#include "generic/scientific_usual_window.h"
#include "generic/scientific_windows.h"

namespace tally::scientific::portable {

scan_end rows_to_float32(block_scan& scan, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char*& p, const char* end) {
    return scan_windows<precision::float32, true>(scan, settings, counters, out, p, end);
}

scan_end rows_to_float64(block_scan& scan, const tool_settings& settings, run_counters& counters,
                         output_buffer& out, const char*& p, const char* end) {
    return scan_windows<precision::float64, true>(scan, settings, counters, out, p, end);
}

}  // namespace tally::scientific::portable

#undef TALLY_TARGET
