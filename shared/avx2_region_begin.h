// Opens a region of code compiled for AVX2, BMI1, BMI2 and F16C: every function
// defined up to shared/avx2_region_end.h may use those instructions, and is
// run only where the processor has them. Included once per region, after
// every standard, intrinsic and project header the region builds on, so
// that only the target's own code is compiled for the wider instructions.
#include "targets.h"

#if !TALLY_HAS_AVX2
#error "an AVX2 region in a build that holds no AVX2 path"
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,f16c"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,f16c")
#endif
