// The 2-byte record of a -scientific value known to within a relative
// margin, with both ends of the margin rounded to float32 in one vector (see
// usual_window).
#pragma once

namespace tally::TALLY_TARGET {

struct two_byte_records_bracketed {
    static constexpr bool bracketed = true;

    // The record's bits of every double within margin (relatively) of near:
    // false where the two ends round to different float32s, or to one on a
    // halfway point of the format, or to a NaN; else the bits of that
    // float32 rounded once more, as each such double's own rounding is (see
    // two_byte_bits_of_float in records.h). The ends are rounded together,
    // which also leaves the upper lanes that F16C's conversion reads zero.
    template <precision p>
    static bool bits_within(double near, double margin, std::uint16_t& bits) {
        const __m128 ends = _mm_cvtpd_ps(_mm_mul_pd(_mm_set1_pd(near), _mm_setr_pd(1 - margin, 1 + margin)));
        const std::uint64_t both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_castps_si128(ends)));
        const auto word = static_cast<std::uint32_t>(both);
        if (word != static_cast<std::uint32_t>(both >> 32)) return false;
        if constexpr (p == precision::float16) {
            // Every halfway point drops 12 low bits that are zero.
            const std::uint32_t magnitude = word & 0x7fffffffu;
            if ((magnitude & 0xfffu) == 0) [[unlikely]] {
                if (float16_halfway_bits(magnitude) || magnitude > 0x7f800000u) return false;
            }
            bits = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_cvtps_ph(ends, _MM_FROUND_TO_NEAREST_INT)));
            return true;
        } else {
            return two_byte_bits_of_float<p>(std::bit_cast<float>(word), bits);
        }
    }
};

}  // namespace tally::TALLY_TARGET
