// The portable path's target unit: the record loop's fast part compiled
// with the baseline's batch kernels (SSE2 on x86, plain C++ elsewhere), and
// its row of entry points.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "batch.h"
#include "entry_points.h"
#include "fields.h"
#include "print.h"
#include "targets.h"

#define TALLY_TARGET portable
#if TALLY_HAS_SSE2
#include "sse2/batch.h"
#else
#include "portable/batch.h"
#endif
#include "generic/batch_records.h"
#include "generic/batch_loop.h"
#undef TALLY_TARGET

namespace tally {

extern const print_entry_points portable_print_entry_points{vector_path::portable, portable::print_fast_records,
                                                            portable::short_fixed_batch,
                                                            portable::short_significant_batch};

}  // namespace tally
