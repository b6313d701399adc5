// The AVX2 conversion of a window's plain runs several at a time: first
// every run's place, length and divisor are listed (batch_keys.h), then the
// digits of four runs are read with one set of vector instructions, and
// their divisions, roundings and stores go together. There is no branch on
// a run's length; the few runs the vectors do not take are converted one by
// one after.
#pragma once

#include "batch_keys.h"

namespace tally::TALLY_TARGET {

// The 16 bytes at low and the 16 at high in one vector.
inline __m256i two_lanes(const void* low, const void* high) {
    const __m128i first = _mm_loadu_si128(static_cast<const __m128i*>(low));
    const __m128i second = _mm_loadu_si128(static_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

// The runs the vectors did not take (bit i for listed run i), one by one
// over their records; row is that of the list's keys. The run's place and
// length come from its listing (not from the marks by its index, as the
// bit deposit that finds the i-th mark takes many cycles on some
// processors).
template <precision record_precision, unsigned row>
inline void convert_one_by_one(const char* p, const unsigned* list, std::uint64_t points, std::uint64_t runs,
                               char* out) {
    constexpr std::size_t record = record_size(record_precision);
    for (; runs != 0; runs &= runs - 1) {
        const unsigned i = lowest_bit(runs);
        const unsigned first = read_of(list[i]);
        const unsigned length = (list[i] >> 6) / row;
        encode_record(run_value_in_place<run_integer>(p + first, length, points >> first), record_precision,
                      out + i * record);
    }
}

// The lanes (bit i for lane i) whose double is a float32 value, whose
// float32 then rounds as the double does: those whose low 29 significand
// bits (the ones a float32 drops) are zero, for doubles in the range of
// normal float32 values or zero, as the values of plain runs are.
inline unsigned exactly_floats(__m256d values) {
    const __m256i dropped = _mm256_and_si256(_mm256_castpd_si256(values), _mm256_set1_epi64x((1 << 29) - 1));
    return static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(dropped, _mm256_setzero_si256()))));
}

// The records of four values at out, in the precision's format: a float32
// or a 2-byte record rounded from each double once. The values are
// non-negative and finite. A 2-byte record comes from the float32 of its
// double: binary16 by F16C's conversion, bfloat16 as two_byte_bits_of_float
// has it, the upper half of its bits rounded. The lanes whose float32 may
// be a halfway point of the format and is not the double itself, or whose double may not be the correctly rounded
// one (bit i of approximate for lane i, then the double being the float32
// tells nothing), are returned (bit i for lane i): their records must be
// made again from their correctly rounded doubles.
template <precision record_precision>
inline unsigned store_four_records(char* out, __m256d values, unsigned approximate = 0) {
    if constexpr (record_precision == precision::float64) {
        _mm256_storeu_pd(reinterpret_cast<double*>(out), values);
        return 0;
    } else if constexpr (record_precision == precision::float32) {
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm256_cvtpd_ps(values));
        return 0;
    } else if constexpr (record_precision == precision::float16) {
        // F16C's conversion of the float32s. Every halfway point of binary16
        // drops 12 low bits that are zero (float16_halfway_bits); the lanes
        // with those bits zero are flagged, of which only those of doubles
        // that are no float32 are returned, few among values of many digits.
        const __m128 floats = _mm256_cvtpd_ps(values);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_cvtps_ph(floats, _MM_FROUND_TO_NEAREST_INT));
        const __m128i halfway =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(floats), _mm_set1_epi32(0xfff)), _mm_setzero_si128());
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(halfway))) &
               ~(exactly_floats(values) & ~approximate);
    } else {
        const __m128 floats = _mm256_cvtpd_ps(values);
        const __m128i words = _mm_castps_si128(floats);
        const __m128i halfway = _mm_cmpeq_epi32(_mm_and_si128(words, _mm_set1_epi32(0xffff)), _mm_set1_epi32(0x8000));
        const __m128i low_bit = _mm_and_si128(_mm_srli_epi32(words, 16), _mm_set1_epi32(1));
        const __m128i narrow = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(words, _mm_set1_epi32(0x7fff)), low_bit), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(narrow, narrow));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(halfway))) &
               ~(exactly_floats(values) & ~approximate);
    }
}

// The 2-byte records of four values at out, each the value's double rounded
// once more to the format, to nearest with ties to even, given products
// within a few units in the last place of those doubles (see convert_runs),
// in the range of normal float32 values or zero, as the values of plain runs
// are, and negative but for the integers below 2^24 (see
// two_byte_key_multipliers), which are the doubles themselves and exact in a
// float32. Each record comes
// from the float32 of the product's magnitude. Where that float32 is no point
// halfway between two values of the format, no such point lies between the
// product and the double either (the float32 of a product so near one would
// be the point), and the record is the double's. Returns the other lanes but
// the integers' (bit i for lane i), few among the values of text: their
// records must be made again from their doubles. Each test asks for the
// sign bit, which the integers do not have.
// - Binary16 by F16C's conversion. The halfway points between two normal
//   values drop 13 bits of 0x1000; those below 2^-14 (the least normal
//   value) are each taken as one.
// - Bfloat16: the upper half of the float32's bits, rounded to nearest with
//   ties to even (halfway points have a lower half of 0x8000).
template <precision record_precision>
inline unsigned store_four_two_byte_records(char* out, __m256d products) {
    const __m128i words = _mm_castps_si128(_mm256_cvtpd_ps(products));
    const __m128i magnitudes = _mm_and_si128(words, _mm_set1_epi32(0x7fffffff));
    __m128i halfway;
    if constexpr (record_precision == precision::float16) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_cvtps_ph(_mm_castsi128_ps(magnitudes), _MM_FROUND_TO_NEAREST_INT));
        const __m128i normal_halfway =
            _mm_cmpeq_epi32(_mm_and_si128(words, _mm_set1_epi32(static_cast<std::int32_t>(0x80001fffu))),
                            _mm_set1_epi32(static_cast<std::int32_t>(0x80001000u)));
        // Negative above -2^-14: signed words below those of -2^-14.
        const __m128i below_normal =
            _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<std::int32_t>(0x80000000u | 113u << 23)), words);
        halfway = _mm_or_si128(normal_halfway, below_normal);
    } else {
        static_assert(record_precision == precision::bfloat16);
        const __m128i low_bit = _mm_and_si128(_mm_srli_epi32(words, 16), _mm_set1_epi32(1));
        const __m128i rounded = _mm_add_epi32(_mm_add_epi32(magnitudes, _mm_set1_epi32(0x7fff)), low_bit);
        const __m128i upper_halves = _mm_setr_epi8(2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(rounded, upper_halves));
        halfway = _mm_cmpeq_epi32(_mm_and_si128(words, _mm_set1_epi32(static_cast<std::int32_t>(0x8000ffffu))),
                                  _mm_set1_epi32(static_cast<std::int32_t>(0x80008000u)));
    }
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(halfway)));
}

// Digits read from 16 bytes are at most 16, so a run's integer is below
// 10^16 and the sums of the vector steps stay in their lanes: pairs up to
// 99 in 16 bits, fours up to 9999 in 16 or 32 bits, eights in 32. An
// integer below 2^52 is made a double exactly by placing it in the mantissa
// of 2^52 and taking 2^52 away, and its one division by an exact power of
// ten rounds correctly, as in run_value_in_place; a narrower record then
// rounds the double once more, as every value's does. For 2-byte records the
// division is a product with the reciprocal of the power of ten instead,
// quicker and near enough (store_four_two_byte_records).
//
// Inlined into the window loop for every format, as its constants and the
// loop's then stay in registers over the windows.
template <precision record_precision>
[[gnu::always_inline]] inline std::size_t convert_runs(const char* p, std::uint64_t starts, std::uint64_t ends,
                                                      std::uint64_t points, char* out) {
    constexpr std::size_t record = record_size(record_precision);
    unsigned list[most_runs];
    std::uint64_t one_by_one = 0;  // integers of 2^52 and more, bit i for run i
    // Only the runs that end in the window, so that the runs listed past
    // them are those of no bytes.
    const std::size_t count = list_runs<key_row>(list, starts & low_bits(64 - static_cast<unsigned>(std::countl_zero(ends))), ends, points);

    const __m256i zero_digit = _mm256_set1_epi8('0');
    // Each step weighs the first of two neighbours (the lower lane) as the
    // more significant.
    const __m256i tens = _mm256_set1_epi16(0x010a);
    const __m256i hundreds = _mm256_set1_epi32(0x00010064);
    const __m256i ten_thousands = _mm256_set1_epi32(0x00012710);
    const __m256i hundred_millions = _mm256_set1_epi64x(100000000);
    const __m256i below_2_to_52 = _mm256_set1_epi64x((std::int64_t{1} << 52) - 1);
    const __m256i exponent_of_2_to_52 = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two_to_52 = _mm256_set1_pd(0x1p52);
    for (std::size_t group = 0; group < count; group += 4) {
        const unsigned run0 = list[group], run1 = list[group + 1], run2 = list[group + 2], run3 = list[group + 3];
        // Runs 0 and 2 in one vector, 1 and 3 in the other, so that packing
        // the two puts the four integers in order.
        const __m256i digits_a = _mm256_shuffle_epi8(
            _mm256_sub_epi8(two_lanes(p + read_of(run0), p + read_of(run2)), zero_digit),
            two_lanes(shuffle_of(run0), shuffle_of(run2)));
        const __m256i digits_b = _mm256_shuffle_epi8(
            _mm256_sub_epi8(two_lanes(p + read_of(run1), p + read_of(run3)), zero_digit),
            two_lanes(shuffle_of(run1), shuffle_of(run3)));
        const __m256i fours_a = _mm256_madd_epi16(_mm256_maddubs_epi16(digits_a, tens), hundreds);
        const __m256i fours_b = _mm256_madd_epi16(_mm256_maddubs_epi16(digits_b, tens), hundreds);
        // Each 64-bit lane: the first eight digits' integer, then the last eight's.
        const __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(fours_a, fours_b), ten_thousands);
        const __m256i integers =
            _mm256_add_epi64(_mm256_mul_epu32(eights, hundred_millions), _mm256_srli_epi64(eights, 32));
        const unsigned too_large = static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(integers, below_2_to_52))));
        one_by_one |= std::uint64_t{too_large} << group;
        const __m256d wholes =
            _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(integers, exponent_of_2_to_52)), two_to_52);
        if constexpr (record_size(record_precision) == 2) {
            const __m256d multipliers =
                _mm256_setr_pd(two_byte_key_multipliers[run0 >> 6], two_byte_key_multipliers[run1 >> 6],
                               two_byte_key_multipliers[run2 >> 6], two_byte_key_multipliers[run3 >> 6]);
            one_by_one |= std::uint64_t{store_four_two_byte_records<record_precision>(
                              out + group * record, _mm256_mul_pd(wholes, multipliers))}
                          << group;
        } else {
            const __m256d divisors = _mm256_setr_pd(key_divisors[run0 >> 6], key_divisors[run1 >> 6],
                                                    key_divisors[run2 >> 6], key_divisors[run3 >> 6]);
            one_by_one |= std::uint64_t{store_four_records<record_precision>(out + group * record,
                                                                              _mm256_div_pd(wholes, divisors))}
                          << group;
        }
    }
    convert_one_by_one<record_precision, key_row>(p, list, points,
                                                       one_by_one & low_bits(static_cast<unsigned>(count)), out);
    return count;
}

// The runs of wide windows whose integer is 2^53 or more (most of those
// of 17 digits and more), kept over some windows and then converted
// together, so that their conversions, each a long chain, overlap and
// their loop is not cut short by a guess on how many a window has.
struct large_run {
    std::uint64_t integer;  // of its digits, for up to 19
    const char* run;
    char* record;
    unsigned key;
    bool wraps;  // the integer is 2^64 or more
};

struct large_runs {
    static constexpr std::size_t capacity = 2 * most_runs;
    large_run runs[capacity];
    std::size_t count = 0;
};

// Each large run's value, correctly rounded as run_value_in_place has it:
// an integer of 2^53 and more below 2^64 (up to 19 digits, or more after
// leading zeros) as large_run_value has it, an integer of 2^64 and more by
// the library.
template <precision record_precision>
inline void convert_large_runs(large_runs& large) {
    for (std::size_t k = 0; k < large.count; ++k) {
        const large_run& r = large.runs[k];
        const unsigned length = r.key / wide_key_row;
        double value;
        if (r.wraps) [[unlikely]]
            value = library_number_value(r.run, length);
        else if (r.integer <= largest_exact_integer) [[unlikely]]
            value = exact_decimal(r.integer, wide_keys.divisors[r.key]);
        else
            value = large_run_value(r.run, length, r.integer, wide_keys.fraction_digits[r.key]);
        encode_record(value, record_precision, r.record);
    }
    large.count = 0;
}

// A listed wide run's fours: in each lane, its two groups of eight digits
// as four sums of four.
inline __m256i wide_fours(const char* p, unsigned run) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + read_of(run)));
    const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(wide_keys.shuffles[run >> 6].bytes.data()));
    const __m256i digits = _mm256_shuffle_epi8(_mm256_sub_epi8(bytes, _mm256_set1_epi8('0')), shuffle);
    return _mm256_madd_epi16(_mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010a)), _mm256_set1_epi32(0x00010064));
}

// Whether each double is within 16 of its units in the last place of a
// point halfway between two neighbouring float32 values: the low 29 bits
// of its significand (those a float32 drops) are within 16 of 2^28. A
// large run's value from convert_wide_runs is within 5 such units of the
// exact decimal (five roundings, none of them with a cancellation), and
// the correctly rounded double is within half a unit of it; so where the
// value is further from every halfway point, the exact decimal, its
// correctly rounded double and the value are all on the same side of the
// same halfway point and round to the same float32. (The values of runs
// of at most 23 bytes lie far inside the range of normal float32 values.)
inline __m256d near_float_halfway(__m256d values) {
    const __m256i dropped = _mm256_and_si256(_mm256_castpd_si256(values), _mm256_set1_epi64x((1 << 29) - 1));
    const __m256i from_below = _mm256_sub_epi64(dropped, _mm256_set1_epi64x((1 << 28) - 16));
    // 0 to 32 when near: from_below > -1 and 33 > from_below.
    const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi64(from_below, _mm256_set1_epi64x(-1)),
                                          _mm256_cmpgt_epi64(_mm256_set1_epi64x(33), from_below));
    return _mm256_castsi256_pd(near);
}

// Every run of a window that holds runs of up to 23 bytes, four at a time:
// each run's 32 bytes in one vector, its two lanes' integers (see
// wide_keys) in three groups of at most eight digits, joined in doubles.
// Each group is below 10^8, so its double is exact, and so is every step
// of first * 10^8 + second, times the multiplier, plus the third while the
// whole integer is below 2^53: each partial result is an integer no larger
// than the whole. A step that rounds has a result of 2^53 or more, and the
// steps after it keep it there, so a result below 2^53 is the exact
// integer. The others (17 digits and more, mostly) go to convert_large_runs,
// for float32 and 2-byte records only those whose value here could round
// otherwise, and so do those whose float32 is a halfway point of a 2-byte
// format.
// Inlined into the window loop for every format, as convert_runs is.
template <precision record_precision>
[[gnu::always_inline]] inline std::size_t convert_wide_runs(const char* p, std::uint64_t starts, std::uint64_t ends,
                                                           std::uint64_t points, char* out, large_runs& large) {
    constexpr std::size_t record = record_size(record_precision);
    unsigned list[most_runs];
    std::uint64_t one_by_one = 0;  // runs for convert_large_runs, bit i for run i
    alignas(16) std::uint32_t groups[3][most_runs];  // each run's three groups of digits
    const std::size_t count =
        list_runs<wide_key_row>(list, starts & low_bits(64 - static_cast<unsigned>(std::countl_zero(ends))), ends,
                                points);

    const __m256i ten_thousands = _mm256_set1_epi32(0x00012710);
    const __m256d hundred_millions = _mm256_set1_pd(1e8);
    const __m256d two_to_53 = _mm256_set1_pd(0x1p53);
    for (std::size_t group = 0; group < count; group += 4) {
        const unsigned run0 = list[group], run1 = list[group + 1], run2 = list[group + 2], run3 = list[group + 3];
        // In each lane: run a's two eights, then run b's.
        const __m256i eights_01 = _mm256_madd_epi16(_mm256_packus_epi32(wide_fours(p, run0), wide_fours(p, run1)), ten_thousands);
        const __m256i eights_23 = _mm256_madd_epi16(_mm256_packus_epi32(wide_fours(p, run2), wide_fours(p, run3)), ten_thousands);
        // In each lane: both runs' first eights, then both runs' second.
        const __m256i paired_01 = _mm256_shuffle_epi32(eights_01, 0xd8);
        const __m256i paired_23 = _mm256_shuffle_epi32(eights_23, 0xd8);
        // The four runs' first eights of the first lane (and, above, the
        // second lane's first ones, which are 0), then their second eights
        // of the first lane and of the second.
        const __m256i firsts = _mm256_unpacklo_epi64(paired_01, paired_23);
        const __m256i seconds = _mm256_unpackhi_epi64(paired_01, paired_23);
        const __m128i high_groups = _mm256_castsi256_si128(firsts);
        const __m128i middle_groups = _mm256_castsi256_si128(seconds);
        const __m128i low_groups = _mm256_extracti128_si256(seconds, 1);
        // Kept for the runs converted one by one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(groups[0] + group), high_groups);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(groups[1] + group), middle_groups);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(groups[2] + group), low_groups);
        const __m256d high = _mm256_cvtepi32_pd(high_groups);
        const __m256d middle = _mm256_cvtepi32_pd(middle_groups);
        const __m256d low = _mm256_cvtepi32_pd(low_groups);
        const __m256d multipliers =
            _mm256_setr_pd(wide_keys.multipliers[run0 >> 6], wide_keys.multipliers[run1 >> 6],
                           wide_keys.multipliers[run2 >> 6], wide_keys.multipliers[run3 >> 6]);
        const __m256d wholes = _mm256_add_pd(
            _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(high, hundred_millions), middle), multipliers), low);
        const __m256d too_large = _mm256_cmp_pd(wholes, two_to_53, _CMP_GE_OQ);
        if constexpr (record_size(record_precision) == 2) {
            // Products within a few units in the last place of the doubles,
            // as for short runs (store_four_two_byte_records): the lanes it
            // returns take the exact conversion of large runs.
            const __m256d multipliers_2 =
                _mm256_setr_pd(two_byte_wide_multipliers[run0 >> 6], two_byte_wide_multipliers[run1 >> 6],
                               two_byte_wide_multipliers[run2 >> 6], two_byte_wide_multipliers[run3 >> 6]);
            one_by_one |= std::uint64_t{store_four_two_byte_records<record_precision>(
                              out + group * record, _mm256_mul_pd(wholes, multipliers_2))}
                          << group;
            continue;
        }
        const __m256d divisors = _mm256_setr_pd(wide_keys.divisors[run0 >> 6], wide_keys.divisors[run1 >> 6],
                                                wide_keys.divisors[run2 >> 6], wide_keys.divisors[run3 >> 6]);
        const __m256d values = _mm256_div_pd(wholes, divisors);
        if constexpr (record_precision == precision::float64) {
            one_by_one |= std::uint64_t(_mm256_movemask_pd(too_large)) << group;
        } else {
            // A float32 record of a large run is right from this value too
            // unless the value is near a point halfway between two floats
            // (see near_float_halfway), and so is a 2-byte record made from
            // that float32.
            one_by_one |= std::uint64_t(_mm256_movemask_pd(_mm256_and_pd(too_large, near_float_halfway(values))))
                          << group;
        }
        one_by_one |= std::uint64_t{store_four_records<record_precision>(
                          out + group * record, values, static_cast<unsigned>(_mm256_movemask_pd(too_large)))}
                      << group;
    }
    // The runs of 2^53 and more wait in the list of large runs, with their
    // integer from their groups (wrapped for more than 19 digits, which
    // the library converts).
    for (one_by_one &= low_bits(static_cast<unsigned>(count)); one_by_one != 0; one_by_one &= one_by_one - 1) {
        const unsigned i = lowest_bit(one_by_one);
        const unsigned key = list[i] >> 6;
        std::uint64_t integer;
        const bool wraps = __builtin_mul_overflow(std::uint64_t{groups[0][i]} * 100000000 + groups[1][i],
                                                  integer_powers_of_ten[wide_keys.second_lane_digits[key]],
                                                  &integer) ||
                           __builtin_add_overflow(integer, std::uint64_t{groups[2][i]}, &integer);
        large.runs[large.count++] = {integer, p + read_of(list[i]), out + i * record, key, wraps};
    }
    return count;
}

}  // namespace tally::TALLY_TARGET
