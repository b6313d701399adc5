// The 2-byte bits of a float32 where it is off every halfway point of the
// format, for the loops of every target (see two_byte_bits_of_float in
// records.h, whose contract this keeps). Included, inside its region, by
// each target's two_byte_bits.h, after its float16_bits_of_single: the
// target's binary16 conversion of a float32 that is not a NaN, rounded to
// nearest with ties to even.

namespace tally::TALLY_TARGET {

// Not for a NaN, whose bits it does not make the quiet NaN's: the loops give
// it the float32 of finite arithmetic, or an infinity.
template <precision p>
inline bool float_two_byte_bits(float value, std::uint16_t& bits) {
    if constexpr (p == precision::float16) {
        // Every halfway point drops 12 low bits that are zero, as only few
        // other values do: one test and a branch the usual value does not
        // take.
        const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
        if ((magnitude & 0xfffu) == 0) [[unlikely]] {
            if (float16_halfway_bits(magnitude)) return false;
        }
        bits = float16_bits_of_single(value);
        return true;
    } else {
        return two_byte_bits_of_float<p>(value, bits);
    }
}

}  // namespace tally::TALLY_TARGET
