// The byte-range digit test with AVX2, 32 bytes to a compare.
#pragma once

namespace tally::TALLY_TARGET {

// All ones in each byte that is a digit, zeros in the others, as the SSE2
// test has it.
inline __m256i digit_bytes(__m256i bytes) {
    const __m256i shifted = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>('0' + 128)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(-118), shifted);
}

}  // namespace tally::TALLY_TARGET
