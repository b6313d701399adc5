// The widest vector path a program may take. The installed tools take any
// the processor runs; the test builds of the tools that prove the portable
// path on this machine are compiled with TALLY_PORTABLE_ONLY.
#include "vector_path.h"

namespace tally {

#if defined(TALLY_PORTABLE_ONLY)
extern const vector_path widest_allowed_path = vector_path::portable;
#else
extern const vector_path widest_allowed_path = vector_path::avx2;
#endif

}  // namespace tally
