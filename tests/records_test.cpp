// The raw records: the rounding of a double to binary16 and bfloat16 at the
// values where it can go wrong, the exact widening of every 2-byte pattern,
// the bytes of each format in both byte orders, and the rounding of
// tallypack's plain windows, four values at a time.
#include "targets.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "record_reference.h"
#include "tally.h"

#define TALLY_TARGET records_test_window
#include "generic/two_byte_values.h"
#undef TALLY_TARGET

namespace {

using namespace tally;

constexpr double infinity = std::numeric_limits<double>::infinity();

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

template <typename row>
std::string row_name(const testing::TestParamInfo<row>& info) {
    return info.param.name;
}

struct rounding_case {
    const char* name;
    double value;
    std::uint16_t half;
    std::uint16_t bfloat16;
};

const rounding_case rounding_cases[] = {
    {"one_and_a_half", 1.5, 0x3e00, 0x3fc0},
    {"a_tenth", 0.1, 0x2e66, 0x3dcd},
    // The top of binary16: 65520 is halfway past the largest finite value,
    // 65504, whose last bit is odd, so it rounds up to infinity.
    {"largest_half", 65504, 0x7bff, 0x4780},
    {"just_below_the_half_overflow", 65519.99, 0x7bff, 0x4780},
    {"half_overflow_at_the_tie", 65520, 0x7c00, 0x4780},
    {"negative_half_overflow", -65520, 0xfc00, 0xc780},
    // The bottom of binary16: the least subnormal 2^-24 and its half, a tie
    // that goes to zero; one and a half of it is a tie that goes up to 2.
    {"least_half_subnormal", 0x1p-24, 0x0001, 0x3380},
    {"half_of_least_half_subnormal", 0x1p-25, 0x0000, 0x3300},
    {"just_above_that_half", from_bits(0x3e60000000000001), 0x0001, 0x3300},
    {"three_halves_of_least_half_subnormal", 0x3p-25, 0x0002, 0x33c0},
    {"negative_half_of_least_half_subnormal", -0x1p-25, 0x8000, 0xb300},
    {"largest_half_subnormal", 0x3ffp-24, 0x03ff, 0x3880},
    {"halfway_to_least_half_normal", 0x7ffp-25, 0x0400, 0x3880},
    // The bottom and top of bfloat16.
    {"least_bfloat16_subnormal", 0x1p-133, 0x0000, 0x0001},
    {"half_of_least_bfloat16_subnormal", 0x1p-134, 0x0000, 0x0000},
    {"just_above_that_bfloat16_half", from_bits(0x3790000000000001), 0x0000, 0x0001},
    {"largest_bfloat16", 0x1.fep127, 0x7c00, 0x7f7f},
    {"bfloat16_overflow_at_the_tie", 0x1.ffp127, 0x7c00, 0x7f80},
    {"just_below_the_bfloat16_overflow", from_bits(0x47eff00000000000 - 1), 0x7c00, 0x7f7f},
    // Ties to even inside the range, and a carry into the exponent.
    {"tie_down_to_even", 0x1.002p0, 0x3c00, 0x3f80},
    {"tie_up_to_even", 0x1.006p0, 0x3c02, 0x3f80},
    {"bfloat16_tie_down", 0x1.01p0, 0x3c04, 0x3f80},
    {"bfloat16_tie_up", 0x1.03p0, 0x3c0c, 0x3f82},
    {"carry_into_the_exponent", 0x1.ffep0, 0x4000, 0x4000},
    // Straight from the double: through binary32 both would first round to
    // the tie and then to even, one step lower.
    {"bfloat16_not_through_binary32", 0x1.0100000001p0, 0x3c04, 0x3f81},
    {"half_not_through_binary32", 0x1.0020000008p0, 0x3c01, 0x3f80},
    // Zeros, infinities, NaNs and the ends of the double range.
    {"zero", 0.0, 0x0000, 0x0000},
    {"negative_zero", -0.0, 0x8000, 0x8000},
    {"infinity", infinity, 0x7c00, 0x7f80},
    {"negative_infinity", -infinity, 0xfc00, 0xff80},
    {"nan", std::numeric_limits<double>::quiet_NaN(), 0x7e00, 0x7fc0},
    {"negative_nan", -std::numeric_limits<double>::quiet_NaN(), 0xfe00, 0xffc0},
    {"nan_with_a_payload", from_bits(0x7ff0000000000001), 0x7e00, 0x7fc0},
    {"negative_nan_with_a_payload", from_bits(0xfff8000000000123), 0xfe00, 0xffc0},
    {"least_double_subnormal", 0x1p-1074, 0x0000, 0x0000},
    {"negative_least_double_subnormal", -0x1p-1074, 0x8000, 0x8000},
    {"huge", 1e300, 0x7c00, 0x7f80},
    {"tiny", -1e-300, 0x8000, 0x8000},
};

class two_byte_rounding : public testing::TestWithParam<rounding_case> {};

TEST_P(two_byte_rounding, gives_the_nearest_value_ties_to_even) {
    const rounding_case& c = GetParam();
    EXPECT_EQ(float16_bits(c.value), c.half);
    EXPECT_EQ(bfloat16_bits(c.value), c.bfloat16);
    // The reference of the other tests agrees.
    EXPECT_EQ(record_reference::rounded(record_reference::binary16, c.value), c.half);
    EXPECT_EQ(record_reference::rounded(record_reference::bfloat16, c.value), c.bfloat16);
}

INSTANTIATE_TEST_SUITE_P(values, two_byte_rounding, testing::ValuesIn(rounding_cases),
                         row_name<rounding_case>);

// Every pattern widens to the double its fields give, and rounds back to
// itself (a NaN to the quiet NaN of its sign).
TEST(two_byte_widening, every_pattern_is_exact_and_rounds_back) {
    for (const bool half : {true, false}) {
        const record_reference::two_byte_format f = half ? record_reference::binary16 : record_reference::bfloat16;
        const std::uint32_t fraction_mask = (1u << f.fraction_bits) - 1;
        for (std::uint32_t pattern = 0; pattern < 0x10000; ++pattern) {
            const auto bits = static_cast<std::uint16_t>(pattern);
            const double value = half ? float16_value(bits) : bfloat16_value(bits);
            const double expected = record_reference::value_of(f, pattern);
            SCOPED_TRACE(testing::Message() << (half ? "binary16 " : "bfloat16 ") << std::hex << pattern);
            const bool nan = (pattern & 0x7fff) > record_reference::infinity_pattern(f);
            EXPECT_EQ(std::isnan(value), nan);
            EXPECT_EQ(std::signbit(value), (pattern & 0x8000) != 0);
            if (!nan) {
                EXPECT_EQ(value, expected);
            }
            const std::uint16_t back = half ? float16_bits(value) : bfloat16_bits(value);
            const std::uint32_t quiet = (pattern & ~fraction_mask) | (1u << (f.fraction_bits - 1));
            EXPECT_EQ(back, nan ? quiet : pattern);
        }
    }
}

struct record_case {
    const char* name;
    precision record_precision;
    byte_order order;
    double value;
    std::string bytes;
};

const record_case record_cases[] = {
    {"single_little", precision::float32, byte_order::little, 1.5, std::string("\x00\x00\xc0\x3f", 4)},
    {"single_big", precision::float32, byte_order::big, 1.5, std::string("\x3f\xc0\x00\x00", 4)},
    {"double_little", precision::float64, byte_order::little, 1.5, std::string("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8)},
    {"double_big", precision::float64, byte_order::big, 1.5, std::string("\x3f\xf8\x00\x00\x00\x00\x00\x00", 8)},
    {"half_little", precision::float16, byte_order::little, 1.5, std::string("\x00\x3e", 2)},
    {"half_big", precision::float16, byte_order::big, 1.5, std::string("\x3e\x00", 2)},
    {"bfloat16_little", precision::bfloat16, byte_order::little, 1.5, std::string("\xc0\x3f", 2)},
    {"bfloat16_big", precision::bfloat16, byte_order::big, 1.5, std::string("\x3f\xc0", 2)},
    {"single_big_tenth", precision::float32, byte_order::big, -0.1, "\xbd\xcc\xcc\xcd"},
    {"double_big_tenth", precision::float64, byte_order::big, -0.1, "\xbf\xb9\x99\x99\x99\x99\x99\x9a"},
    {"half_big_tenth", precision::float16, byte_order::big, -0.1, "\xae\x66"},
    {"bfloat16_little_tenth", precision::bfloat16, byte_order::little, -0.1, "\xcd\xbd"},
};

class raw_record : public testing::TestWithParam<record_case> {};

TEST_P(raw_record, has_the_bytes_of_its_format_and_order) {
    const record_case& c = GetParam();
    char record[8] = {};
    const std::size_t size = encode_record(c.value, c.record_precision, record, c.order);
    EXPECT_EQ(size, record_size(c.record_precision));
    EXPECT_EQ(std::string(record, size), c.bytes);
    // Read in its order, the record is the value rounded to its format.
    const std::string little = record_reference::record(c.value, c.record_precision, byte_order::little);
    EXPECT_EQ(decode_record(c.bytes.data(), c.record_precision, c.order),
              decode_record(little.data(), c.record_precision, byte_order::little));
}

INSTANTIATE_TEST_SUITE_P(formats, raw_record, testing::ValuesIn(record_cases), row_name<record_case>);

// The plain windows' rounding of four values at a time (SSE2 on x86, plain
// C++ elsewhere) against rounded_to_two_bytes, in both formats: on float32
// patterns that are neither negative nor NaNs, each as a double and with the
// doubles next to it, on every halfway point of each format and next to it,
// and on the ends of the range. Every 4099th pattern by default;
// TALLY_FLOAT_PATTERN_STRIDE=1 takes all 2^31 (a few minutes).
TEST(two_byte_window_rounding, matches_the_rounding_of_each_value) {
    std::vector<double> values;
    const char* const stride_text = std::getenv("TALLY_FLOAT_PATTERN_STRIDE");
    const std::uint64_t stride = stride_text != nullptr ? std::max(1ull, std::strtoull(stride_text, nullptr, 10)) : 4099;
    const auto check = [&](const std::vector<double>& batch) {
        for (std::size_t first = 0; first + 4 <= batch.size(); first += 4) {
            char half[8];
            char brain[8];
            records_test_window::store_two_byte_records_of_four<precision::float16>(batch.data() + first, half);
            records_test_window::store_two_byte_records_of_four<precision::bfloat16>(batch.data() + first, brain);
            for (std::size_t i = 0; i < 4; ++i) {
                const double value = batch[first + i];
                std::uint16_t got_half;
                std::uint16_t got_brain;
                std::memcpy(&got_half, half + 2 * i, 2);
                std::memcpy(&got_brain, brain + 2 * i, 2);
                ASSERT_EQ(got_half, float16_bits(value)) << std::hexfloat << value;
                ASSERT_EQ(got_brain, bfloat16_bits(value)) << std::hexfloat << value;
            }
        }
    };
    for (std::uint64_t pattern = 0; pattern < 0x7f800000u; pattern += stride) {
        const double value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
        values.insert(values.end(), {value, std::nextafter(value, 0.0), std::nextafter(value, infinity)});
        if (values.size() >= 4096) {
            check(values);
            values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 4 * 4));
        }
    }
    for (const record_reference::two_byte_format f : {record_reference::binary16, record_reference::bfloat16}) {
        const std::vector<double>& ladder = record_reference::ladder(f);
        for (std::size_t i = 0; i + 1 < ladder.size(); ++i) {
            const double midpoint = (ladder[i] + ladder[i + 1]) / 2;
            values.insert(values.end(), {std::nextafter(midpoint, 0.0), midpoint, std::nextafter(midpoint, infinity)});
        }
    }
    values.insert(values.end(), {0.0, 65504.0, 65519.99, 65520.0, 65536.0, 0x1p-149, 0x1p-25, 0x1p-24, 0x1.ffp127,
                                 0x1p128, 1e24, 1e300, std::numeric_limits<double>::max(), infinity});
    values.resize((values.size() + 3) / 4 * 4, 0.0);
    check(values);
}

}  // namespace
