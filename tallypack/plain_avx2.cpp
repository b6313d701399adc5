// The default scanner's window loops for processors with AVX2, BMI1, BMI2 and F16C,
// without -linelength. A unit of its own, so that the loop without the option
// is compiled as it is without the other.
#include "targets.h"

#if TALLY_HAS_AVX2

#include "plain_unit_avx2.h"

namespace tally::avx2 {

constinit const plain_loops plain_windows = plain_loops_of<false>();

}  // namespace tally::avx2

#endif
