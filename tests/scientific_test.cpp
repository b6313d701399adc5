// tallypack -scientific: the rules for signs, exponents, points, words and
// the over-long number, each case scanned whole, cut at every place into
// two blocks and fed one byte per block.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scientific_harness.h"

namespace {

using namespace tally;
using scientific_harness::bits_of;
using scientific_harness::expected_for;
using scientific_harness::run_loop;
using scientific_harness::scan_in_blocks;
using scientific_harness::scan_outcome;
using scientific_harness::scientific_double;

// These three constants and the digit strings further down must be defined before the tables that
// copy them: objects in one source file are initialised in the order they are written.
constexpr double infinity = std::numeric_limits<double>::infinity();
// NaN is built with a chosen sign because results are compared by their bits, where a NaN of the
// other sign or with another payload counts as different.
const double nan = scientific_reference::quiet_nan(false);
const double negative_nan = scientific_reference::quiet_nan(true);

// An empty list of values is a full expectation too: the text must then give no number at all.
struct rule_case {
    const char* name;
    std::string text;
    std::vector<double> values;
};

// Comparing doubles with == would fail for two equal NaNs and pass for -0.0 against 0.0. As
// integers, equal NaNs match and the two zeros differ, which the cases for nan and negative zero
// rely on.
std::vector<std::uint64_t> bits(const std::vector<double>& values) {
    std::vector<std::uint64_t> result;
    for (const double v : values) result.push_back(bits_of(v));
    return result;
}

const std::vector<rule_case> rule_cases = {
    // As programs write them.
    {"csv", "1,-3.5,1e-3,2.5E+02\n", {1, -3.5, 1e-3, 250}},
    {"printf_g", "-1.5 2.5e-07 -1.2345678e+09 3.25e-07 -12.5", {-1.5, 2.5e-7, -1.2345678e9, 3.25e-7, -12.5}},
    {"significant_groups", "0.10000000000000001 -2.2250738585072014e-308",
     {0.1, -2.2250738585072014e-308}},
    // Signs.
    {"signs_after_separators", "x=-3 (-2.5) , +4", {-3, -2.5, 4}},
    {"sign_at_line_start", "a\n-7\n-7", {-7, -7}},
    {"sign_at_input_start", "-7", {-7}},
    {"dates_keep_parts_positive", "2026-03-01", {2026, 3, 1}},
    {"ranges_keep_parts_positive", "pages 10-12", {10, 12}},
    {"negative_zero", "-0 -0.0 -0e5", {-0.0, -0.0, -0.0}},
    {"sign_must_touch_the_number", "- 5", {5}},
    {"sign_before_a_point", "-.5", {-0.5}},
    {"last_of_several_signs", "+-3 --3 -+3", {-3, -3, 3}},
    {"sign_after_letter", "T-5 x-3", {5, 3}},
    {"sign_after_point", "5.-3 ..-3", {5, 3, 3}},
    {"high_bytes_are_not_letters", "\xe9-5 \xe9inf", {-5, infinity}},
    {"lone_sign_at_start_and_end", "- -", {}},
    {"sign_then_points_only", "-..5", {0.5}},
    // Exponents.
    {"exponents", "6.02e23 1E-3 5.e+2", {6.02e23, 1e-3, 500}},
    {"e_without_digits_separates", "5 each 3em 1e 1e+ 1E-", {5, 3, 1, 1, 1}},
    {"cut_run_takes_no_exponent", "1.2.3e5", {1.2, 5}},
    {"failed_exponent_looked_at_again", "1e+-3 1e-x 1e--3 1e-.5", {1, -3, 1, 1, -3, 1, 0.5}},
    {"exponent_ends_at_its_last_digit", "1.5e3.2 1e5e5", {1500, 0.2, 1e5, 5}},
    {"exponent_digits_count_by_value", "1e0000000000000000000000005 -2E-0000000000000000000000001",
     {1e5, -0.2}},
    {"point_then_exponent", ".e5 5.e+2 .5e1", {5, 500, 5}},
    {"overflow_to_infinity_of_sign", "1e999 -1e999 1.7976931348623159e308", {infinity, -infinity, infinity}},
    {"largest_double", "1.7976931348623157e308", {1.7976931348623157e308}},
    {"underflow_to_zero_of_sign", "1e-400 -1e-400", {0.0, -0.0}},
    {"subnormals", "4.9e-324 2.4703282292062327e-324 2.4703282292062328e-324 -5e-324",
     {4.9e-324, 0.0, 4.9e-324, -4.9e-324}},
    {"least_normal", "2.2250738585072011e-308 2.2250738585072014e-308",
     {2.2250738585072011e-308, 2.2250738585072014e-308}},
    {"zero_with_any_exponent", "0e999999999999 0.000e-99999999999", {0.0, 0.0}},
    // Points.
    {"full_stops_give_nothing", "Hello. World. ...", {}},
    {"second_point_cuts", "1.2.3 192.168.0.1", {1.2, 192.168}},
    {"cut_run_then_e", "5..e3", {5, 3}},
    {"points_before_a_digit", "..5", {0.5}},
    {"three_hundred_points", std::string(300, '.') + "7", {0.7}},
    // Words.
    {"words_in_any_case", "inf infinity nan INF Infinity NaN iNfInItY", {infinity, infinity, nan, infinity, infinity, nan, infinity}},
    {"signed_words", "+inf -inf -nan +nan -Infinity", {infinity, -infinity, negative_nan, nan, -infinity}},
    {"words_must_be_whole", "INFO Nancy infinityx infinit infi 5inf 5nan xnan", {5, 5}},
    {"digits_after_letters", "x1e5 nan5", {1e5, 5}},
    {"word_then_bracket", "nan(123)", {nan, 123}},
    {"point_then_word", "5.inf", {5, infinity}},
    {"blocked_sign_before_word", "a-inf 2-inf", {infinity, 2, infinity}},
    {"word_then_point_number", "inf.5 nan-3", {infinity, 0.5, nan, 3}},
    {"word_at_end_of_input", "-infinity", {-infinity}},
    // The end of input finishes what is pending.
    {"number_at_end", "1 2 3", {1, 2, 3}},
    {"exponent_mark_at_end", "7e", {7}},
    {"exponent_sign_at_end", "7e-", {7}},
    {"point_at_end", "-.", {}},
};

// Every way the scanner can take a text: whole, cut at every place into
// two blocks, and one byte per block.
template <typename check>
void for_every_cut(const std::string& text, check&& each) {
    each(std::vector<std::size_t>{}, "whole");
    // The cuts at 0 and at the text's size are meant: they leave one of the two blocks empty. A
    // text of n bytes is thus scanned n + 3 times in all, so long texts are better tested with a
    // few chosen cuts.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) each(std::vector<std::size_t>{cut}, "two blocks");
    std::vector<std::size_t> bytes;
    // Cuts lie strictly inside the text: four bytes get cuts 1, 2 and 3, which make four blocks. A
    // text of one byte gets no cut and is simply scanned whole again.
    for (std::size_t cut = 1; cut < text.size(); ++cut) bytes.push_back(cut);
    each(bytes, "byte by byte");
}

TEST(scientific_rules, each_case_gives_its_values_in_any_blocks) {
    // The strtod family takes its decimal point from LC_NUMERIC, and under a locale with a decimal
    // comma it would stop reading at the point. The setting holds for the whole process and is not
    // put back.
    std::setlocale(LC_NUMERIC, "C");
    const tool_settings settings = scientific_double();
    for (const rule_case& c : rule_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint64_t> want = bits(c.values);
        // The reader the random texts are checked against agrees too.
        EXPECT_EQ(expected_for(c.text, settings).outcome.values, want) << "reference";
        for_every_cut(c.text, [&](const std::vector<std::size_t>& cuts, const char* how) {
            const scan_outcome got = scan_in_blocks(c.text, cuts, settings);
            // The place is added whenever there is exactly one cut, so a two-byte text such as
            // "-7" also reports "byte by byte at 1".
            EXPECT_EQ(got.values, want) << how << (cuts.size() == 1 ? " at " + std::to_string(cuts[0]) : "");
            // Reaching the end of the text without meeting an over-long number leaves the outcome
            // at more.
            EXPECT_EQ(got.end, scan_end::more);
        });
    }
}

// The midpoint is 1 + 2^-24 = 1.000000059604644775390625, and the text is larger by only 5e-24,
// far less than the spacing of doubles near 1 (2^-52). Rounding the decimal straight to a float
// would give the next float above 1 instead.
TEST(scientific_rules, single_precision_rounds_the_double_once_more) {
    tool_settings settings = scientific_double();
    settings.precision = precision::float32;
    // Just above the midpoint of 1 and the next float, but the double of
    // that midpoint: ties to even give 1, as does -1 with its sign.
    const scan_outcome got = scan_in_blocks("1.00000005960464477539063e0 -1.00000005960464477539063 1e39 -1e-50", {}, settings);
    // Float results are compared as the bits of the same value held in a double. 1e39 is finite as
    // a double but beyond the largest float, about 3.4e38, and -1e-50 lies below the least
    // subnormal float, so it becomes zero and keeps its sign.
    EXPECT_EQ(got.values, bits({1.0, -1.0, infinity, -0.0}));
}

TEST(scientific_rules, nan_is_the_default_quiet_nan_with_its_sign) {
    tool_settings settings = scientific_double();
    // The bits are written out rather than taken from the constants above, so this test also holds
    // if the reference's NaN changes. The two words differ only in the top bit, the sign.
    EXPECT_EQ(scan_in_blocks("nan -NAN", {}, settings).values,
              (std::vector<std::uint64_t>{0x7ff8000000000000, 0xfff8000000000000}));
    settings.precision = precision::float32;
    const scan_outcome single = scan_in_blocks("nan -NAN", {}, settings);
    // This has to be an ASSERT: the test goes on to index values[1], which must not be read if a
    // value is missing.
    ASSERT_EQ(single.values.size(), 2u);
    char record[4];
    // Outcomes hold bits, so the value is turned back into a double before it is encoded. The
    // record is four bytes, the size of a float32, and is read back below as a word in the
    // machine's own byte order.
    encode_record(std::bit_cast<double>(single.values[1]), precision::float32, record);
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    EXPECT_EQ(word, 0xffc00000u);
}

struct too_long_case {
    const char* name;
    std::string text;
    std::int64_t line;
    // Columns count from 1 and name the 256th character of the number, not its start. In "9 "
    // followed by 256 digits that is 2 + 256 = 258.
    std::int64_t column;
    std::vector<double> values_before;
    std::size_t reported_after;  // bytes read when the report comes
};

// With 255 characters this is the longest number accepted; one more character that belongs to the
// number makes it too long.
const std::string digits_255(255, '1');
const std::string digits_254(254, '1');

const std::vector<too_long_case> too_long_cases = {
    {"digits_256", "9 " + std::string(256, '1'), 0, 258, {9}, 258},
    {"sign_counts", "x -" + digits_255, 0, 258, {}, 258},
    {"dropped_rest_counts", "1.2." + std::string(252, '5'), 0, 256, {}, 256},
    {"exponent_mark_is_256th", digits_255 + "e5", 0, 256, {}, 257},
    {"exponent_mark_and_sign", digits_255 + "e-5", 0, 256, {}, 258},
    {"exponent_sign_is_256th", digits_254 + "e-5", 0, 256, {}, 257},
    {"exponent_digit_is_256th", std::string(253, '1') + "e-55", 0, 256, {}, 256},
    {"exponent_of_300_digits", "1\n\r1e" + std::string(300, '0'), 1, 256, {1}, 259},
    {"signed_exponent_of_300_digits", "-1e+" + std::string(300, '0'), 0, 256, {}, 256},
};

// An over-long number after many lines that the scan takes 64 bytes at a
// time: the lines and the column are those of every line end before it,
// carriage returns at a line's start not counted.
too_long_case after_many_lines(const char* name, const std::string& line_end, const std::string& before) {
    // The line is 40 because each of the 40 line ends passed in holds one line feed. The zeros for
    // column and bytes read are filled in once the text is complete.
    too_long_case c{name, "", 40, 0, {}, 0};
    for (int i = 0; i < 40; ++i) {
        c.text += "-1.25e-3,4.5," + std::to_string(i) + line_end;
        c.values_before.insert(c.values_before.end(), {-1.25e-3, 4.5, static_cast<double>(i)});
    }
    c.text += before + "7 " + std::string(256, '1');
    c.values_before.push_back(7);
    // The "7 " and 256 digits make 2 + 256 columns. The carriage returns in before stand at the
    // line's start and add none.
    c.column = 258;
    // The text ends with the number's 256th digit, so the report comes when all of it has been
    // read.
    c.reported_after = c.text.size();
    return c;
}

TEST(scientific_rules, over_long_numbers_report_their_256th_character) {
    const tool_settings settings = scientific_double();
    std::vector<too_long_case> cases = too_long_cases;
    cases.push_back(after_many_lines("after_line_feeds", "\n", ""));
    cases.push_back(after_many_lines("after_carriage_returns_and_line_feeds", "\r\n", "\r\r"));
    cases.push_back(after_many_lines("after_lone_carriage_returns", "\n\r", "\r"));
    for (const too_long_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scientific_harness::expected_scan expected = expected_for(c.text, settings);
        EXPECT_EQ(expected.outcome.end, scan_end::number_too_long) << "reference";
        EXPECT_EQ(expected.outcome.line, c.line) << "reference";
        EXPECT_EQ(expected.outcome.column, c.column) << "reference";
        EXPECT_EQ(expected.outcome.consumed, c.reported_after) << "reference";
        for_every_cut(c.text, [&](const std::vector<std::size_t>& cuts, const char* how) {
            const scan_outcome got = scan_in_blocks(c.text, cuts, settings);
            EXPECT_EQ(got.end, scan_end::number_too_long) << how;
            EXPECT_EQ(got.line, c.line) << how;
            EXPECT_EQ(got.column, c.column) << how;
            // Numbers finished before the over-long one are still delivered, however the blocks
            // are cut.
            EXPECT_EQ(got.values, bits(c.values_before)) << how;
        });
        std::string errors;
        const scan_outcome looped = run_loop(c.text, settings, errors);
        EXPECT_EQ(looped.consumed, c.reported_after);
        // Only the end of the error output is compared, so text written ahead of the report does
        // not matter.
        EXPECT_TRUE(errors.ends_with(expected.report)) << errors.substr(errors.size() - 80);
    }
}

// Long texts of short lines, where the line ends the scan counts in bulk
// fall at the same places of many 64-byte steps: every one of them counts.
TEST(scientific_rules, over_long_numbers_after_thousands_of_short_lines) {
    const tool_settings settings = scientific_double();
    // The lines are 16, 4, 16 and 32 bytes long, all divisors of 64, so each 64-byte step holds 4,
    // 16, 4 or 2 line feeds at fixed places. A changed line should keep such a length, or the
    // places would drift from step to step.
    const std::string lines[] = {"-1.25e-3,4.5,67\n", "1,2\n", "-1.25e-3,4.5,6\r\n", "3.5e+7,-1.25e-3,4.5,6.75,890123\n"};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::string text;
        for (int i = 0; i < 3000; ++i) text += line;
        text += "7 " + std::string(256, '1');
        const scientific_harness::expected_scan expected = expected_for(text, settings);
        EXPECT_EQ(expected.outcome.line, 3000) << "reference";
        EXPECT_EQ(expected.outcome.column, 258) << "reference";
        // These texts run from about 12,000 to 96,000 bytes, too long to be cut at every place.
        // Cut 0 gives an empty first block.
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1000}, text.size() / 2}) {
            const scan_outcome got = scan_in_blocks(text, {cut}, settings);
            EXPECT_EQ(got.end, scan_end::number_too_long) << "cut at " << cut;
            EXPECT_EQ(got.line, 3000) << "cut at " << cut;
            EXPECT_EQ(got.column, 258) << "cut at " << cut;
            EXPECT_EQ(got.values, expected.outcome.values) << "cut at " << cut;
        }
    }
}

TEST(scientific_rules, the_longest_numbers_allowed) {
    const tool_settings settings = scientific_double();
    // The value of 254 or 255 ones, near 1.1e253 or 1.1e254, is left to strtod, which saves
    // writing the digits out again as a literal.
    const auto value = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
    // Lengths are exact: "-" with 254 digits, "0." with 253 zeros and "1e" with 252 zeros and a 5
    // each make 255. After 255 digits a lone e, or e+, is no part of the number, so it does not
    // make it too long. Points and signs with no digit never start a number, so 300 of them are
    // accepted.
    const std::vector<rule_case> longest = {
        {"signed_255", "-" + digits_254, {-value(digits_254)}},
        {"with_point", "0." + std::string(253, '0'), {0.0}},
        {"255_digits_then_lone_e", digits_255 + "e " + digits_255 + "e+ ", {value(digits_255), value(digits_255)}},
        {"exponent_to_255", "1e" + std::string(252, '0') + "5", {1e5}},
        {"huge_exponent_overflows", "-1e" + std::string(252, '9'), {-infinity}},
        {"huge_negative_exponent_underflows", "1e-" + std::string(252, '9'), {0.0}},
        {"zero_with_huge_exponent", "0e" + std::string(253, '9'), {0.0}},
        {"points_are_never_too_long", std::string(300, '.') + " " + std::string(300, '-'), {}},
    };
    for (const rule_case& c : longest) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expected_for(c.text, settings).outcome.values, bits(c.values)) << "reference";
        // Cut 1 parts a leading sign or first digit from the rest, and the last cut leaves one
        // byte for the second block. No text here is empty, so size() - 1 cannot wrap.
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, c.text.size() / 2, c.text.size() - 1}) {
            const scan_outcome got = scan_in_blocks(c.text, {cut}, settings);
            EXPECT_EQ(got.values, bits(c.values)) << "cut at " << cut;
            EXPECT_EQ(got.end, scan_end::more);
        }
    }
}

// The byte on which -count stops the run, seen in the progress lines.
TEST(scientific_rules, count_stops_on_the_byte_that_finishes_a_number) {
    struct stop_case {
        std::string text;
        std::size_t consumed;
    };
    // Consumed includes the byte that proves the number finished. In "1e x" only the space shows
    // that no exponent follows, so 3 bytes are read; in "12.5.7 x" the dropped .7 is passed too,
    // giving 6 + 1 = 7. "-7" has no such byte and ends with the input at 2.
    const stop_case cases[] = {
        {"1e x", 3},     // the byte after a lone e
        {"1e+ x", 4},    // after an e and its sign
        {"1e+-3", 4},    // that byte then begins -3
        {"1e55 x", 5},   // after the exponent's last digit
        {"inf x", 4},    // after a word
        {"-7", 2},       // at the end of the input
        {"12.5.7 x", 7}, // after the whole cut run
    };
    tool_settings settings = scientific_double();
    // With the count at 0 these runs still take one number, as the check of taken below shows, so
    // consumed marks where the first number was finished.
    settings.count = 0;
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string errors;
        const scan_outcome got = run_loop(c.text, settings, errors);
        EXPECT_EQ(got.consumed, c.consumed);
        EXPECT_EQ(expected_for(c.text, settings).outcome.consumed, c.consumed) << "reference";
        EXPECT_EQ(got.taken, 1);
    }
}

}  // namespace
