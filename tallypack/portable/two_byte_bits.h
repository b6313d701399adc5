// The 2-byte bits of a float32 where it is off every halfway point of the
// format, for the portable loops (generic/two_byte_bits.h).
#pragma once

namespace tally::TALLY_TARGET {

inline std::uint16_t float16_bits_of_single(float value) { return float16_bits_of_float(value); }

}  // namespace tally::TALLY_TARGET

#include "generic/two_byte_bits.h"
