// The 2-byte record of a -scientific value known to within a relative
// margin, for processors with SSE2: both ends of the margin rounded straight
// to the record's format in one vector (see usual_window and
// generic/two_byte_values.h).
#pragma once

namespace tally::TALLY_TARGET {

struct two_byte_records_bracketed {
    static constexpr bool bracketed = true;

    // The record's bits of every double within margin (relatively) of near,
    // a finite value: false where the two ends round to different records.
    // Rounding is monotonic, so a double between the ends, as the value's
    // own double is, rounds to the record both ends round to.
    template <precision p>
    static bool bits_within(double near, double margin, std::uint16_t& bits) {
        const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_set1_pd(near));
        const carried_pair ends = carried<p>(_mm_mul_pd(magnitude, _mm_setr_pd(1 - margin, 1 + margin)));
        const __m128i records = two_byte_records_of<p>(ends, ends);
        const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(records));
        const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(records, _MM_SHUFFLE(1, 1, 1, 1))));
        bits = static_cast<std::uint16_t>(low | ((std::bit_cast<std::uint64_t>(near) >> 48) & 0x8000u));
        return low == high;
    }
};

}  // namespace tally::TALLY_TARGET
