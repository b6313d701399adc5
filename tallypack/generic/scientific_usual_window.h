// A -scientific window whose tokens all have the usual shape, converted at
// once. Written once, compiled once per target: included by a target unit
// inside its region, after its token_marks.h, mantissa_fields.h and
// exponent_fields.h kernels.

namespace tally::scientific::TALLY_TARGET {

// Internal to the target unit that includes it, so that each unit has its
// own copy and a function called once is compiled as part of its caller.
namespace {

// A target without a conversion of its own (two_byte_records_bracketed)
// rounds each end of a value's margin to float32 on its own, and a 2-byte
// record from the float32 they share.
struct two_byte_records_from_floats {
    static constexpr bool bracketed = false;
};

// A window of tokens of the usual shape only, all at once. The shapes are
// checked for every token of the window with whole-window masks; then each
// token's parts come from one bit of each of a few masks (its start, the
// first and last byte of its mantissa, its point, its last byte), taken in
// turn, with no branch on its shape, and the mantissa lengths are checked
// as they are converted. False, with nothing taken, for a window with any
// other token, or with less room than tokens: the token by token scan then
// takes it. counted marks the bytes up to the token that runs to the
// window's end, if any: only the tokens that end in the window count. The 32
// bytes before the window must be in the block.
template <precision record_precision, typename two_byte_records = two_byte_records_from_floats>
bool usual_window(const char* p, const window_marks& m, std::uint64_t tokens, std::uint64_t starts,
                         std::uint64_t ends, std::uint64_t counted, window_output<record_precision>& w,
                         exponent_scratch& exponents) {
    const std::uint64_t digits = m.digits;
    const std::uint64_t points = m.points;
    const std::uint64_t signs = m.signs & tokens;
    const std::uint64_t marks = m.exponents & tokens;
    // From each token's e (its first) to its end, and the rest: its sign
    // and mantissa.
    const std::uint64_t exponent_parts = tokens & ~(tokens + marks);
    const std::uint64_t mantissas = tokens & ~exponent_parts;
    const std::uint64_t mantissa_points = points & mantissas;
    // From each mantissa's first point to its end.
    const std::uint64_t after_point = mantissas & ~(mantissas + mantissa_points);
    // The last byte of each mantissa. A second e is one on its own, as the
    // carry that made the exponent part passed it.
    std::uint64_t mantissa_lasts = mantissas & ~(mantissas >> 1);
    // With a sign only first or after the e, and at most one point and none
    // in the exponent, a token has the usual shape when it does not start
    // with its e and both its mantissa and the token end with a digit or with
    // a point after one: the mantissa then has a digit, there is no second e,
    // and the exponent has digits after its e and sign.
    std::uint64_t odd = (mantissa_lasts | ends) & ~(digits | (points & (digits << 1)));
    odd |= starts & marks;                                   // no mantissa
    // A sign after a digit, point or letter is no token byte: one inside a
    // token that is not after its e is after another sign.
    odd |= signs & (signs << 1);
    odd |= points & (exponent_parts | (after_point << 1));   // a point in an exponent, a second one
    const std::uint64_t exponent_digit_bytes = exponent_parts & digits;
    // A fifth exponent digit: an end with exponent digits 1 and 4 bytes
    // before it (a run of them, as the token between cannot have one).
    odd |= ends & (exponent_digit_bytes << 1) & (exponent_digit_bytes << 4);
    if ((odd & counted) != 0 || w.room < std::popcount(ends)) return false;

    // The exponents of every token, in the way of the kernels: at once or
    // token by token.
    const window_exponents window_exponent_fields =
        exponents_of_window(p, m, signs, exponent_parts, exponent_digit_bytes, ends, exponents);
    // Each point, or the byte after a mantissa without one.
    std::uint64_t point_places = mantissa_points | ((mantissa_lasts & ~after_point) << 1);
    // Room for every token was made sure of: the records go straight to the
    // cursor, which moves once.
    const int token_count = std::popcount(ends);
    char* record = w.cursor.at();
    // The starts of the tokens that end here.
    std::uint64_t token_starts = starts & counted;
    mantissa_lasts &= counted;
    point_places &= counted;
    // The mantissa lengths are checked as the tokens are converted: the
    // digit values of the first places of each mantissa's 32 are gathered,
    // and a value in the first 13 is a 32nd digit (leading zeros counted) or
    // a 20th significant one. The window then goes the token by token way,
    // its records, written past the cursor, left behind.
    mantissa_high_places high_places = no_high_places();
    struct token {
        decimal_parts parts;
        unsigned negative;
        unsigned start;
        unsigned end;
    };
    const auto next_token = [&]() __attribute__((always_inline)) {
        const auto start = static_cast<unsigned>(std::countr_zero(token_starts));
        const auto last = static_cast<unsigned>(std::countr_zero(mantissa_lasts));
        const auto point = static_cast<unsigned>(std::countr_zero(point_places));
        const auto end = static_cast<unsigned>(std::countr_zero(ends));
        token_starts &= token_starts - 1;
        mantissa_lasts &= mantissa_lasts - 1;
        point_places &= point_places - 1;
        ends &= ends - 1;
        const unsigned negative = static_cast<unsigned>(m.minus >> (start & 63)) & 1;
        const unsigned first = start + (static_cast<unsigned>(signs >> (start & 63)) & 1);
        // Digits after the point: -1 for none.
        const int after = static_cast<int>(last) - static_cast<int>(point);
        const int has_point = after >= 0;
        const int digit_count = static_cast<int>(last - first + 1) - has_point;
        const std::int64_t exponent = token_exponent(window_exponent_fields, last, end);
        token t;
        t.parts.negative = negative != 0;
        t.parts.exponent = exponent - (after & -has_point);
        const int point_gap = (32 - after) & -has_point;
        t.parts.significand = framed_mantissa_integer(p + last, point_gap, digit_count, high_places);
        t.negative = negative;
        t.start = start;
        t.end = end;
        return t;
    };
    const auto put = [&](const token& t) __attribute__((always_inline)) {
        if constexpr (record_size(record_precision) == 2 && two_byte_records::bracketed) {
            // The same, with the target's conversion of both ends at once.
            const auto scale = static_cast<std::size_t>(
                std::clamp(t.parts.exponent, single_scale_low, single_scale_high) - single_scale_low);
            const double near = exact_whole(t.parts.significand) * single_signed_scale(2 * scale + t.negative);
            std::uint16_t bits;
            if (two_byte_records::template bits_within<record_precision>(near, single_margin, bits) &&
                static_cast<std::int64_t>(t.parts.significand) >= 0) [[likely]] {
                std::memcpy(record, &bits, sizeof bits);
                record += sizeof bits;
                return;
            }
        } else if constexpr (record_precision != precision::float64) {
            // A record narrower than a double needs no exact double when an
            // approximate one is far enough from every halfway point between
            // two floats, and a 2-byte record then none either when that
            // float is off the halfway points of the 2-byte format
            // (float_two_byte_bits).
            const auto scale = static_cast<std::size_t>(
                std::clamp(t.parts.exponent, single_scale_low, single_scale_high) - single_scale_low);
            const double near = exact_whole(t.parts.significand) * single_signed_scale(2 * scale + t.negative);
            const float low = static_cast<float>(near * (1 - single_margin));
            const float high = static_cast<float>(near * (1 + single_margin));
            if (std::bit_cast<std::uint32_t>(low) == std::bit_cast<std::uint32_t>(high) &&
                static_cast<std::int64_t>(t.parts.significand) >= 0) [[likely]] {
                if constexpr (record_precision == precision::float32) {
                    std::memcpy(record, &low, sizeof low);
                    record += sizeof low;
                    return;
                } else {
                    std::uint16_t bits;
                    if (tally::TALLY_TARGET::float_two_byte_bits<record_precision>(low, bits)) [[likely]] {
                        std::memcpy(record, &bits, sizeof bits);
                        record += sizeof bits;
                        return;
                    }
                }
            }
        }
        const auto scale_index = static_cast<std::uint64_t>(t.parts.exponent + exact_scale_offset);
        double value;
        if (t.parts.significand <= largest_exact_integer && scale_index < exact_scale_count) [[likely]] {
            const auto scale = static_cast<std::size_t>(scale_index);
            value = exact_whole(t.parts.significand) * exact_signed_factor(2 * scale + t.negative) / exact_divisor(scale);
        } else if (!quick_decimal_value(t.parts, value)) [[unlikely]] {
            value = decimal_number_value(p + t.start, t.end + 1 - t.start);
        }
        record += encode_record(value, record_precision, record);
    };
    for (int left = token_count; left > 0; --left) put(next_token());
    if (!mantissas_fit(high_places)) return false;
    w.cursor.used += static_cast<std::size_t>(token_count) * w.record;
    w.room -= token_count;
    return true;
}

}  // namespace

}  // namespace tally::scientific::TALLY_TARGET
