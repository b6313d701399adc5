// tallyout run as a user runs it, and the round trip through both tools.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <random>
#include <sstream>
#include <utility>

#include "record_reference.h"
#include "run_tool.h"

namespace {

using tally_test::done;
using tally_test::f32;
using tally_test::f64;
using tally_test::progress;
using tally_test::run_tool;
using tally_test::tool_case;

// The expected standard output of help and -help, compared byte for byte, so the blanks before
// some line ends and the final line feed count. Both forms end with status 0 and nothing on
// standard error.
const std::string usage =
    "USAGE tallyout [-format STR] [-linelength N] [-if infile] [-of outfile] \n"
    "               [-single] [-double] [-seek] [-count] [-help]\n"
    "\n"
    "Reads floating point data from stdin (or infile), formats it and writes it to \n"
    "stdout (or outfile). Formatting string can be specified. Default is \"%f \" \n"
    "\n"
    "If linelength is given, a \\n is added after that number of elements \n"
    "\n"
    "Default precision is single.\n"
    "\n"
    "More options:\n"
    "  -silent          no progress lines and no summary\n"
    "  -half -bfloat16  2-byte records (IEEE binary16, bfloat16)\n"
    "  -bigendian       records in big-endian byte order (-littleendian)\n"
    "  -jobs N          N threads; 0: one per processor\n"
    "  -version         the version\n";

// The whole of standard error for a refused template, with the template repeated as given. The
// rows that use it expect status 2 and empty standard output, even where there are records to
// print.
std::string refused(const std::string& text) {
    return "Error: -format " + text + " is not a valid format.\n"
           "Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and precision.\n";
}

constexpr float infinity = std::numeric_limits<float>::infinity();
// Five 4-byte records, 20 bytes. The constants here are built at startup in the order they are
// written, so whatever print_cases uses must stand above it.
const std::string one_to_five = f32({1, 2, 3, 4, 5});
const std::string ten_values = f32({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
// 25 singles of 4 bytes make 100 bytes. Read with -double they hold 12 whole records of 8 bytes,
// and the last 4 bytes are dropped, which is why that row expects twelve x.
const std::string hundred_bytes = [] {
    std::string bytes;
    for (int i = 0; i < 25; ++i) bytes += f32({static_cast<float>(i)});
    return bytes;
}();

// A row gives the name, arguments, standard input, expected standard output, standard error and
// status, then optionally the files to put in place, the files expected afterwards and where
// standard output goes. Binary input with a zero byte needs the std::string constructor with a
// length, since a plain literal would end at the first zero. In single_stream_read_as_double the
// 12 bytes give one double, made of the singles 1 and 2 with 2 in the high half, hence
// 0x1.000003f8p+1; the third single is a partial record.
const tool_case print_cases[] = {
    // Values, templates and precision.
    {"default_template", {}, f32({1.5, 2.25}), "1.500000 2.250000 ", done(2), 0},
    {"double_precision", {"-double"}, f64({1.5, 0.1}), "1.500000 0.100000 ", done(2), 0},
    {"single_widens_exactly", {"-format", "%.17g "}, f32({0.1f}), "0.10000000149011612 ", done(1), 0},
    {"template_with_comma", {"-format", "%.2f,"}, f32({1.5, 2.25}), "1.50,2.25,", done(2), 0},
    {"template_without_conversion", {"-format", "x"}, f32({1, 2, 3}), "xxx", done(3), 0},
    {"percent_sign_only", {"-format", "%%"}, f32({1, 2}), "%%", done(2), 0},
    {"flags_width_precision", {"-format", "[%+08.3e]"}, f32({-1.5}), "[-1.500e+00]", done(1), 0},
    {"hexadecimal_left", {"-format", "%-12a|"}, f32({1.5}), "0x1.8p+0    |", done(1), 0},
    {"alternate_g", {"-format", "%#G "}, f32({2}), "2.00000 ", done(1), 0},
    {"infinities_and_nan", {"-format", "%f "}, f32({infinity, -infinity}) + std::string("\x00\x00\xc0\x7f", 4),
     "inf -inf nan ", done(3), 0},
    {"empty_input", {}, "", "", done(0), 0},
    {"template_named_help", {"-format", "help"}, f32({1}), "help", done(1), 0},

    // 2-byte records and big-endian byte order.
    {"half_records", {"-half", "-format", "%.17g "}, std::string("\x01\x00\xff\x7b\x00\x80\x00\xfc\x00\x7e", 10),
     "5.9604644775390625e-08 65504 -0 -inf nan ", done(5), 0},
    {"bfloat16_records", {"-bfloat16", "-format", "%g "}, std::string("\xc0\x3f\x7f\x7f\x01\x00", 6),
     "1.5 3.38953e+38 9.18355e-41 ", done(3), 0},
    {"big_endian_half", {"-half", "-bigendian", "-format", "%g "}, std::string("\x3e\x00", 2), "1.5 ", done(1), 0},
    {"big_endian_single", {"-bigendian", "-format", "%g "}, std::string("\x3f\xc0\x00\x00", 4), "1.5 ", done(1),
     0},
    {"last_of_four_precisions_wins", {"-double", "-half", "-bfloat16", "-format", "%g "}, "\xc0\x3f", "1.5 ",
     done(1), 0},
    {"last_byte_order_wins", {"-half", "-littleendian", "-bigendian", "-format", "%g "}, std::string("\x3e\x00", 2),
     "1.5 ", done(1), 0},
    {"partial_last_record_half", {"-half", "-format", "%g "}, std::string("\x00\x3e\x00", 3), "1.5 ", done(1), 0},
    {"half_window_in_values", {"-half", "-seek", "1", "-count", "2", "-format", "%g "},
     std::string("\x00\x3c\x00\x40\x00\x42\x00\x44", 8), "2 3 ", done(2), 0},
    {"half_progress_in_records", {"-half", "-if", "in.bin", "-format", "x"}, "", std::string(20, 'x'),
     progress(0, 95) + done(20), 0, {{"in.bin", std::string(40, '\x3c')}}},

    // Line breaks.
    {"line_length_two", {"-linelength", "2"}, one_to_five,
     "1.000000 2.000000 \n3.000000 4.000000 \n5.000000 ", done(5), 0},
    {"line_length_ends_with_feed", {"-linelength", "1", "-format", "%g"}, f32({1, 2}), "1\n2\n",
     done(2), 0},
    {"line_length_zero", {"-linelength", "0", "-format", "%g "}, f32({1, 2}), "1 2 ", done(2), 0},
    {"line_length_negative", {"-linelength", "-3", "-format", "%g "}, f32({1, 2}), "1 2 ", done(2), 0},
    {"line_length_read_as_far_as_its_digits", {"-linelength", "2x", "-format", "%g "}, one_to_five,
     "1 2 \n3 4 \n5 ", "Warning: -linelength 2x is read as 2.\n" + done(5), 0},
    {"line_breaks_count_written_values", {"-seek", "1", "-linelength", "2", "-format", "%g"},
     one_to_five, "23\n45\n", done(4), 0},

    // Whole records only.
    {"partial_last_record_single", {}, f32({1.5}) + "xy", "1.500000 ", done(1), 0},
    {"partial_last_record_double", {"-double"}, f64({1.5}) + "xy", "1.500000 ", done(1), 0},
    {"single_stream_read_as_double", {"-double", "-format", "%a "}, f32({1, 2, 3}),
     "0x1.000003f8p+1 ", done(1), 0},

    // The value window.
    {"count_two", {"-count", "2", "-format", "%g "}, one_to_five, "1 2 ", done(2), 0},
    {"seek_two_count_two", {"-seek", "2", "-count", "2", "-format", "%g "}, one_to_five, "3 4 ",
     done(2), 0},
    {"count_zero", {"-count", "0"}, one_to_five, "", done(0), 0},

    // Progress over files.
    {"progress_forty_bytes", {"-if", "in.bin", "-format", "%g "}, "", "1 2 3 4 5 6 7 8 9 10 ",
     progress(0, 95) + done(10), 0, {{"in.bin", ten_values}}},
    {"progress_hundred_bytes_as_double", {"-double", "-if", "in.bin", "-format", "x"}, "",
     std::string(12, 'x'), progress(0, 90) + done(12), 0, {{"in.bin", hundred_bytes}}},
    {"output_file", {"-if", "in.bin", "-of", "out.txt", "-silent", "-format", "%g,"}, "", "", "", 0,
     {{"in.bin", f32({1, 2})}}, {{"out.txt", "1,2,"}}},

    // The command line.
    {"help", {"help"}, one_to_five, usage, "", 0},
    {"dash_help", {"-format", "%d", "-help"}, one_to_five, usage, "", 0},
    {"missing_format", {"-format"}, "", "", "Error: -format flag with no format.\n", 2},
    {"missing_line_length", {"-linelength"}, "", "", "Error: -linelength flag with no linelength.\n", 2},
    {"missing_input", {"-if"}, "", "", "Error: -if flag with no input file.\n", 2},
    {"input_cannot_be_opened", {"-if", "missing.bin"}, "",
     "", "Error: could not open missing.bin for reading.\n", 1},

    // Refused templates: nothing read, nothing printed but the refusal.
    {"refused_d", {"-if", "in.bin", "-format", "%d"}, "", "", refused("%d"), 2,
     {{"in.bin", ten_values}}},
    {"refused_s", {"-format", "%s"}, one_to_five, "", refused("%s"), 2},
    {"refused_n", {"-format", "%n"}, one_to_five, "", refused("%n"), 2},
    {"refused_star", {"-format", "%*f"}, one_to_five, "", refused("%*f"), 2},
    {"refused_long_double", {"-format", "%Lf"}, one_to_five, "", refused("%Lf"), 2},
    {"refused_two_conversions", {"-format", "%f%f"}, one_to_five, "", refused("%f%f"), 2},
    {"refused_lone_percent", {"-format", "x%"}, one_to_five, "", refused("x%"), 2},
    {"refused_huge_width", {"-format", "%2147483648f"}, one_to_five, "", refused("%2147483648f"), 2},

    // Failures never end as success.
    {"input_is_a_folder", {"-if", "."}, "", "", "Error: could not read ..\n", 1},
    {"output_file_full", {"-of", "/dev/full"}, one_to_five, "", "Error: could not write /dev/full.\n",
     1},
    {"more_than_printf_can_print", {"-format", "%.2147483647f"}, one_to_five, "",
     "Error: could not write standard output.\n", 1},
    {"standard_output_full", {}, one_to_five, "", "Error: could not write standard output.\n", 1, {},
     {}, "/dev/full"},
};

class tallyout_run : public testing::TestWithParam<tool_case> {};

TEST_P(tallyout_run, gives_exact_bytes_and_status) { tally_test::expect_tool_case(TALLYOUT_PATH, GetParam()); }

// gtest demands that the names case_name returns are unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(cases, tallyout_run, testing::ValuesIn(print_cases), tally_test::case_name);

// Many records through the record loop, which prints them in batches where
// it can (%f with 1 to 8 digits, %e and %g with up to 19): values of every
// kind (some out of the batches' reach, so printed one by one between the
// others), with line ends, literals, padding and a
// value window, the output well past the size of one output buffer. The
// text must be snprintf's on the path the tools take (the suite runs again with
// tools capped at the portable path).
TEST(batches, print_what_snprintf_prints) {
    // The standard fixes the output of this generator for a given seed, so a failure comes back
    // with the same values on the next run.
    std::mt19937_64 random(11);
    std::vector<float> values;
    for (int i = 0; i < 30000; ++i) {
        // The raw bits stay as they are for about one value in eight, which can bring infinities,
        // NaNs and subnormals. For the others the mask 0x807fffff keeps the sign and the 23
        // fraction bits, and the exponent field becomes 107 to 156, so the leading power of two
        // runs from 2^-20 to 2^29.
        std::uint32_t bits = static_cast<std::uint32_t>(random());
        // Mostly magnitudes from 2^-20 to 2^30, around the reach of the
        // batches (2^26), with any bits now and then.
        if (random() % 8 != 0) bits = (bits & 0x807fffff) | static_cast<std::uint32_t>(127 - 20 + random() % 50) << 23;
        float value;
        // Copying the bytes is the defined way to read an integer's bits as a float; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    // The records are the values as they lie in memory and no byte order flag is passed, so the
    // machine's order and the tool's default have to agree.
    const std::string records(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    // Each template comes with options in pairs of flag and number. The loop below reads the same
    // pairs to build the expected text, so an option it does not know would change the tool's
    // output but not the reference.
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"%f ", {}},
        {"<%12.3f>", {"-linelength", "7"}},
        {"%-+14.2f|", {"-seek", "5", "-count", "29000"}},
        {"%08.8F,", {"-linelength", "1000"}},
        {"%.17g ", {"-linelength", "3"}},
        {"[%-+15.5e]", {"-seek", "3"}},
        {"%#G,", {}},
        {"%012.9E", {"-count", "20000"}},
        {"%.19g,", {}},
        {"%-+27.17e|", {"-linelength", "5"}},
    };
    {
        for (const auto& [format, options] : runs) {
            std::vector<std::string> arguments = {"-silent", "-format", format};
            arguments.insert(arguments.end(), options.begin(), options.end());
            // These defaults stand for a run without options: start at the first value, print all
            // of them, and add no line ends.
            std::int64_t seek = 0;
            std::int64_t count = static_cast<std::int64_t>(values.size());
            std::int64_t line_length = 0;
            // Flags sit at even indexes and their numbers right after them. Testing i + 1 instead
            // of size() - 1 keeps an empty list from wrapping around to a huge unsigned bound.
            for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
                const std::int64_t n = std::stoll(options[i + 1]);
                if (options[i] == "-seek") seek = n;
                if (options[i] == "-count") count = n;
                if (options[i] == "-linelength") line_length = n;
            }
            std::string expected;
            // snprintf returns the length it wanted even when it had to cut, and append would then
            // read past the array, so every template must fit. The longest here is %08.8F, with a
            // float near 3.4e38: sign, 39 digits, point, 8 decimals and comma make 50 characters.
            char field[64];
            // The index runs over the input and written over the output, so the window follows the
            // tool's order of skipping first and counting after. With -seek 5 and -count 29000 the
            // values 5 to 29004 are printed, counted from 0.
            for (std::int64_t i = seek, written = 0; i < static_cast<std::int64_t>(values.size()) && written < count;
                 ++i) {
                const double value = values[static_cast<std::size_t>(i)];
                const int length = std::snprintf(field, sizeof field, format.c_str(), value);
                expected.append(field, static_cast<std::size_t>(length));
                // With a line length, written goes up inside this condition; without one the short
                // circuit skips that and the next line does it. Either way it rises once per
                // value, which the count limit relies on. A length of 7 puts a line end after
                // values 7, 14 and so on, and none after the five left over at the end.
                if (line_length > 0 && ++written % line_length == 0) expected += '\n';
                if (line_length <= 0) ++written;
            }
            const tally_test::tool_run printed = run_tool({TALLYOUT_PATH, arguments, records, "", ""});
            EXPECT_EQ(printed.exit_status, 0) << format;
            // Comparing inside EXPECT_TRUE keeps a mismatch from dumping hundreds of kilobytes
            // into the log; the template is enough to find the run.
            EXPECT_TRUE(printed.standard_output == expected) << format;
        }
    }
}

// The same for float64 records, whose %e and %g of up to 17 digits each have
// a batch layout of their own: magnitudes from 1e-6 to 1e8 (the fixed and
// the exponent forms of %g, both sides of 1), with any bits now and then.
TEST(batches, print_doubles_as_snprintf_does) {
    // A fixed seed again, so that the same doubles are tried on every run.
    std::mt19937_64 random(13);
    std::vector<double> values;
    for (int i = 0; i < 30000; ++i) {
        std::uint64_t bits = random();
        // The mask keeps the sign and the 52 fraction bits, and the new exponent field is 1003 to
        // 1050, so magnitudes lie from 2^-20, about 9.5e-7, to just below 2^28, about 2.7e8. The
        // sum takes the generator's 64-bit type, which the shift by 52 needs.
        if (random() % 8 != 0) bits = (bits & 0x800fffffffffffff) | (1023 - 20 + random() % 48) << 52;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    const std::string records(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    {
        // %g turns to the exponent form below 1e-4 or once the decimal exponent reaches the
        // precision. Plain %g therefore prints 1234567 as 1.23457e+06, while %.17g keeps every
        // large value of the usual range in fixed form.
        for (const std::string format : {"%.17g ", "%g,", "%+.12G|", "%e ", "%-+24.16E|", "%.17e "}) {
            std::string expected;
            // 64 bytes are enough only because no template here is %f: the raw bit patterns
            // include doubles near 1e308, which would need over 300 digits before the point.
            char field[64];
            for (const double value : values) {
                const int length = std::snprintf(field, sizeof field, format.c_str(), value);
                expected.append(field, static_cast<std::size_t>(length));
            }
            const tally_test::tool_run printed =
                run_tool({TALLYOUT_PATH, {"-silent", "-double", "-format", format}, records, "", ""});
            EXPECT_EQ(printed.exit_status, 0) << format;
            EXPECT_TRUE(printed.standard_output == expected) << format;
        }
    }
}

// Every 2-byte pattern of either format, through the templates the batches
// take and some they leave, as snprintf prints the value the pattern's
// fields give.
TEST(batches, print_every_two_byte_value_as_snprintf_does) {
    // The flag, the reference format and the label in the failure message all follow from this one
    // choice, so they cannot drift apart.
    for (const bool half : {true, false}) {
        const record_reference::two_byte_format f = half ? record_reference::binary16 : record_reference::bfloat16;
        std::string records;
        // Patterns go in ascending order, so the record at position n holds the pattern n; the
        // loop that builds the expected text has to walk them the same way. Together they take
        // 131072 bytes.
        for (std::uint32_t pattern = 0; pattern < 0x10000; ++pattern)
            records += record_reference::bytes_of(pattern, 2, tally::byte_order::little);
        for (const std::string format : {"%.5g ", "%f ", "%-+13.4e|", "%.3f,", "%a ", "%.17g\n"}) {
            std::string expected;
            // The widest fixed form comes from the largest bfloat16 value, about 3.4e38, whose 39
            // integer digits leave plenty of this array free.
            char field[512];
            for (std::uint32_t pattern = 0; pattern < 0x10000; ++pattern) {
                const int length =
                    std::snprintf(field, sizeof field, format.c_str(), record_reference::value_of(f, pattern));
                expected.append(field, static_cast<std::size_t>(length));
            }
            const tally_test::tool_run printed = run_tool(
                {TALLYOUT_PATH, {"-silent", half ? "-half" : "-bfloat16", "-format", format}, records, "", ""});
            EXPECT_EQ(printed.exit_status, 0) << format;
            EXPECT_TRUE(printed.standard_output == expected) << (half ? "binary16 " : "bfloat16 ") << format;
        }
    }
}

// Text through tallypack and back through tallyout: every number's double
// (or its float, half or bfloat16 in those precisions) comes back exactly.
TEST(round_trip, every_value_comes_back_exactly) {
    // strtod takes its decimal point from the locale. Under one that uses a comma it would stop at
    // the point in 1.5 and give 1 for both sides of the comparison below.
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(7);
    std::string text;
    std::vector<std::string> numbers;
    for (int i = 0; i < 20000; ++i) {
        std::string number;
        // 1 to 40 digits, so many numbers have more digits than a double can hold and the reading
        // has to round correctly.
        const std::size_t length = 1 + static_cast<std::size_t>(random() % 40);
        for (std::size_t k = 0; k < length; ++k) number += static_cast<char>('0' + random() % 10);
        // About three numbers in four get a point, at any position including both ends, so forms
        // such as .5 and 5. occur too.
        if (random() % 4 != 0) number.insert(static_cast<std::size_t>(random() % (number.size() + 1)), ".");
        numbers.push_back(number);
        // Index 0 is followed by a blank and a minus, 1 and 2 by a comma, and 9 by a line end,
        // because the line end is tested first. The minus lands in front of the next number, but
        // numbers holds no sign: without -scientific the test expects tallypack to read the digits
        // alone.
        text += number + (i % 10 == 9 ? "\n" : i % 3 == 0 ? " -" : ", ");
    }
    const std::string folder = tally_test::make_scratch_folder();
    tally_test::write_file(folder + "/numbers.txt", text);

    // Each precision with the significant digits that tell its values apart.
    const std::pair<record_reference::record_format, const char*> precisions[] = {
        {record_reference::record_formats[1], "%.17g"},
        {record_reference::record_formats[0], "%.9g"},
        {record_reference::record_formats[2], "%.5g"},
        {record_reference::record_formats[3], "%.4g"},
    };
    // A format with p significant bits needs 1 + p * 0.30103 decimal digits, rounded up, to tell
    // its values apart: 53 bits give 17, 24 give 9, 11 give 5 and 8 give 4. With fewer, two
    // neighbouring records could print alike and the way back would be lost.
    for (const auto& [format, digits] : precisions) {
        const tally_test::tool_run packed = run_tool(
            {TALLYPACK_PATH, {format.flag, "-silent", "-if", "numbers.txt", "-of", "numbers.bin"}, "",
             folder, ""});
        // The next run reads numbers.bin, so going on after a failed packing would only add
        // misleading errors.
        ASSERT_EQ(packed.exit_status, 0);
        // The templates have no separator of their own; -linelength 1 puts each number on its own
        // line for getline to split.
        const tally_test::tool_run printed = run_tool(
            {TALLYOUT_PATH,
             {format.flag, "-silent", "-if", "numbers.bin", "-format", digits, "-linelength", "1"},
             "", folder, ""});
        ASSERT_EQ(printed.exit_status, 0);

        // The record of the text read back is that of the number.
        const auto record_of = [&](double value) {
            // Both sides are rounded to the record's precision before they are compared, because
            // the doubles may differ. In single precision 0.1 comes back as 0.100000001, another
            // double but the same float.
            return record_reference::record(value, format.precision, tally::byte_order::little);
        };
        std::istringstream lines(printed.standard_output);
        std::string line;
        std::size_t index = 0;
        for (; std::getline(lines, line); ++index) {
            // This stops the test before numbers is indexed past its end when more lines come back
            // than numbers went in.
            ASSERT_LT(index, numbers.size());
            const double expected = std::strtod(numbers[index].c_str(), nullptr);
            EXPECT_EQ(record_of(std::strtod(line.c_str(), nullptr)), record_of(expected))
                << format.name << " " << numbers[index];
        }
        // The loop only checks lines that exist, so output that ends early would pass without this
        // count.
        EXPECT_EQ(index, numbers.size());
    }
    tally_test::remove_folder(folder);
}

}  // namespace
