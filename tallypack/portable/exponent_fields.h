// The exponents of the usual -scientific tokens read from their bytes, in
// plain C++. Included by a target unit inside its region, after
// scientific_marks.h.

namespace tally::scientific::TALLY_TARGET {

// Nothing is kept from one window to the next.
struct exponent_scratch {};

// What the tokens of a window read their exponents from: the window's bytes
// and which of them are signs and minus signs.
struct window_exponents {
    const char* p;
    std::uint64_t signs;
    std::uint64_t minus;
};

// The window at p, with the marks m; signs are the signs in its tokens. The
// other masks are those of the AVX2 kernel, which takes the exponents of a
// window at once.
inline window_exponents exponents_of_window(const char* p, const window_marks& m, std::uint64_t signs,
                                            std::uint64_t, std::uint64_t, std::uint64_t, exponent_scratch&) {
    return {p, signs, m.minus};
}

// The integer of four digit values, one to a byte of w, the first in the
// lowest byte: pairs and then the two pairs.
inline std::uint32_t four_digits_value(std::uint32_t w) {
    const std::uint32_t pairs = (w * 10 + (w >> 8)) & 0x00ff00ffu;
    return (pairs * ((100u << 16) | 1)) >> 16;
}

// The exponent of the token whose mantissa ends at last and which ends at
// end: its e at last + 1, an optional sign, 1 to 4 digits to the end, read
// from the 4 bytes that end there; 0 when end is last.
inline std::int64_t token_exponent(const window_exponents& e, unsigned last, unsigned end) {
    const unsigned has_exponent = end != last;
    const unsigned sign_place = (last + 2) & 63;
    const unsigned exponent_sign = static_cast<unsigned>(e.signs >> sign_place) & 1;
    const unsigned negative_exponent = static_cast<unsigned>(e.minus >> sign_place) & has_exponent;
    const unsigned exponent_digits = end - last - 1 - exponent_sign;
    std::uint32_t exponent_bytes;
    std::memcpy(&exponent_bytes, e.p + end - 3, sizeof exponent_bytes);
    exponent_bytes = (exponent_bytes ^ 0x30303030u) & (~std::uint32_t{0} << ((8 * (4 - exponent_digits)) & 31));
    const auto written = static_cast<std::int64_t>(four_digits_value(exponent_bytes) & (0u - has_exponent));
    return (written ^ -static_cast<std::int64_t>(negative_exponent)) + negative_exponent;
}

}  // namespace tally::scientific::TALLY_TARGET
