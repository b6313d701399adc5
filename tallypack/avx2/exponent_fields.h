// The exponents of the usual -scientific tokens with AVX2: the exponent
// digits of a whole window are taken out of the text at once, as 16-bit
// digit values, so that each token reads its own as the 4 fields that end at
// its end, with nothing to clear. Included by a target unit inside its
// region, after <immintrin.h>, scientific_marks.h and scientific_scales.h.

namespace tally::scientific::TALLY_TARGET {

// The fields before the window's stay 0: a token that ends early in the
// window reads some of them.
constexpr std::size_t exponent_values_offset = 16;

// What is kept for the exponents of the windows: the fields of a window's
// digit values, from exponent_values_offset on.
struct exponent_scratch {
    alignas(32) std::array<std::uint16_t, exponent_values_offset + chunk_size> values{};
};

// The constants of the digit fields, which are read from memory as the
// marks' are: each byte's bit in its byte of a mask, and '0'.
struct alignas(32) exponent_constant_bytes {
    unsigned char rows[2][32];
};

inline constexpr exponent_constant_bytes exponent_constants = [] {
    exponent_constant_bytes table{};
    for (unsigned i = 0; i < 32; ++i) {
        table.rows[0][i] = static_cast<unsigned char>(1u << (i % 8));
        table.rows[1][i] = '0';
    }
    return table;
}();

// The 64 bytes at p as 16-bit digit values where exponent_digits has a bit
// and 0 elsewhere, stored from values + exponent_values_offset.
inline void store_exponent_values(const char* p, std::uint64_t exponent_digits, std::uint16_t* values) {
    const auto* constants = reinterpret_cast<const __m256i*>(exponent_constants.rows);
    __asm__("" : "+r"(constants));
    // Each byte takes the mask byte its bit is in, and keeps the bit alone.
    const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(exponent_digits));
    const __m256i selected = constants[0];
    const __m256i low_bytes = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
                                               2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i high_bytes = _mm256_add_epi8(low_bytes, _mm256_set1_epi8(4));
    const auto half = [&](unsigned i, __m256i which) {
        const __m256i kept = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, which), selected), selected);
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        const __m256i digits = _mm256_and_si256(_mm256_xor_si256(bytes, constants[1]), kept);
        __m256i* const to = reinterpret_cast<__m256i*>(values + exponent_values_offset + 32 * i);
        _mm256_store_si256(to, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(digits)));
        _mm256_store_si256(to + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(digits, 1)));
    };
    half(0, low_bytes);
    half(1, high_bytes);
}

// What the tokens of a window read their exponents from: the digit values,
// and the kind of each token's end in two bits from its place (see
// exponent_kind_factors): one for a positive exponent there, one at the
// place after (a byte of no token) for a negative one. The 4 fields that end
// at a token's end hold digits of the token before when this one is short,
// and the kind of its end then says there is no exponent.
struct window_exponents {
    const std::uint16_t* values;
    std::uint64_t kinds;
};

// The window at p, with the marks m: signs are the signs in its tokens,
// exponent_parts the bytes from each token's e to its end, exponent_digits
// the digits among them, ends the last byte of each token.
inline window_exponents exponents_of_window(const char* p, const window_marks& m, std::uint64_t,
                                            std::uint64_t exponent_parts, std::uint64_t exponent_digits,
                                            std::uint64_t ends, exponent_scratch& scratch) {
    store_exponent_values(p, exponent_digits, scratch.values.data());
    // From each exponent's minus sign to its end.
    const std::uint64_t negative_parts = exponent_parts & ~(exponent_parts + (m.minus & exponent_parts));
    const std::uint64_t exponent_ends = ends & exponent_parts;
    return {scratch.values.data(), (exponent_ends & ~negative_parts) | ((exponent_ends & negative_parts) << 1)};
}

// The exponent of the token whose mantissa ends at last and which ends at
// end, from the 4 fields that end there.
inline std::int64_t token_exponent(const window_exponents& e, unsigned, unsigned end) {
    std::uint64_t fields;
    std::memcpy(&fields, e.values + exponent_values_offset + end - 3, sizeof fields);
    const std::array<std::uint64_t, 8>& factors = window_tables.exponent_kind_factors;
    const auto kind = static_cast<std::size_t>(e.kinds >> end) & 3;
    return static_cast<std::int64_t>(fields * factors[kind] + factors[4 + kind]) >> 48;
}

}  // namespace tally::scientific::TALLY_TARGET
