// The kernels of the instruction set every processor of the build has, for
// the code that runs whatever the vector path: SSE2 on x86, plain C++
// elsewhere. The paths' own batch kernels are chosen by their target units
// (batch_portable.cpp, batch_avx2.cpp).
#pragma once

#include "targets.h"

#if TALLY_HAS_SSE2
#include "sse2/digits.h"
#else
#include "portable/digits.h"
#endif
