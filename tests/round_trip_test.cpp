// tallyout and tallypack -scientific as inverses: random records of every
// class (zeros, subnormals, normals, the largest, infinities and NaNs of
// both signs) printed by tallyout with 17 significant digits for doubles
// and 9 for floats, read back by tallypack -scientific, give the same bytes;
// a NaN comes back as the default quiet NaN with its sign.
//
// CI runs a fixed seed and size; TALLY_ROUND_TRIP_COUNT sets the number of
// records of each precision for a longer run. The 2-byte formats take every
// pattern, in both byte orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "run_tool.h"
#include "sharded_run.h"

namespace {

using tally_test::run_tool;

std::uint64_t round_trip_count() {
    return sharded_run::case_count("TALLY_ROUND_TRIP_COUNT", 200000);
}

// Random bits of one class of the format with the given field widths.
template <typename word>
word random_pattern(std::mt19937_64& random, int exponent_bits, int fraction_bits) {
    const word fraction_mask = (word{1} << fraction_bits) - 1;
    const word exponent_all = (word{1} << exponent_bits) - 1;
    const word sign = static_cast<word>(random() & 1) << (exponent_bits + fraction_bits);
    const word fraction = static_cast<word>(random()) & fraction_mask;
    word exponent;
    switch (random() % 8) {
    case 0: exponent = 0; break;                          // zero or subnormal
    case 1: exponent = exponent_all; break;               // infinity or NaN
    case 2: exponent = exponent_all - 1 - random() % 2; break;  // the largest
    case 3: exponent = 1 + random() % 2; break;           // the least normal
    default: exponent = static_cast<word>(random() % static_cast<std::uint64_t>(exponent_all)); break;
    }
    word pattern = sign | (exponent << fraction_bits) | fraction;
    if (random() % 16 == 0) pattern = sign | (exponent << fraction_bits);  // zero, a power of two, infinity
    return pattern;
}

// The bytes tallypack gives back for a record: the record itself, but the
// default quiet NaN with the record's sign for any NaN.
template <typename word>
word expected_back(word pattern, int exponent_bits, int fraction_bits) {
    const std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
    const std::uint64_t exponent_mask = ((std::uint64_t{1} << exponent_bits) - 1) << fraction_bits;
    if ((pattern & exponent_mask) == exponent_mask && (pattern & fraction_mask) != 0)
        return static_cast<word>((pattern & ~fraction_mask) | (std::uint64_t{1} << (fraction_bits - 1)));
    return pattern;
}

// Prints the records with tallyout, reads the text back with tallypack and
// expects the given bytes, record by record.
template <typename word>
void expect_round_trip(const std::string& records, const std::string& expected,
                       const std::vector<std::string>& print_arguments,
                       const std::vector<std::string>& pack_arguments) {
    const std::string folder = tally_test::make_scratch_folder();
    const tally_test::tool_run printed = run_tool({TALLYOUT_PATH, print_arguments, records, folder, ""});
    ASSERT_EQ(printed.exit_status, 0);
    const tally_test::tool_run packed =
        run_tool({TALLYPACK_PATH, pack_arguments, printed.standard_output, folder, ""});
    tally_test::remove_folder(folder);
    ASSERT_EQ(packed.exit_status, 0);
    ASSERT_EQ(packed.standard_output.size(), expected.size());
    std::uint64_t differences = 0;
    for (std::size_t i = 0; i < expected.size() && differences < 10; i += sizeof(word)) {
        if (std::memcmp(packed.standard_output.data() + i, expected.data() + i, sizeof(word)) != 0) {
            ++differences;
            word sent, got;
            std::memcpy(&sent, records.data() + i, sizeof sent);
            std::memcpy(&got, packed.standard_output.data() + i, sizeof got);
            ADD_FAILURE() << "record " << i / sizeof(word) << ": sent " << std::hex << sent << ", got " << got;
        }
    }
}

template <typename word>
void check_round_trip(std::uint64_t seed, int exponent_bits, int fraction_bits,
                      const std::vector<std::string>& print_arguments,
                      const std::vector<std::string>& pack_arguments) {
    std::mt19937_64 random(seed);
    const std::uint64_t count = round_trip_count();
    std::string records;
    std::string expected;
    for (std::uint64_t i = 0; i < count; ++i) {
        const word pattern = random_pattern<word>(random, exponent_bits, fraction_bits);
        const word back = expected_back(pattern, exponent_bits, fraction_bits);
        records.append(reinterpret_cast<const char*>(&pattern), sizeof pattern);
        expected.append(reinterpret_cast<const char*>(&back), sizeof back);
    }
    expect_round_trip<word>(records, expected, print_arguments, pack_arguments);
    std::printf("records round-tripped: %llu\n", static_cast<unsigned long long>(count));
}

TEST(scientific_round_trip, every_double_through_17_significant_digits) {
    check_round_trip<std::uint64_t>(1, 11, 52, {"-silent", "-double", "-format", "%.17g "},
                                    {"-silent", "-double", "-scientific"});
}

TEST(scientific_round_trip, every_float_through_9_significant_digits) {
    check_round_trip<std::uint32_t>(2, 8, 23, {"-silent", "-format", "%.9g "}, {"-silent", "-scientific"});
}

// Every 2-byte pattern in either byte order: binary16 through 5 significant
// digits and bfloat16 through 4, the fewest that tell apart every value of
// 11 and of 8 significand bits.
struct two_byte_trip {
    const char* name;
    const char* precision_flag;
    const char* format;
    int exponent_bits;
    int fraction_bits;
    const char* order_flag;
};

const two_byte_trip two_byte_trips[] = {
    {"half_little_endian", "-half", "%.5g ", 5, 10, "-littleendian"},
    {"half_big_endian", "-half", "%.5g ", 5, 10, "-bigendian"},
    {"bfloat16_little_endian", "-bfloat16", "%.4g ", 8, 7, "-littleendian"},
    {"bfloat16_big_endian", "-bfloat16", "%.4g ", 8, 7, "-bigendian"},
};

class every_two_byte_pattern : public testing::TestWithParam<two_byte_trip> {};

TEST_P(every_two_byte_pattern, comes_back_through_its_significant_digits) {
    const two_byte_trip& t = GetParam();
    const bool big = std::string(t.order_flag) == "-bigendian";
    const auto record_of = [&](std::uint16_t bits) {
        const char low = static_cast<char>(bits & 0xff);
        const char high = static_cast<char>(bits >> 8);
        return big ? std::string{high, low} : std::string{low, high};
    };
    std::string records;
    std::string expected;
    for (std::uint32_t pattern = 0; pattern < 0x10000; ++pattern) {
        const auto bits = static_cast<std::uint16_t>(pattern);
        records += record_of(bits);
        expected += record_of(expected_back(bits, t.exponent_bits, t.fraction_bits));
    }
    expect_round_trip<std::uint16_t>(records, expected,
                                     {"-silent", t.precision_flag, t.order_flag, "-format", t.format},
                                     {"-silent", t.order_flag, t.precision_flag, "-scientific"});
}

INSTANTIATE_TEST_SUITE_P(formats, every_two_byte_pattern, testing::ValuesIn(two_byte_trips),
                         tally_test::param_name<two_byte_trip>);

}  // namespace
