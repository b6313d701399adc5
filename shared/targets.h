// The instruction sets this build holds code for, said once for every file
// with vector code.
//
// Every x86 build may use SSE2 anywhere: 64-bit x86 processors all have it,
// and the 32-bit build is compiled for it (-msse2, for its double rounding
// too). Only 64-bit x86 builds also hold an AVX2 path, taken at run time
// where the processor has AVX2, BMI1, BMI2 and F16C. Any other processor runs
// plain C++.
#pragma once

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define TALLY_HAS_SSE2 1
#else
#define TALLY_HAS_SSE2 0
#endif

#if defined(__x86_64__)
#define TALLY_HAS_AVX2 1
#else
#define TALLY_HAS_AVX2 0
#endif

namespace tally {

inline constexpr bool build_has_sse2 = TALLY_HAS_SSE2 != 0;
inline constexpr bool build_has_avx2 = TALLY_HAS_AVX2 != 0;

}  // namespace tally
