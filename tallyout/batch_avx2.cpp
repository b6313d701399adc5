// The avx2 path's target unit: the record loop's fast part compiled for
// AVX2, BMI1 and BMI2 with the avx2 batch kernels, and its row of entry
// points. Only 64-bit x86 builds hold it.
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

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif
#define TALLY_TARGET avx2
#include "avx2/lanes.h"
#include "avx2/batch.h"
#include "generic/batch_loop.h"
#undef TALLY_TARGET
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace tally {

extern const print_entry_points avx2_entry_points{vector_path::avx2, avx2::print_fast_records,
                                                  avx2::short_fixed_batch, avx2::short_significant_batch};

}  // namespace tally

#endif
