// The batch conversions of batch.h with SSE2: each value on its own, as in
// plain C++; the SSE2 part is the digit kernel the single values use
// (sse2/digits.h, the baseline on x86).
//
// Included by a target unit in its namespace, as portable/batch.h is.
#include "../portable/batch.h"
