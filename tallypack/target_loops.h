// The window loops each target unit defines, for the entry table: one set
// of loops (one per record format) per unit, the units without -linelength
// and with it apart, so that the loop without the option is compiled as it
// is without the other.
#pragma once

#include "entry_points.h"
#include "targets.h"

namespace tally {

#if TALLY_HAS_AVX2
namespace avx2 {
extern const plain_loops plain_windows;      // plain_avx2.cpp
extern const plain_loops plain_rows;         // plain_rows_avx2.cpp
extern const scientific_loops scientific_windows;  // scientific_avx2.cpp
extern const scientific_loops scientific_rows;     // scientific_rows_avx2.cpp
}  // namespace avx2
#endif

namespace portable {
extern const plain_loops plain_windows;      // plain_portable.cpp
extern const plain_loops plain_rows;         // plain_rows_portable.cpp
extern const scientific_loops scientific_windows;  // scientific_portable.cpp
extern const scientific_loops scientific_rows;     // scientific_rows_portable.cpp
}  // namespace portable

}  // namespace tally
