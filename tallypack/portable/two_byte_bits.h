// The 2-byte bits of a float32 where it is off every halfway point of the
// format, for the portable loops: two_byte_bits_of_float in records.h.
#pragma once

namespace tally::TALLY_TARGET {

template <precision p>
inline bool float_two_byte_bits(float value, std::uint16_t& bits) {
    return two_byte_bits_of_float<p>(value, bits);
}

}  // namespace tally::TALLY_TARGET
