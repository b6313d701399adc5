// tallypack run as a user runs it: arguments, standard input, files, and the
// exact bytes of standard output, standard error, files and the exit status.
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "run_tool.h"

namespace {

using tally_test::run_tool;
using tally_test::tool_case;

using tally_test::done;
using tally_test::f32;
using tally_test::f64;
using tally_test::progress;

// Whole expected standard output of the runs that print help; those runs also leave standard error
// empty and exit with 0. The comparison is byte for byte, so the spaces before the line breaks
// after "writes them to" and "non numeric char." belong to the text and must survive any
// reformatting.
const std::string usage =
    "USAGE tallypack [-if infile] [-of outfile] [-single] [-double] [-help] [-seek N] [-count N]\n"
    "\n"
    "Reads from stdin (or infile), searches for any numbers, and writes them to \n"
    "stdout (or outfile). Starts a new number each time it hits a non numeric char. \n"
    "\n"
    "Default precision is single.\n"
    "\n"
    "More options:\n"
    "  -silent          no progress lines and no summary\n"
    "  -scientific      read signs, exponents, inf and nan: -1.5, 6.02e23\n"
    "  -linelength N    every line that holds numbers holds N of them\n"
    "  -half -bfloat16  2-byte records (IEEE binary16, bfloat16)\n"
    "  -bigendian       records in big-endian byte order (-littleendian)\n"
    "  -jobs N          N threads; 0: one per processor\n"
    "  -version         the version\n";

// One digit more than a number may hold. The report gives the column of the digit that does not
// fit, counted from 1: alone it is char 256, after "1 " it is char 258, and after "a\r\r" it is
// char 259. This string and the next ones must stay above pack_cases, because objects at namespace
// scope in one file are initialised in order of definition and the table reads them while it is
// built.
const std::string digits_256(256, '7');
// The longest run of digits that is still accepted, so together with digits_256 it pins the limit
// from both sides. Its value, just under 1e255, is far above the largest float (about 3.4e38), so
// a single record holds infinity and the run still ends with status 0.
const std::string nines_255(255, '9');
constexpr float infinity = std::numeric_limits<float>::infinity();

// 100 bytes of text holding the numbers 1 to 25 (each number and a space, padded).
const std::string hundred_bytes = [] {
    std::string text;
    // The numbers 1 to 9 take 2 bytes each and 10 to 25 take 3, so the loop gives 18 + 48 = 66
    // bytes.
    for (int i = 1; i <= 25; ++i) text += std::to_string(i) + " ";
    // Adds 33 spaces to reach 99 bytes, leaving room for the final newline. With exactly 100
    // bytes, each byte read is one percent of the file. A longer list of numbers would be cut here
    // without notice once it passed 99 bytes.
    text.resize(99, ' ');
    return text + "\n";
}();

// Each row gives, in order: case name, arguments, standard input, expected standard output,
// expected standard error, exit status, files present before the run, files expected after it, and
// where standard output goes. The last three may be left out. Expected bytes that contain a zero
// need std::string with an explicit length, since a plain literal would end at the zero. Literals
// such as "\xC8" "2" are split so that the digit is not taken into the escape. Records are
// little-endian by default: 1.5 as a half is 0x3E00, written 00 3e.
const tool_case pack_cases[] = {
    // Values and precision.
    {"three_values_single", {}, "1 2 3\n", f32({1, 2, 3}), done(3), 0},
    {"three_values_double", {"-double"}, "1 2 3\n", f64({1, 2, 3}), done(3), 0},
    {"last_precision_wins", {"-double", "-single"}, "1.5\n", f32({1.5f}), done(1), 0},
    {"number_at_end_of_input", {}, "1 2 3", f32({1, 2, 3}), done(3), 0},
    {"point_at_end_of_input", {"-double"}, "4.", f64({4}), done(1), 0},
    {"empty_input", {}, "", "", done(0), 0},
    {"no_numbers", {}, "abc -+ ,;\n", "", done(0), 0},
    {"number_rules", {"-double"},
     "-2.5 +7 6.02e23 1.2.3 192.168.0.1 5. .5 . ... 007 2024-01-15 1,000\n",
     f64({2.5, 7, 6.02, 23, 1.2, 192.168, 5, 0.5, 0, 0, 7, 2024, 1, 15, 1, 0}), done(16), 0},
    {"high_and_zero_bytes_separate", {}, std::string("1\xC8" "2\n3\0" "4\n", 8), f32({1, 2, 3, 4}),
     done(4), 0},
    {"crlf_lines", {}, "1\r\n2\r\n", f32({1, 2}), done(2), 0},
    {"longest_number_is_infinity", {}, nines_255 + " ", f32({infinity}), done(1), 0},
    {"rounded_once_more_to_single", {}, "0.1 16777217\n", f32({0.1f, 16777216.0f}), done(2), 0},
    {"long_decimal_double", {"-double"}, "3.14159265358979323846264338327950288 \n",
     f64({3.14159265358979323846264338327950288}), done(1), 0},

    // 2-byte records and big-endian byte order.
    {"half_records", {"-half"}, "1.5 65504 65520 0.1\n", std::string("\x00\x3e\xff\x7b\x00\x7c\x66\x2e", 8),
     done(4), 0},
    {"bfloat16_records", {"-bfloat16"}, "1.5 65504 0.1\n", "\xc0\x3f\x80\x47\xcd\x3d", done(3), 0},
    {"last_of_four_precisions_wins", {"-half", "-double", "-bfloat16"}, "1.5\n", "\xc0\x3f", done(1), 0},
    {"single_after_the_2_byte_ones", {"-bfloat16", "-half", "-single"}, "1.5\n", f32({1.5f}), done(1), 0},
    {"big_endian_double", {"-double", "-bigendian"}, "1.5\n", std::string("\x3f\xf8\0\0\0\0\0\0", 8), done(1), 0},
    {"last_byte_order_wins", {"-bigendian", "-littleendian", "-half"}, "1.5\n", std::string("\x00\x3e", 2),
     done(1), 0},
    {"half_window_in_values", {"-half", "-seek", "1", "-count", "2"}, "1 2 3 4\n",
     std::string("\x00\x40\x00\x42", 4), done(2), 0},
    {"scientific_half_nans_and_tiny_values", {"-half", "-scientific"}, "-nan nan -inf 1e-8 -1e-8\n",
     std::string("\x00\xfe\x00\x7e\x00\xfc\x00\x00\x00\x80", 10), done(5), 0},
    {"scientific_big_endian_bfloat16", {"-bfloat16", "-scientific", "-bigendian"}, "-nan 3.5\n",
     std::string("\xff\xc0\x40\x60", 4), done(2), 0},

    // The value window.
    {"seek_one_count_one", {"-seek", "1", "-count", "1"}, "10 20 30\n", f32({20}), done(1), 0},
    {"seek_two_count_three", {"-seek", "2", "-count", "3"}, "10 20 30 40 50 60 70\n",
     f32({30, 40, 50}), done(3), 0},
    {"count_zero", {"-count", "0"}, "10 20\n", "", done(0), 0},
    {"seek_five_count_zero", {"-seek", "5", "-count", "0"}, "10 20\n", "", done(0), 0},
    {"seek_zero_and_negatives_are_off", {"-seek", "0", "-seek", "-5", "-count", "-1"}, "1 2\n",
     f32({1, 2}), done(2), 0},
    {"seek_past_the_end", {"-seek", "9"}, "1 2\n", "", done(0), 0},
    {"seek_saturates_far_beyond_64_bits", {"-seek", "99999999999999999999999999"}, "1 2\n", "",
     "Warning: -seek 99999999999999999999999999 is read as 9223372036854775807.\n" + done(0), 0},
    {"count_reads_leading_digits", {"-count", " +1kb"}, "1 2\n", f32({1}),
     "Warning: -count  +1kb is read as 1.\n" + done(1), 0},
    {"count_without_digits_is_zero", {"-count", "abc"}, "1 2\n", "",
     "Warning: -count abc is read as 0.\n" + done(0), 0},
    {"count_stops_number_at_end", {"-count", "2"}, "1 2 3", f32({1, 2}), done(2), 0},

    // The command line.
    {"help", {"help"}, "1\n", usage, "", 0},
    {"dash_help_stops_the_scan", {"-double", "-help", "-if"}, "1\n", usage, "", 0},
    {"help_after_output_file", {"-of", "out.bin", "help"}, "1\n", usage, "", 0, {},
     {{"out.bin", ""}}},
    {"output_file_named_help", {"-of", "help"}, "1\n", "", done(1), 0, {}, {{"help", f32({1})}}},
    {"missing_input_file", {"-if"}, "1\n", "", "Error: -if flag with no input file.\n", 2},
    {"missing_output_file", {"-silent", "-of"}, "1\n", "", "Error: -of flag with no output file.\n", 2},
    {"missing_seek", {"-seek"}, "1\n", "", "Error: -seek flag with no seek.\n", 2},
    {"missing_count", {"-count", "1", "-count"}, "1\n", "", "Error: -count flag with no count.\n", 2},
    {"unknown_spellings_ignored", {"--double", "-DOUBLE", "double", ""}, "1\n", f32({1}),
     "Warning: --double is not an option; it is ignored.\n"
     "Warning: -DOUBLE is not an option; it is ignored.\n"
     "Warning: double is not an option; it is ignored.\n"
     "Warning:  is not an option; it is ignored.\n" + done(1), 0},
    {"value_is_only_a_value", {"-if", "-count", "3"}, "", f32({5, 6}),
     "Warning: 3 is not an option; it is ignored.\n" + progress(0, 95) + done(2), 0,
     {{"-count", "5 6\n"}}},
    {"input_cannot_be_opened", {"-silent", "-if", "missing.txt"}, "1\n",
     "", "Error: could not open missing.txt for reading.\n", 1},
    {"output_cannot_be_opened", {"-of", "no/such/folder.bin"}, "1\n",
     "", "Error: could not open no/such/folder.bin for writing.\n", 1},
    {"later_input_replaces_earlier", {"-if", "a.txt", "-if", "b.txt"}, "", f32({2}),
     progress(0, 95) + done(1), 0,
     {{"a.txt", "1\n"}, {"b.txt", "2\n"}}},
    {"silent", {"-silent", "-if", "data.txt"}, "", f32({1, 2}), "", 0, {{"data.txt", "1 2\n"}}},

    // Files and progress.
    {"files_in_and_out", {"-if", "in.txt", "-of", "out.bin", "-double"}, "", "",
     progress(0, 95) + done(2), 0,
     {{"in.txt", "1.5 2.5\n"}}, {{"out.bin", f64({1.5, 2.5})}}},
    {"progress_over_100_bytes", {"-if", "in.txt"}, "", f32({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
     14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}), progress(0, 95) + done(25), 0,
     {{"in.txt", hundred_bytes}}},
    {"progress_stops_with_the_window", {"-if", "in.txt", "-count", "1"}, "", f32({1}),
     progress(0, 10) + done(1), 0, {{"in.txt", "1 2 3 4 5 6 7 8 9 10\n"}}},
    {"empty_file_shows_no_progress", {"-if", "in.txt"}, "", "", done(0), 0, {{"in.txt", ""}}},

    // The over-long number: reported, values before it kept, status 1.
    {"number_too_long_at_start", {}, digits_256 + " 1\n", "",
     "Float too big - can not fit in buffer at line 0, char 256.", 1},
    {"number_too_long_keeps_values", {"-silent"}, "1 2\n" + digits_256, f32({1, 2}),
     "Float too big - can not fit in buffer at line 1, char 256.", 1},
    {"carriage_returns_at_line_start_take_no_column", {}, "1\n\r\r" + digits_256, f32({1}),
     "Float too big - can not fit in buffer at line 1, char 256.", 1},
    {"other_carriage_returns_take_a_column", {}, "a\r\r" + digits_256, "",
     "Float too big - can not fit in buffer at line 0, char 259.", 1},
    {"progress_before_the_report", {"-if", "in.txt"}, "", f32({2}),
     progress(0, 80) + "Float too big - can not fit in buffer at line 0, char 258.", 1,
     {{"in.txt", "2 " + std::string(298, '3')}}},

    // -scientific: signs, exponents, words, and the same frame.
    {"scientific_csv", {"-double", "-scientific"}, "1,-3.5,1e-3,2.5E+02\n", f64({1, -3.5, 1e-3, 250}),
     done(4), 0},
    {"scientific_words_and_dates", {"-scientific", "-double"}, "-inf NaN 2026-03-01 T-5\n",
     f64({-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 2026, 3,
          1, 5}),
     done(6), 0},
    {"scientific_count_stops_after_the_sign", {"-scientific", "-if", "in.txt", "-count", "1"}, "",
     f32({5}), progress(0, 25) + done(1), 0, {{"in.txt", "5 1e+ 7" + std::string(13, ' ')}}},
    {"scientific_too_long_at_the_exponent", {"-scientific", "-if", "in.txt"}, "", "",
     progress(0, 95) + "Float too big - can not fit in buffer at line 0, char 256.", 1,
     {{"in.txt", std::string(255, '1') + "e5"}}},
    {"scientific_255_digits_then_lone_e", {"-scientific", "-silent"}, nines_255 + "e \n",
     f32({infinity}), "", 0},

    // Read and write failures never end as success.
    {"input_is_a_folder", {"-if", "."}, "", "", "Error: could not read ..\n", 1},
    {"output_file_full", {"-of", "/dev/full"}, "1 2\n", "",
     "Error: could not write /dev/full.\n", 1},
    {"standard_output_full", {}, "1 2\n", "", "Error: could not write standard output.\n", 1, {},
     {}, "/dev/full"},
    {"standard_output_full_after_too_long", {}, "1 " + digits_256, "",
     "Float too big - can not fit in buffer at line 0, char 258."
     "Error: could not write standard output.\n", 1, {}, {}, "/dev/full"},
    {"help_to_full_output", {"help"}, "", "", "Error: could not write standard output.\n", 1, {},
     {}, "/dev/full"},
};

// Adds nothing to the gtest base; it fixes the parameter type, so that GetParam() yields one row
// of the table.
class tallypack_run : public testing::TestWithParam<tool_case> {};

// The same body serves each row, so a new case needs only a new row in pack_cases.
TEST_P(tallypack_run, gives_exact_bytes_and_status) { tally_test::expect_tool_case(TALLYPACK_PATH, GetParam()); }

// gtest calls case_name to build the last part of each test's name. It requires these parts to be
// unique and made of letters, digits and underscores, which new rows have to respect.
INSTANTIATE_TEST_SUITE_P(cases, tallypack_run, testing::ValuesIn(pack_cases), tally_test::case_name);

// Inputs larger than one read block: numbers across block boundaries, and
// progress lines at exact byte counts over many blocks.
TEST(tallypack_large_input, numbers_across_blocks_and_exact_progress) {
    // The input text and the expected records grow side by side, one number per pass, so they
    // cannot drift apart.
    std::string text;
    std::string expected;
    // The limit is on bytes of text, not on numbers; it takes more than 100,000 numbers to reach
    // it. Their width grows from 4 characters ("0.00") to 9, so numbers fall at shifting offsets
    // against any fixed block size.
    for (int i = 0; text.size() < 1'000'000; ++i) {
        // Multiples of 1.25 have at most two decimals and are exact in binary, so "%.2f" loses
        // nothing: i = 3 gives 3.75, and reading "3.75" gives back the same double. A step such as
        // 0.1 would not have this property.
        const double value = i * 1.25;
        // The longest piece has 9 characters of number, "\r\n" and the closing zero, 12 bytes in
        // all.
        char buffer[32];
        // Passes 0, 7, 14 and so on end with a CRLF and the rest with a space, so both kinds of
        // separator get their turn at block boundaries.
        std::snprintf(buffer, sizeof buffer, "%.2f%s", value, i % 7 == 0 ? "\r\n" : " ");
        text += buffer;
        expected += f64({value});
    }
    // The tool is given the bare name in.txt, so the file has to lie in the same folder that is
    // handed to run_tool.
    const std::string folder = tally_test::make_scratch_folder();
    tally_test::write_file(folder + "/in.txt", text);

    // The braces hold the program, its arguments, standard input, the folder and the target of
    // standard output. Standard input is empty here because the text comes from the file.
    const tally_test::tool_run run =
        run_tool({TALLYPACK_PATH, {"-double", "-if", "in.txt"}, "", folder, ""});
    EXPECT_EQ(run.exit_status, 0);
    // Compared inside EXPECT_TRUE so that a mismatch reports only false; EXPECT_EQ would print
    // both strings, each over 800,000 bytes of binary.
    EXPECT_TRUE(run.standard_output == expected);
    // With -double each record takes 8 bytes, so the length of the expected output divided by 8 is
    // the number of values the summary must report.
    EXPECT_EQ(run.standard_error, progress(0, 95) + done(static_cast<long long>(expected.size() / 8)));

    // The same text through standard input must give the same records as the file did. Only the
    // output bytes are checked for this run.
    const tally_test::tool_run piped = run_tool({TALLYPACK_PATH, {"-double"}, text, folder, ""});
    EXPECT_TRUE(piped.standard_output == expected);
    // The checks above are EXPECT and not ASSERT, so a failed one does not return early and the
    // folder is still removed.
    tally_test::remove_folder(folder);
}

}  // namespace
