// The -scientific window loops for every processor the build is for: with
// SSE2 on x86, in plain C++ elsewhere. Included by the unit of the loops
// without -linelength (scientific_portable.cpp) and by that of the loops
// with it (scientific_rows_portable.cpp).
#pragma once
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
#include "scientific_tokens.h"
#include "target_loops.h"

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
#include "portable/two_byte_bits.h"
#include "generic/scientific_line_count.h"
#include "generic/scientific_usual_window.h"
#include "generic/scientific_windows.h"
#if TALLY_HAS_SSE2
#include "generic/two_byte_values.h"
#include "portable/two_byte_bracket.h"
#endif

namespace tally::scientific::portable {

// The loops of each record format, counting the numbers of each line for
// -linelength (rows) or not.
// With SSE2, a binary16 record comes straight from both ends of a value's
// margin at once; bfloat16's few steps from the float32 go quicker.
#if TALLY_HAS_SSE2
using float16_records = tally::portable::two_byte_records_bracketed;
#else
using float16_records = two_byte_records_from_floats;
#endif

template <bool rows>
constexpr scientific_loops scientific_loops_of() {
    return {scan_windows<precision::float32, rows>, scan_windows<precision::float64, rows>,
            scan_windows<precision::float16, rows, float16_records>, scan_windows<precision::bfloat16, rows>};
}

}  // namespace tally::scientific::portable

#undef TALLY_TARGET
