// Big-endian records in every format, through both tools: tallypack's
// records with -bigendian are its little-endian ones with each record's
// bytes reversed, and tallyout prints the reversed records with -bigendian
// as it prints the little-endian ones without. The data is long enough for
// the tools' block and window loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using tally_test::run_tool;

// Numbers of many shapes, some with signs, exponents and words, which only
// -scientific reads as such.
const std::string numbers_text = [] {
    // The fixed seed makes the text the same on every run, because the standard defines this
    // generator's sequence, so a failing case can be repeated.
    std::mt19937_64 random(21);
    const char* const words[] = {"inf", "-nan", "-Infinity", "NaN"};
    std::string text;
    char number[64];
    for (int i = 0; i < 6000; ++i) {
        switch (random() % 6) {
        case 0: std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(random() % 100000)); break;
        case 1: std::snprintf(number, sizeof number, "%.3f", static_cast<double>(random() % 10000000) / 1000); break;
        // The values stay below 0.001, where %.6g uses both notations: 500000 gives -0.0005, but
        // 5000 gives -5e-06 with an exponent.
        case 2: std::snprintf(number, sizeof number, "-%.6g", static_cast<double>(random() % 1000000) * 1e-9); break;
        case 3: std::snprintf(number, sizeof number, "%.9e", static_cast<double>(random()) * 1e-10); break;
        case 4: std::snprintf(number, sizeof number, "%s", words[random() % 4]); break;
        default: std::snprintf(number, sizeof number, "%.17g", static_cast<double>(random() % 70000) / 7); break;
        }
        text += number;
        // Every eighth number (i = 7, 15, ...) ends a line; the others are followed by a comma and
        // a blank, so both kinds of separator occur.
        text += i % 8 == 7 ? "\n" : ", ";
    }
    return text;
}();

// Each record's bytes in the reverse order.
std::string reversed_records(const std::string& records, std::size_t size) {
    std::string reversed = records;
    // Only whole records are reversed and a shorter tail stays as it is: with size 4 and 11 bytes,
    // the records at 0 and 4 are turned, and at 8 the loop stops because 12 > 11.
    for (std::size_t at = 0; at + size <= reversed.size(); at += size)
        std::reverse(reversed.begin() + static_cast<std::ptrdiff_t>(at),
                     reversed.begin() + static_cast<std::ptrdiff_t>(at + size));
    return reversed;
}

struct record_format {
    const char* flag;
    std::size_t size;
};

// The case table holds pointers to these constants, so they must outlive every test, as objects at
// namespace scope do.
const record_format single{"-single", 4};
const record_format double_precision{"-double", 8};
const record_format half{"-half", 2};
const record_format bfloat16{"-bfloat16", 2};

struct byte_order_case {
    const char* name;
    const record_format* format;
    bool pack;  // tallypack, else tallyout
    // Matters only when pack is true; the printing cases make their records with -scientific
    // whatever it says.
    bool scientific;
};

const byte_order_case byte_order_cases[] = {
    {"pack_single", &single, true, false},
    {"pack_double", &double_precision, true, false},
    {"pack_half", &half, true, false},
    {"pack_bfloat16", &bfloat16, true, false},
    {"pack_single_scientific", &single, true, true},
    {"pack_double_scientific", &double_precision, true, true},
    {"pack_half_scientific", &half, true, true},
    {"pack_bfloat16_scientific", &bfloat16, true, true},
    {"print_single", &single, false, false},
    {"print_double", &double_precision, false, false},
    {"print_half", &half, false, false},
    {"print_bfloat16", &bfloat16, false, false},
};

class byte_order : public testing::TestWithParam<byte_order_case> {};

TEST_P(byte_order, big_endian_is_each_record_reversed) {
    const byte_order_case& c = GetParam();
    const std::size_t size = c.format->size;
    std::vector<std::string> pack_arguments = {"-silent", c.format->flag};
    // Printing cases need the words read as infinities and NaNs, so that those records are printed
    // in both byte orders too.
    if (c.scientific || !c.pack) pack_arguments.push_back("-scientific");
    const tally_test::tool_run little = run_tool({TALLYPACK_PATH, pack_arguments, numbers_text, "", ""});
    ASSERT_EQ(little.exit_status, 0);
    // Two empty or very short outputs would compare equal and prove nothing, so more than 5000
    // records are required, which is 20000 bytes for -single.
    ASSERT_GT(little.standard_output.size(), 5000 * size);
    if (c.pack) {
        // Added only after the little-endian run, which used the same vector without it.
        pack_arguments.push_back("-bigendian");
        const tally_test::tool_run big = run_tool({TALLYPACK_PATH, pack_arguments, numbers_text, "", ""});
        EXPECT_EQ(big.exit_status, 0);
        // Comparing inside EXPECT_TRUE keeps a failure from dumping thousands of binary bytes, as
        // EXPECT_EQ would.
        EXPECT_TRUE(big.standard_output == reversed_records(little.standard_output, size));
        return;
    }
    // Odd bytes at the end: a cut-short last record, ignored either way.
    const std::string records = little.standard_output + "xyz";
    // %.17g tells any two different finite doubles apart, while %g rounds to six digits; the last
    // template adds flags, a width and an exponent.
    for (const char* format : {"%g ", "%.17g,", "%-+12.3e|"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> print_arguments = {"-silent", c.format->flag, "-format", format};
        std::vector<std::string> big_arguments = print_arguments;
        big_arguments.push_back("-bigendian");
        const tally_test::tool_run printed = run_tool({TALLYOUT_PATH, print_arguments, records, "", ""});
        // The tail "xyz" stays unreversed for 4 and 8 byte records. With 2 byte records "xy" is a
        // whole record, turned into "yx", and only "z" is left over.
        const tally_test::tool_run big =
            run_tool({TALLYOUT_PATH, big_arguments, reversed_records(records, size), "", ""});
        EXPECT_EQ(printed.exit_status, 0);
        EXPECT_EQ(big.exit_status, 0);
        EXPECT_TRUE(big.standard_output == printed.standard_output);
    }
}

INSTANTIATE_TEST_SUITE_P(formats, byte_order, testing::ValuesIn(byte_order_cases),
                         tally_test::param_name<byte_order_case>);

}  // namespace
