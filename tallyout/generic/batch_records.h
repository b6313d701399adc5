// The records of a batch widened to the bits of their doubles, written once
// for every vector path as loops the compiler vectorizes for the path's
// instruction set: a byte swap for big-endian records (a byte shuffle in
// the vectors where the set has one), then each format's widening in
// integer and binary32 lanes. Every value of the four formats is a double
// exactly, and each lane gets that double.
//
// Included by each target unit in its own namespace, tally::TALLY_TARGET,
// after records.h and batch.h, inside the unit's target region where it has
// one, so that the loops are compiled for the target's instructions; it
// includes nothing itself.

namespace tally::TALLY_TARGET {

namespace {

// The binary32 of a binary16 record's bits, which holds its value exactly:
// the exponent field rebased from 15 to 127 and the fraction moved up. A
// subnormal (or zero) is widened as if its exponent field were 1 and the
// least normal binary16, 2^-14, taken away again exactly; infinities and
// NaNs take the all-ones exponent with their fraction. Written with masks
// rather than branches, so that it vectorizes: every other value takes away
// zero, which leaves it as it is.
inline float float16_as_float32(std::uint16_t bits) {
    const std::uint32_t field = bits & 0x7fffu;
    const std::uint32_t subnormal = field < 0x400u ? ~0u : 0u;
    const std::uint32_t special = field >= 0x7c00u ? ~0u : 0u;
    const std::uint32_t rebase = (112u << 23) + (subnormal & (1u << 23)) + (special & (112u << 23));
    const float widened = std::bit_cast<float>((field << 13) + rebase);
    const float magnitude = widened - std::bit_cast<float>(subnormal & std::bit_cast<std::uint32_t>(0x1p-14f));
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | (std::uint32_t{bits} & 0x8000u) << 16);
}

// The bits of the double of one record. A NaN keeps its sign, and the
// widening through binary32 sets its quiet bit: every template prints a NaN
// by its sign alone.
template <precision record_precision, byte_order order>
inline std::uint64_t record_bits(const char* record) {
    if constexpr (record_precision == precision::float64) {
        return load_record<std::uint64_t>(record, order);
    } else if constexpr (record_precision == precision::float32) {
        return std::bit_cast<std::uint64_t>(
            static_cast<double>(std::bit_cast<float>(load_record<std::uint32_t>(record, order))));
    } else if constexpr (record_precision == precision::bfloat16) {
        const std::uint32_t upper = load_record<std::uint16_t>(record, order);
        return std::bit_cast<std::uint64_t>(static_cast<double>(std::bit_cast<float>(upper << 16)));
    } else {
        return std::bit_cast<std::uint64_t>(
            static_cast<double>(float16_as_float32(load_record<std::uint16_t>(record, order))));
    }
}

// The bits of the doubles of the batch_size records at `records`, an array
// of its own.
template <precision record_precision, byte_order order>
inline void widen_batch(const char* __restrict records, std::uint64_t* __restrict bits) {
    constexpr std::size_t size = record_size(record_precision);
    for (std::size_t i = 0; i < batch_size; ++i) bits[i] = record_bits<record_precision, order>(records + i * size);
}

}  // namespace

}  // namespace tally::TALLY_TARGET
