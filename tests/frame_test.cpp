// The shared frame: option scan, numeric values, value window, progress
// arithmetic and the raw record encoding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tally.h"

namespace {

using namespace tally;

// These limits are where parsing saturates, and int64_max is also what exact_steps returns when
// its quotient does not fit.
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// Each text goes through both parse_numeric_value and read_numeric_value, which must agree on the
// value; only the second also tells whether the text was whole. Leading white space and one sign
// are part of a whole number, but a trailing space is not: "12 " still gives 12 with whole false.
// One past the top of the range, 9223372036854775808, gives int64_max with whole false, while
// int64_max itself is whole, so the flag is what tells a clamped value from an exact one.
TEST(numeric_value, reads_like_a_c_integer_and_saturates) {
    // whole: digits up to the end, within range; the scan warns about the rest.
    const struct {
        const char* text;
        std::int64_t value;
        bool whole;
    } cases[] = {
        {"12", 12, true},
        {"  \t\n+12", 12, true},
        {"-12", -12, true},
        {"+0", 0, true},
        {"12kb", 12, false},
        {"12 ", 12, false},
        {"abc", 0, false},
        {"", 0, false},
        {"-", 0, false},
        {"+-3", 0, false},
        {" - 3", 0, false},
        {"007", 7, true},
        {"4294967296", 4294967296, true},
        {"9223372036854775807", int64_max, true},
        {"9223372036854775808", int64_max, false},
        {"99999999999999999999999999999", int64_max, false},
        {"-9223372036854775808", int64_min, true},
        {"-9223372036854775809", int64_min, false},
        {"-99999999999999999999999999999", int64_min, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_numeric_value(c.text), c.value) << c.text;
        EXPECT_EQ(read_numeric_value(c.text).value, c.value) << c.text;
        EXPECT_EQ(read_numeric_value(c.text).whole, c.whole) << c.text;
    }
}

// A table of the frame's shared entries without files, in the order the tools use them.
constexpr option_entry test_options[] = {
    single_option, double_option, silent_option, seek_option, count_option,
};

// What one call of scan leaves behind. A result without a value means that the scan went through
// all arguments and the tool may go on; otherwise it holds the exit status to end with.
struct scanned {
    run_end result;
    tool_settings settings;
    std::string printed;  // on standard output
    std::string errors;   // on standard error
};

constexpr std::string_view test_more_options[] = {"  -x  one", "  -y  two"};
constexpr tool_description test_tool{"tool", test_options, "usage\n", test_more_options};
// Must be kept in step with test_tool: its usage text, a heading, then each entry of
// test_more_options on a line of its own.
const std::string test_usage = "usage\nMore options:\n  -x  one\n  -y  two\n";
const std::string test_version = std::string("tool ") + TALLY_VERSION + "\n";

scanned scan(std::vector<const char*> arguments) {
    // The tool's name takes the place of argv[0], so callers pass only the real arguments. No null
    // pointer follows the last one, so the count passed below is what bounds the scan.
    arguments.insert(arguments.begin(), "tool");
    scanned s{};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s.result = scan_arguments(static_cast<int>(arguments.size()), arguments.data(), test_tool, s.settings);
    s.errors = testing::internal::GetCapturedStderr();
    s.printed = testing::internal::GetCapturedStdout();
    return s;
}

TEST(scan_arguments, applies_options_in_order_and_ignores_the_rest) {
    const scanned s = scan({"-double", "-seek", "3", "junk", "-count", "7", "-seek", "5", "-silent"});
    EXPECT_FALSE(s.result.has_value());
    EXPECT_EQ(s.settings.precision, precision::float64);
    // -seek is given twice and the later value wins: 3 is replaced by 5.
    EXPECT_EQ(s.settings.seek, 5);
    EXPECT_EQ(s.settings.count, 7);
    EXPECT_TRUE(s.settings.silent);
    EXPECT_EQ(s.printed, "");

    // Names match exactly, so none of these is an option. As "seek" without its dash is not one,
    // it does not take the 3 either, and all settings keep their defaults, with -1 for seek and
    // count.
    const scanned defaults = scan({"--double", "-Silent", "seek", "3"});
    EXPECT_FALSE(defaults.result.has_value());
    EXPECT_EQ(defaults.settings.precision, precision::float32);
    EXPECT_FALSE(defaults.settings.silent);
    EXPECT_EQ(defaults.settings.seek, -1);
    EXPECT_EQ(defaults.settings.count, -1);
}

TEST(scan_arguments, a_value_is_never_an_option) {
    // The value of -seek spells a later entry and help; it is only a value.
    const scanned s = scan({"-seek", "-count", "4", "-count", "help"});
    EXPECT_FALSE(s.result.has_value());
    // -seek takes "-count" as its value, which has no digits and reads as 0. The 4 is then a stray
    // argument, and the second -count takes "help", again 0, so no usage text is printed.
    EXPECT_EQ(s.settings.seek, 0);
    EXPECT_EQ(s.settings.count, 0);
    EXPECT_EQ(s.printed, "");
}

TEST(scan_arguments, help_and_version_forms_end_the_scan_after_earlier_options) {
    const struct {
        const char* form;
        const std::string& printed;
    } forms[] = {
        {"help", test_usage}, {"-help", test_usage}, {"-h", test_usage},
        {"--help", test_usage}, {"-version", test_version}, {"--version", test_version},
    };
    for (const auto& f : forms) {
        // The unknown argument and the odd number before the form are not named.
        const scanned s = scan({"-double", "junk", "-count", "x", f.form, "-seek"});
        // The trailing -seek has no value and would be a usage error if the scan reached it;
        // success shows that the form ends the scan at once.
        EXPECT_EQ(s.result, run_end{exit_success}) << f.form;
        EXPECT_EQ(s.printed, f.printed) << f.form;
        // Warnings are held back until the scan is over, and a help or version form drops them, so
        // "junk" and "x" leave no trace here.
        EXPECT_EQ(s.errors, "") << f.form;
        EXPECT_EQ(s.settings.precision, precision::float64) << f.form;
    }
    // Whole, case-sensitive arguments only; a value is never a form.
    const scanned others = scan({"HELP", "help ", "-H", "-Version", "-seek", "-h", "-count", "--version"});
    EXPECT_FALSE(others.result.has_value());
    EXPECT_EQ(others.printed, "");
    // The two spaces after "help" are its own trailing space and the one of the message: arguments
    // are quoted unchanged.
    EXPECT_EQ(others.errors,
              "Warning: HELP is not an option; it is ignored.\n"
              "Warning: help  is not an option; it is ignored.\n"
              "Warning: -H is not an option; it is ignored.\n"
              "Warning: -Version is not an option; it is ignored.\n"
              "Warning: -seek -h is read as 0.\n"
              "Warning: -count --version is read as 0.\n");
}

TEST(scan_arguments, warnings_in_argument_order_after_the_scan) {
    const scanned s =
        scan({"-seek", "2kb", "junk", "-silent", "-count", " +7", "-count", "99999999999999999999", ""});
    EXPECT_FALSE(s.result.has_value());
    // " +7" is a whole number and gives no warning, though the later -count replaces it. The empty
    // argument at the end is named too, which leaves two spaces in its line.
    EXPECT_EQ(s.errors,
              "Warning: -seek 2kb is read as 2.\n"
              "Warning: junk is not an option; it is ignored.\n"
              "Warning: -count 99999999999999999999 is read as 9223372036854775807.\n"
              "Warning:  is not an option; it is ignored.\n");
    EXPECT_EQ(s.settings.seek, 2);
    EXPECT_EQ(s.settings.count, int64_max);
    EXPECT_TRUE(s.settings.silent);
}

TEST(scan_arguments, missing_value_is_a_usage_error_after_the_warnings) {
    const scanned s = scan({"-seek", "2", "-count"});
    // An option that needs a value and comes last ends the run with the usage status; the -seek
    // before it was whole, so the error stands alone.
    EXPECT_EQ(s.result, run_end{exit_usage});
    EXPECT_EQ(s.printed, "");
    EXPECT_EQ(s.errors, "Error: -count flag with no count.\n");

    const scanned warned = scan({"junk", "-seek", "x", "-count"});
    EXPECT_EQ(warned.result, run_end{exit_usage});
    EXPECT_EQ(warned.errors,
              "Warning: junk is not an option; it is ignored.\n"
              "Warning: -seek x is read as 0.\n"
              "Error: -count flag with no count.\n");
}

TEST(window_verdict, count_is_tested_before_seek) {
    const struct {
        // taken already includes the value being judged, while written counts only those before
        // it. With seek 2, the value with taken 2 is still skipped and the one with taken 3 is the
        // first taken. With count 3 as well, taken 5 has written 2 and is let through, and taken 6
        // has written 3 and stops. Negative settings mean no skipping and no limit. The row {5, 0,
        // 1, 0} fixes the order: the value lies before the seek point, yet the verdict is stop,
        // not skip.
        std::int64_t seek, count, taken, written;
        verdict expected;
    } cases[] = {
        {-1, -1, 1, 0, verdict::take},
        {0, -1, 1, 0, verdict::take},
        {2, -1, 2, 0, verdict::skip},
        {2, -1, 3, 0, verdict::take},
        {-5, -7, 1, 0, verdict::take},
        {-1, 0, 1, 0, verdict::stop},
        {5, 0, 1, 0, verdict::stop},
        {2, 3, 5, 2, verdict::take},
        {2, 3, 6, 3, verdict::stop},
        {int64_max, -1, int64_max, 0, verdict::skip},
        {-1, int64_max, int64_max, int64_max - 1, verdict::take},
    };
    for (const auto& c : cases) {
        tool_settings settings;
        settings.seek = c.seek;
        settings.count = c.count;
        run_counters counters;
        counters.values_taken = c.taken;
        counters.values_written = c.written;
        EXPECT_EQ(window_verdict(settings, counters), c.expected)
            << c.seek << " " << c.count << " " << c.taken << " " << c.written;
    }
}

// Exact floor(bytes * 20 / size) without a 128-bit type: long division of
// the 84-bit product in 32-bit pieces.
std::int64_t exact_steps(std::int64_t bytes, std::int64_t size) {
    const std::uint64_t b = static_cast<std::uint64_t>(bytes);
    // Neither piece can overflow: low stays below 2^37, and b >> 32 is below 2^31 before it is
    // multiplied by 20. For 268435456 bytes of 5368709120, low is 5368709120, so high is 1 and the
    // low 32 bits are 2^30; dividing the whole gives exactly 1 step.
    const std::uint64_t low = (b & 0xffffffffu) * 20;
    const std::uint64_t high = (b >> 32) * 20 + (low >> 32);  // product = high * 2^32 + (low & mask)
    const std::uint64_t s = static_cast<std::uint64_t>(size);
    const std::uint64_t quotient_high = high / s;
    // A high part of 2^31 or more puts the quotient at 2^63 or above, so it saturates here, before
    // the shift further down could lose bits.
    if (quotient_high >> 31 != 0) return int64_max;
    // As rest is below s, what is left to divide gives a quotient below 2^32, which the 32 rounds
    // of the loop produce in full.
    const std::uint64_t rest = high % s;
    // (rest * 2^32 + low32) / s, with rest < s < 2^63: done bit by bit.
    std::uint64_t remainder = rest;
    std::uint64_t quotient_low = 0;
    for (int bit = 31; bit >= 0; --bit) {
        const bool carry = (remainder >> 63) != 0;
        remainder = (remainder << 1) | (((low & 0xffffffffu) >> bit) & 1u);
        quotient_low <<= 1;
        // The remainder is below s at the start of each round, so doubled and with one bit added
        // it is below 2 * s, and a single subtraction brings it back under s.
        if (carry || remainder >= s) {
            remainder -= s;
            quotient_low |= 1;
        }
    }
    const std::uint64_t steps = (quotient_high << 32) + quotient_low;
    return steps > static_cast<std::uint64_t>(int64_max) ? int64_max : static_cast<std::int64_t>(steps);
}

TEST(progress, due_at_is_the_least_byte_count_past_each_step) {
    // Sizes around 20, where one byte may cross several steps or less than one, around 2^32, and
    // around int64_max / 20, beyond which size * 20 no longer fits in 64 bits.
    const std::int64_t sizes[] = {1,           7,          19,         20,         21,
                                  100,         4095,       4294967295, 4294967296, 5368709120,
                                  int64_max / 20, int64_max / 20 + 1, int64_max - 1, int64_max};
    for (const std::int64_t size : sizes) {
        // Steps 20 to 23 lie past the end of the input, as for one that grows while it is read.
        for (std::int64_t step = 0; step < 24; ++step) {
            const std::int64_t due = progress_due_at(size, step);
            // Must hold before the checks below, which use due - 1: exact_steps converts its byte
            // count to unsigned, so a negative one would turn huge.
            ASSERT_GT(due, 0);
            if (due == no_limit) {
                // no_limit says that the step is out of reach, so even int64_max - 1 bytes must
                // not have passed it.
                EXPECT_LE(exact_steps(int64_max - 1, size), step) << size << " " << step;
                continue;
            }
            EXPECT_GT(exact_steps(due, size), step) << size << " " << step;
            EXPECT_LE(exact_steps(due - 1, size), step) << size << " " << step;
        }
    }
    // A 100-byte input: a line every 5 bytes, the 95% line at its last byte.
    EXPECT_EQ(progress_due_at(100, 0), 5);
    // Step n stands for the line of 5 * n per cent, so step 19 is the 95% line.
    EXPECT_EQ(progress_due_at(100, 19), 100);
    EXPECT_EQ(progress_due_at(5368709120, 0), 268435456);
}

std::string progress_over(std::int64_t size, std::int64_t unit, std::int64_t consumed, bool silent = false) {
    tool_settings settings;
    settings.input_size = size;
    settings.silent = silent;
    run_counters counters = start_counters(settings);
    testing::internal::CaptureStderr();
    // Only full units are consumed; a remainder smaller than a unit is left out.
    while (counters.bytes_consumed + unit <= consumed) {
        counters.bytes_consumed += unit;
        advance_progress(settings, counters);
    }
    return testing::internal::GetCapturedStderr();
}

std::string lines(int first, int last) {
    std::string text;
    for (int percent = first; percent <= last; percent += 5) text += std::to_string(percent) + "% complete\n";
    return text;
}

TEST(progress, lines_at_five_per_cent_steps) {
    EXPECT_EQ(progress_over(100, 1, 100), lines(0, 95));
    EXPECT_EQ(progress_over(100, 4, 100), lines(0, 95));
    // 96 * 20 / 100 is 19.2, so 19 lines are out and the last is 90%.
    EXPECT_EQ(progress_over(100, 8, 96), lines(0, 90));
    // The first byte alone gives 20 / 3, that is 6 steps: the lines from 0% to 25% in one call.
    EXPECT_EQ(progress_over(3, 1, 3), lines(0, 95));  // one byte crosses several steps
    EXPECT_EQ(progress_over(100, 1, 9), lines(0, 0));
    EXPECT_EQ(progress_over(100, 1, 100, true), "");
    // A size of zero or below gives no scale to measure against, so no lines appear, however much
    // is consumed.
    EXPECT_EQ(progress_over(0, 1, 100), "");
    EXPECT_EQ(progress_over(-1, 1, 100), "");
    // An input that grew after it was measured goes past 95%.
    EXPECT_EQ(progress_over(20, 1, 22), lines(0, 105));
}

TEST(progress, sizes_beyond_32_bits) {
    // Jump straight to the byte counts of interest of a 5 GiB and of a huge input.
    for (const std::int64_t size : {std::int64_t{5368709120}, int64_max / 3}) {
        tool_settings settings;
        settings.input_size = size;
        run_counters counters = start_counters(settings);
        testing::internal::CaptureStderr();
        // Half the size is 10 steps, so one call has to print ten lines; the second call prints
        // only the other ten.
        counters.bytes_consumed = size / 2;
        advance_progress(settings, counters);
        counters.bytes_consumed = size;
        advance_progress(settings, counters);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), lines(0, 95)) << size;
        EXPECT_EQ(counters.steps_shown, 20);
    }
}

std::vector<unsigned char> record_bytes(double value, precision p) {
    char record[8];
    const std::size_t size = encode_record(value, p, record);
    // Just the bytes that encode_record reports are kept, so the comparisons check the record size
    // as well.
    return {record, record + size};
}

TEST(records, encode_in_host_order_and_round_to_nearest_even) {
    using bytes = std::vector<unsigned char>;
    // 1.5 is 0x3FC00000 as a binary32. The expected bytes in this test are written least
    // significant first, so they hold on a little-endian host.
    EXPECT_EQ(record_bytes(1.5, precision::float32), (bytes{0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(record_bytes(1.5, precision::float64),
              (bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}));
    EXPECT_EQ(record_bytes(0.1, precision::float32), (bytes{0xCD, 0xCC, 0xCC, 0x3D}));
    // 1e39 is above the largest binary32, about 3.4e38, and becomes infinity with its sign kept.
    EXPECT_EQ(record_bytes(1e39, precision::float32), (bytes{0x00, 0x00, 0x80, 0x7F}));
    EXPECT_EQ(record_bytes(-1e39, precision::float32), (bytes{0x00, 0x00, 0x80, 0xFF}));
    EXPECT_EQ(record_bytes(1e-46, precision::float32), (bytes{0x00, 0x00, 0x00, 0x00}));
    // The smallest binary32 above zero is about 1.4e-45. 1e-45 is more than half of it and rounds
    // up to it, while 1e-46 is less than half and rounds to zero.
    EXPECT_EQ(record_bytes(1e-45, precision::float32), (bytes{0x01, 0x00, 0x00, 0x00}));
    // 1 + 2^-24 lies midway between 1 and the next binary32: ties go to even.
    EXPECT_EQ(record_bytes(1 + std::ldexp(1.0, -24), precision::float32),
              (bytes{0x00, 0x00, 0x80, 0x3F}));
    // Also a tie, between the values ending in 01 and 02; the even one is the upper, so this tie
    // goes up where the one before went down.
    EXPECT_EQ(record_bytes(1 + 3 * std::ldexp(1.0, -24), precision::float32),
              (bytes{0x02, 0x00, 0x80, 0x3F}));
}

TEST(records, decode_widens_exactly) {
    const char single[] = {'\xCD', '\xCC', '\xCC', '\x3D'};
    EXPECT_EQ(decode_record(single, precision::float32), static_cast<double>(0.1f));
    // Widening keeps the error of the single value; a decoder that went through decimal text could
    // give 0.1 itself.
    EXPECT_NE(decode_record(single, precision::float32), 0.1);
    for (const double value : {0.1, -0.0, 1e308, 5e-324, std::numeric_limits<double>::infinity()}) {
        char record[8];
        encode_record(value, precision::float64, record);
        const double back = decode_record(record, precision::float64);
        // -0.0 compares equal to 0.0, so the equality check below would miss a lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(back, value);
    }
}

}  // namespace
