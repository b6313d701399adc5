// The avx2 path's target unit: the avx2 batch kernels, compiled for AVX2,
// BMI1, BMI2 and F16C, the record loop's fast part that calls them, and the
// path's row of entry points. Only 64-bit x86 builds hold it.
//
// The loop itself is compiled for the baseline, outside the target region
// but in this unit's own namespace: the layout of padded fields is slower
// compiled for AVX2, and the kernels gain nothing from being inlined into
// the loop.
#include "targets.h"

#if TALLY_HAS_AVX2

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "batch.h"
#include "entry_points.h"
#include "fields.h"
#include "print.h"

#define TALLY_TARGET avx2
#include "avx2_region_begin.h"
#include "avx2/lanes.h"
#include "avx2/batch.h"
#include "generic/batch_records.h"
#include "avx2_region_end.h"
#include "generic/batch_loop.h"
#undef TALLY_TARGET

namespace tally {

extern const print_entry_points avx2_print_entry_points{vector_path::avx2, avx2::print_fast_records,
                                                        avx2::short_fixed_batch, avx2::short_significant_batch};

}  // namespace tally

#endif
