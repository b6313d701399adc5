// The -scientific window loops compiled for AVX2 with BMI1, BMI2 and F16C, in
// their own namespace, and run only where the processor has them. Included
// by the unit of the loops without -linelength (scientific_avx2.cpp) and by
// that of the loops with it (scientific_rows_avx2.cpp).
#pragma once
#include "targets.h"

#if TALLY_HAS_AVX2

#include <immintrin.h>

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
#include "scientific_tokens.h"
#include "target_loops.h"

#include "avx2_region_begin.h"
#define TALLY_TARGET avx2

#include "avx2/exponent_fields.h"
#include "avx2/line_ends.h"
#include "avx2/line_feed_marks.h"
#include "avx2/mantissa_fields.h"
#include "avx2/token_marks.h"
#include "avx2/two_byte_bits.h"
#include "avx2/two_byte_bracket.h"
#include "avx2/zero_marks.h"
#include "generic/scientific_line_count.h"
#include "generic/scientific_usual_window.h"
#include "generic/scientific_windows.h"

namespace tally::scientific::avx2 {

// Everything the loop calls but the out-of-line rare paths is inlined into
// it, so that the bit work of the tokens is done with BMI1 and BMI2 too.
template <precision record_precision, bool rows>
[[gnu::flatten]] scan_end flattened_windows(block_scan& scan, const tool_settings& settings,
                                            run_counters& counters, output_buffer& out, const char*& p,
                                            const char* end) {
    return scan_windows<record_precision, rows, tally::avx2::two_byte_records_bracketed>(scan, settings, counters,
                                                                                          out, p, end);
}

// The loops of each record format, counting the numbers of each line for
// -linelength (rows) or not.
template <bool rows>
constexpr scientific_loops scientific_loops_of() {
    return {flattened_windows<precision::float32, rows>, flattened_windows<precision::float64, rows>,
            flattened_windows<precision::float16, rows>, flattened_windows<precision::bfloat16, rows>};
}

}  // namespace tally::scientific::avx2

#undef TALLY_TARGET
#include "avx2_region_end.h"

#endif
