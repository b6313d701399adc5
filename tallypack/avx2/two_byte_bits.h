// The 2-byte bits of a float32 with F16C's conversion, where the float32 is
// off every halfway point of the format (see two_byte_bits_of_float in
// records.h, whose contract this keeps).
#pragma once

namespace tally::TALLY_TARGET {

// vcvtps2ph rounds to nearest with ties to even, to the infinity of the
// sign past the largest finite value and to a subnormal or zero of the
// sign below the least normal one, as the double's own rounding does off
// the halfway points. Not for a NaN, whose bits it does not make the quiet
// NaN's: the loops give it the float32 of finite arithmetic, or an
// infinity.
template <precision p>
inline bool float_two_byte_bits(float value, std::uint16_t& bits) {
    if constexpr (p == precision::float16) {
        // Every halfway point drops 12 low bits that are zero, as only
        // few other values do: one test and a branch the usual value does
        // not take.
        const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
        if ((magnitude & 0xfffu) == 0) [[unlikely]] {
            if (float16_halfway_bits(magnitude)) return false;
        }
        bits = static_cast<std::uint16_t>(
            _mm_cvtsi128_si32(_mm_cvtps_ph(_mm_set_ss(value), _MM_FROUND_TO_NEAREST_INT)));
        return true;
    } else {
        return two_byte_bits_of_float<p>(value, bits);
    }
}

}  // namespace tally::TALLY_TARGET
