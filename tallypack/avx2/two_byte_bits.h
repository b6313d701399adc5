// The 2-byte bits of a float32 with F16C's conversion, where the float32 is
// off every halfway point of the format (generic/two_byte_bits.h).
#pragma once

namespace tally::TALLY_TARGET {

// vcvtps2ph rounds to nearest with ties to even, to the infinity of the
// sign past the largest finite value and to a subnormal or zero of the
// sign below the least normal one, as the double's own rounding does off
// the halfway points.
inline std::uint16_t float16_bits_of_single(float value) {
    return static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_cvtps_ph(_mm_set_ss(value), _MM_FROUND_TO_NEAREST_INT)));
}

}  // namespace tally::TALLY_TARGET

#include "generic/two_byte_bits.h"
