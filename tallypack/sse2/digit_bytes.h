// The byte-range digit test with SSE2, 16 bytes to a compare.
#pragma once

namespace tally::TALLY_TARGET {

// All ones in each byte that is a digit, zeros in the others. A byte minus
// '0' + 128 is a digit when it is below -118 as a signed byte: the digits go
// to -128 to -119, every other byte elsewhere.
inline __m128i digit_bytes(__m128i bytes) {
    const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>('0' + 128)));
    return _mm_cmpgt_epi8(_mm_set1_epi8(-118), shifted);
}

}  // namespace tally::TALLY_TARGET
