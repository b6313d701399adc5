// The digits 0 of a -scientific window with SSE2. Included by a target unit
// inside its region, after <emmintrin.h>.

namespace tally::scientific::TALLY_TARGET {

// The digits 0 of the 64 bytes at p, marked apart from the rest: only a
// window that goes token by token needs them, for the leading zeros.
inline std::uint64_t zero_marks(const char* p) {
    std::uint64_t zeros = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        zeros |= static_cast<std::uint64_t>(static_cast<unsigned>(
                     _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0')))))
                 << (16 * i);
    }
    return zeros;
}

}  // namespace tally::scientific::TALLY_TARGET
