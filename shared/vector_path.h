// The widest vector instructions the hot loops may use, chosen once per run
// from what the processor reports. Every path writes the same bytes; the
// setting TALLY_VECTOR_PATH=sse2 (or avx2) narrows the choice, so that the
// tests run each path on one machine. A name the processor cannot run, or
// any other text, leaves the widest path it can.
#pragma once

namespace tally {

enum class vector_path { sse2, avx2 };

// What this processor runs: AVX2 needs BMI1 and BMI2 beside it, as the
// x86-64-v3 level has them.
vector_path widest_vector_path();

// The widest path, or the narrower one TALLY_VECTOR_PATH names; worked out
// at the first call and kept.
vector_path chosen_vector_path();

// Whether the processor runs the path (a test forces only these).
inline bool runs_vector_path(vector_path p) {
    return p == vector_path::sse2 || widest_vector_path() == vector_path::avx2;
}

}  // namespace tally
