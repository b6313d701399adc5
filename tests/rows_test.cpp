// tallypack -linelength N run as a user runs it: every line that holds
// numbers must hold N of them. Each row gives the exact output (the values
// before the fault), standard error and status; the table of plain
// numbers runs in both modes, with and without -scientific.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using tally_test::done;
using tally_test::f32;
using tally_test::progress;
using tally_test::tool_case;

const std::string digits_256(256, '7');

std::string row_error(int line, int numbers, int length) {
    return "Error: line " + std::to_string(line) + " holds " + std::to_string(numbers) + " numbers, not " +
           std::to_string(length) + ".\n";
}

// Plain unsigned numbers between blanks, commas and line ends: the same
// values with -scientific.
const tool_case row_cases[] = {
    // Good rows, and lines with no number passed over.
    {"good_rows", {"-linelength", "3"}, "1 2 3\n4 5 6\n", f32({1, 2, 3, 4, 5, 6}), done(6), 0},
    {"blank_and_word_lines_passed_over", {"-linelength", "2"}, "x, y\n\n1,2\n   \t\nend of part one\n3,4\n",
     f32({1, 2, 3, 4}), done(4), 0},
    {"one_a_line", {"-linelength", "1"}, "10\n\n20\n30", f32({10, 20, 30}), done(3), 0},
    {"last_line_without_line_feed", {"-linelength", "3"}, "1 2 3\n4 5 6", f32({1, 2, 3, 4, 5, 6}), done(6), 0},
    {"crlf_lines", {"-linelength", "3"}, "1,2,3\r\n4,5,6\r\n\r\n", f32({1, 2, 3, 4, 5, 6}), done(6), 0},
    {"carriage_return_alone_ends_no_line", {"-linelength", "3"}, "1 2\r3\n", f32({1, 2, 3}), done(3), 0},
    {"zero_checks_nothing", {"-linelength", "0"}, "1\n2 3\n", f32({1, 2, 3}), done(3), 0},
    {"negative_checks_nothing", {"-linelength", "-3"}, "1\n2 3\n", f32({1, 2, 3}), done(3), 0},
    {"last_value_given_wins", {"-linelength", "2", "-linelength", "1"}, "1\n2\n", f32({1, 2}), done(2), 0},

    // A short row, found at its end: its values are written.
    {"short_row_at_its_line_feed", {"-linelength", "3"}, "1 2 3\n4 5\n6 7 8\n", f32({1, 2, 3, 4, 5}),
     row_error(2, 2, 3), 1},
    {"short_crlf_row", {"-linelength", "3"}, "1,2,3\r\n4,5\r\n", f32({1, 2, 3, 4, 5}), row_error(2, 2, 3), 1},
    {"short_last_line_at_end_of_input", {"-linelength", "3"}, "1 2 3\n4 5", f32({1, 2, 3, 4, 5}),
     row_error(2, 2, 3), 1},
    {"blank_lines_count_in_the_line_number", {"-linelength", "2"}, "\n\nx\n1 2\n\n3\n", f32({1, 2, 3}),
     row_error(6, 1, 2), 1},
    // A long row, found at its (N+1)-th number, which is not written.
    {"long_row_at_its_extra_number", {"-linelength", "3"}, "1 2 3\n4 5 6 7 8\n", f32({1, 2, 3, 4, 5, 6}),
     row_error(2, 4, 3), 1},
    {"extra_number_finished_by_the_line_feed", {"-linelength", "3"}, "1 2 3 4\n", f32({1, 2, 3}),
     row_error(1, 4, 3), 1},
    {"extra_number_at_end_of_input", {"-linelength", "2"}, "1 2\n3 4 5", f32({1, 2, 3, 4}), row_error(2, 3, 2),
     1},
    {"first_line_too_long_for_one", {"-linelength", "1"}, "1 2\n", f32({1}), row_error(1, 2, 1), 1},

    // With the value window: skipped values count in their lines; the row
    // check comes before -count's stop on the same number, and a stop
    // before a line ends checks no further.
    {"skipped_values_count", {"-seek", "4", "-linelength", "3"}, "1 2 3\n4 5\n", f32({5}), row_error(2, 2, 3), 1},
    {"short_row_among_skipped_values", {"-seek", "2", "-linelength", "3"}, "1 2\n3 4 5\n", "", row_error(1, 2, 3),
     1},
    {"extra_number_before_the_count_stop", {"-count", "3", "-linelength", "3"}, "1 2 3 4\n", f32({1, 2, 3}),
     row_error(1, 4, 3), 1},
    {"count_stop_before_the_short_line_ends", {"-count", "4", "-linelength", "3"}, "1 2 3\n4 5\n", f32({1, 2, 3, 4}),
     done(4), 0},
    {"count_zero_stops_on_the_first_number", {"-count", "0", "-linelength", "2"}, "1\n", "", done(0), 0},

    // An over-long number ends the run first, even as the extra number.
    {"over_long_extra_number", {"-linelength", "2"}, "1 2 " + digits_256 + "\n", f32({1, 2}),
     "Float too big - can not fit in buffer at line 0, char 260.", 1},
    {"over_long_before_a_short_line_ends", {"-linelength", "3"}, "1 " + digits_256 + "\n", f32({1}),
     "Float too big - can not fit in buffer at line 0, char 258.", 1},

    // The frame: progress lines before the report, a failed flush after it,
    // the value read as other numbers are.
    {"progress_before_the_report", {"-if", "in.txt", "-linelength", "2"}, "", f32({1, 2, 3}),
     progress(0, 25) + row_error(2, 1, 2), 1, {{"in.txt", "1 2\n3\n" + std::string(14, ' ')}}},
    {"report_then_write_error", {"-linelength", "1"}, "1 2\n", "",
     row_error(1, 2, 1) + "Error: could not write standard output.\n", 1, {}, {}, "/dev/full"},
    {"value_read_as_far_as_its_digits", {"-linelength", "2x"}, "1 2\n3\n", f32({1, 2, 3}),
     "Warning: -linelength 2x is read as 2.\n" + row_error(2, 1, 2), 1},
    {"missing_value", {"-silent", "-linelength"}, "1\n", "", "Error: -linelength flag with no linelength.\n", 2},
};

class linelength_run : public testing::TestWithParam<tool_case> {};

TEST_P(linelength_run, gives_exact_bytes_and_status) { tally_test::expect_tool_case(TALLYPACK_PATH, GetParam()); }

TEST_P(linelength_run, gives_the_same_with_scientific) {
    tool_case c = GetParam();
    c.arguments.insert(c.arguments.begin(), "-scientific");
    tally_test::expect_tool_case(TALLYPACK_PATH, c);
}

INSTANTIATE_TEST_SUITE_P(cases, linelength_run, testing::ValuesIn(row_cases), tally_test::case_name);

// -scientific's own numbers: a row shifts by an empty field, a header with
// digits, an exponent or a word.
const tool_case scientific_row_cases[] = {
    {"empty_field", {"-scientific", "-linelength", "3"}, "1,-2.5,3e2\n4,,6\n7,8,9\n", f32({1, -2.5f, 300, 4, 6}),
     row_error(2, 2, 3), 1},
    {"header_with_digits", {"-scientific", "-linelength", "2"}, "# x1 y2 z3\n1,2\n", f32({1, 2}),
     row_error(1, 3, 2), 1},
    {"words_and_exponents_are_one_number_each", {"-scientific", "-double", "-linelength", "3"},
     "-inf,1e-3,NaN\n+2.5E+2,-0,5.\n",
     tally_test::f64({-std::numeric_limits<double>::infinity(), 1e-3, std::numeric_limits<double>::quiet_NaN(), 250,
                      -0.0, 5}),
     done(6), 0},
    {"extra_number_is_a_word", {"-scientific", "-linelength", "2"}, "1 2\n3 4 inf\n", f32({1, 2, 3, 4}),
     row_error(2, 3, 2), 1},
    {"extra_number_finished_after_its_e", {"-scientific", "-linelength", "1"}, "1 2e\n", f32({1}),
     row_error(1, 2, 1), 1},
};

class scientific_linelength_run : public testing::TestWithParam<tool_case> {};

TEST_P(scientific_linelength_run, gives_exact_bytes_and_status) {
    tally_test::expect_tool_case(TALLYPACK_PATH, GetParam());
}

INSTANTIATE_TEST_SUITE_P(cases, scientific_linelength_run, testing::ValuesIn(scientific_row_cases),
                         tally_test::case_name);

// ---- Rows over many windows and block ends ------------------------------------

// A text of rows of three numbers of varying widths, with one faulty row
// placed so that its fault falls on a chosen byte: the line feed of a short
// row, or the first digit of a long row's fourth number. The reads are of
// 128 KiB from a file, so bytes near 131072 meet a block end.
struct planted_fault {
    const char* name;
    bool short_row;
    std::size_t at;  // the byte of the fault
};

struct planted_text {
    std::string text;
    std::vector<float> values_before;  // the values written before the fault
    int line;                          // the faulty line, from 1
};

planted_text plant(const planted_fault& fault) {
    planted_text planted;
    int lines = 0;
    const auto row = [&](int i) {
        const int values[] = {i, 7 * i % 1000, i % 7};
        planted.text += std::to_string(values[0]) + "," + std::to_string(values[1]) + (i % 5 == 0 ? ",\t" : ",") +
                        std::to_string(values[2]) + (i % 3 == 0 ? "\r\n" : "\n");
        for (const int v : values) planted.values_before.push_back(static_cast<float>(v));
        lines += 1;
    };
    const std::string faulty = fault.short_row ? "11,12\n" : "11,12,13,14\n";
    const std::size_t fault_offset = fault.short_row ? 5 : 9;  // in the faulty row
    for (int i = 1; planted.text.size() + 200 < fault.at; ++i) row(i);
    // A line of blanks only, holding no number, sets the faulty row's place.
    const std::size_t start = fault.at - fault_offset;
    planted.text += std::string(start - planted.text.size() - 1, ' ') + "\n";
    lines += 1;
    planted.text += faulty;
    planted.line = lines + 1;
    planted.values_before.insert(planted.values_before.end(), {11, 12});
    if (!fault.short_row) planted.values_before.push_back(13);
    const std::vector<float> before = planted.values_before;
    for (int i = 1; i < 3000; ++i) row(i);  // good rows after it, never written
    planted.values_before = before;
    return planted;
}

std::string records_of(const std::vector<float>& values) {
    std::string bytes;
    for (const float v : values) bytes += f32({v});
    return bytes;
}

TEST(linelength_large_input, the_fault_after_many_windows_and_at_block_ends) {
    const planted_fault faults[] = {
        {"short_row_late", true, 400000},
        {"short_row_feed_last_in_block", true, 131071},
        {"short_row_feed_first_in_block", true, 131072},
        {"long_row_extra_number_last_in_block", false, 131071},
        {"long_row_extra_number_first_in_block", false, 131072},
        {"long_row_late", false, 300001},
    };
    const std::string folder = tally_test::make_scratch_folder();
    for (const planted_fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const planted_text planted = plant(fault);
        ASSERT_EQ(planted.text[fault.at], fault.short_row ? '\n' : '1');
        tally_test::write_file(folder + "/in.txt", planted.text);
        const std::string expected_error =
            row_error(planted.line, fault.short_row ? 2 : 4, 3);
        for (const char* mode : {"-single", "-scientific"}) {
            SCOPED_TRACE(mode);
            const tally_test::tool_run from_file =
                tally_test::run_tool({TALLYPACK_PATH, {mode, "-silent", "-linelength", "3", "-if", "in.txt"}, "", folder, ""});
            EXPECT_TRUE(from_file.standard_output == records_of(planted.values_before));
            EXPECT_EQ(from_file.standard_error, expected_error);
            EXPECT_EQ(from_file.exit_status, 1);
            const tally_test::tool_run piped =
                tally_test::run_tool({TALLYPACK_PATH, {mode, "-linelength", "3"}, planted.text, folder, ""});
            EXPECT_TRUE(piped.standard_output == records_of(planted.values_before));
            EXPECT_EQ(piped.standard_error, expected_error);
            EXPECT_EQ(piped.exit_status, 1);
        }
    }
    tally_test::remove_folder(folder);
}

}  // namespace
