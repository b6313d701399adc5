// The code paths of the hot loops, one per instruction set, and the choice
// among them, made once per run from what the processor reports. Every path
// writes the same bytes.
#pragma once

#include "targets.h"

namespace tally {

// portable runs on every processor the build is for: the architecture's
// baseline instructions (SSE2 on x86, plain C++ elsewhere). avx2 needs AVX2,
// BMI1, BMI2 and F16C, as the x86-64-v3 level has them, and a 64-bit x86
// build.
enum class vector_path { portable, avx2 };

// The build's paths, best first; the portable path is always last.
inline constexpr vector_path best_first_paths[] = {
#if TALLY_HAS_AVX2
    vector_path::avx2,
#endif
    vector_path::portable,
};

// Whether the build holds the path and this processor runs it.
bool runs_vector_path(vector_path path);

// The path the tools take: the first of best_first_paths that the processor
// runs, up to the build's cap (the installed tools have none; test builds
// of the tools are capped at the portable path). Worked out at the first
// call and kept.
vector_path chosen_vector_path();

// The widest path this program may take (defined once per program by the
// path cap it links, so that the capped test builds differ from the
// installed tools only in that definition).
extern const vector_path widest_allowed_path;

}  // namespace tally
