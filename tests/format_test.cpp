// tallyout's template check and the text of one value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "print.h"

namespace {

using namespace tally;

// Each row gives the literal text expected before the conversion, the conversion itself and the
// text after it. Doubled percents arrive as single ones, so "100%% of %.2E%%\n" splits into "100%
// of ", "%.2E" and "%\n".
TEST(check_format_template, accepts_one_floating_conversion) {
    const struct {
        const char* name;
        const char* text;
        const char* before;
        const char* conversion;
        const char* after;
        // -1 means that the template gave none. A point without digits is not the same: "%.f" has
        // precision 0, as in printf.
        int width, precision;
    } cases[] = {
        {"default", "%f ", "", "%f", " ", -1, -1},
        {"literal_only", "x", "x", "", "", -1, -1},
        {"empty", "", "", "", "", -1, -1},
        {"percent_only", "%%", "%", "", "", -1, -1},
        {"flags_width_precision", "%+08.3e", "", "%+08.3e", "", 8, 3},
        {"left_hexadecimal", "%-12a", "", "%-12a", "", 12, -1},
        {"alternate_upper_g", "%#G", "", "%#G", "", -1, -1},
        {"alternate_long_precision", "%#.30g", "", "%#.30g", "", -1, 30},
        {"long_precision", "%.30g", "", "%.30g", "", -1, 30},
        {"long_fixed", "%.40f", "", "%.40f", "", -1, 40},
        {"length_l", "%lf", "", "%lf", "", -1, -1},
        {"point_without_digits", "%.f|", "", "%.f", "|", -1, 0},
        {"every_flag", "% -+#0F", "", "% -+#0F", "", -1, -1},
        {"percents_around", "100%% of %.2E%%\n", "100% of ", "%.2E", "%\n", -1, 2},
        {"leading_zeros_in_precision", "%.0005f", "", "%.0005f", "", -1, 5},
        {"widest", "%2147483647f", "", "%2147483647f", "", 2147483647, -1},
        {"longest_precision", "%.2147483647f", "", "%.2147483647f", "", -1, 2147483647},
    };
    for (const auto& c : cases) {
        format_template parsed;
        ASSERT_TRUE(check_format_template(c.text, parsed)) << c.name;
        EXPECT_EQ(parsed.before, c.before) << c.name;
        EXPECT_EQ(parsed.conversion, c.conversion) << c.name;
        // An empty conversion column marks a template of literal text only.
        EXPECT_EQ(parsed.has_conversion, *c.conversion != '\0') << c.name;
        EXPECT_EQ(parsed.after, c.after) << c.name;
        EXPECT_EQ(parsed.spec.width, c.width) << c.name;
        EXPECT_EQ(parsed.spec.precision, c.precision) << c.name;
    }
    format_template flags;
    // The table compares only texts and numbers, so the flag fields and the letter are checked
    // here.
    ASSERT_TRUE(check_format_template("%-+ #0g", flags));
    EXPECT_TRUE(flags.spec.left_justify && flags.spec.plus_sign && flags.spec.space_sign &&
                flags.spec.alternate_form && flags.spec.zero_pad);
    EXPECT_EQ(flags.spec.letter, 'g');
}

// Some of these are valid for printf but would read something other than one double: "%Lf" a long
// double, "%*f" an extra int, "%f%f" a second value. 2147483648 is one past INT_MAX, the largest
// width and precision accepted above.
TEST(check_format_template, refuses_everything_else) {
    for (const char* text :
         {"%d", "%s", "%n", "%i", "%u", "%x", "%c", "%p", "%*f", "%.*f", "%Lf", "%llf", "%hf", "%jf",
          "%zf", "%f%f", "%e %g", "%", "x%", "%-", "%5", "%.3", "%l", "%-%", "%5%", "%1$f", "%'f",
          "%2147483648f", "%.2147483648f", "%99999999999999999999f", "%q"}) {
        format_template parsed;
        EXPECT_FALSE(check_format_template(text, parsed)) << text;
    }
}

std::string formatted(const char* text, double value) {
    format_template parsed;
    // The ASSERT macros of gtest return without a value, so a helper that returns a string has to
    // use EXPECT and carries on after a failure.
    EXPECT_TRUE(check_format_template(text, parsed)) << text;
    std::vector<char> output_bytes(output_block_size);
    output_buffer out{nullptr, output_bytes, 0, false};
    EXPECT_TRUE(format_value(parsed, value, out)) << text;
    return {out.bytes.data(), out.used};
}

std::string printf_text(const char* text, double value) {
    // The longest text asked for is the lowest double under "%.330f": a sign, 309 digits, a point
    // and 330 decimals, 641 characters. snprintf returns the untruncated length, so a template
    // needing 2048 characters or more would make the returned string read past this array.
    char expected[2048];
    const int length = std::snprintf(expected, sizeof expected, text, value);
    return {expected, static_cast<std::size_t>(length)};
}

TEST(format_value, prints_what_printf_prints) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2.5 under "%.0f" and 0.125 under "%.2f," are exact ties, 5e-324 and 1e-310 are subnormal,
    // and 16777217 is 2^24 + 1, the first whole number that float32 cannot hold.
    const double values[] = {0.0, -0.0, 1.5, 2.25, static_cast<double>(0.1f), 0.125, 2.5, -3.5,
                             1e300, -1.7976931348623157e308, 5e-324, 1e-310, 123456789.125,
                             16777217.0, infinity, -infinity, nan, -nan};
    // "[%%%f%%]" sets literal percents right against the conversion. "x" has none, so printf
    // ignores the value.
    const char* templates[] = {"%f ", "%.2f,", "%.0f", "%F", "%e", "%E", "%.17g", "%g", "%G",
                               "%#g", "%#.3G", "%a", "%A", "%.3a", "%+08.3e", "%-12a|", "% 10.4f",
                               "%010.2f", "%-010.2e", "%#.0f", "%#.0e", "%lf", "%.40f", "%.330f",
                               "[%%%f%%]", "x"};
    for (const char* text : templates)
        for (const double value : values)
            EXPECT_EQ(formatted(text, value), printf_text(text, value)) << text << " " << value;
}

// Wide fields and long precisions are printed in pieces; the bytes are still
// printf's.
TEST(format_value, wide_fields_print_what_printf_prints) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,  -0.0, 1.5, -2.25, 0.1, 1e300, -1.7976931348623157e308, 5e-324,
                             2.2250738585072014e-308, 123456.789, infinity, -infinity,
                             std::numeric_limits<double>::quiet_NaN()};
    // 5e-324 is 2^-1074, whose exact decimal form ends at the 1074th place, so "%.1074f" prints
    // all of it and "%.1600f" goes on into zeros.
    const char* templates[] = {"%600f", "%-600.3e|", "%0700.2f", "%0600a", "%-0600A", "% 0600.1e",
                               "%+0600g", "%#0600.0f", "%.600f", "%.1074f", "%.1600f", "%+.2000e",
                               "%.1600g", "%#.1600g", "%#.2000G", "%.1600a", "%#1700.1550G",
                               "%05000.1600f", "<%-5000.2f>", "%.767e", "%.768e"};
    std::vector<char> expected(16384);
    for (const char* text : templates) {
        format_template parsed;
        ASSERT_TRUE(check_format_template(text, parsed)) << text;
        // Without this, a template not classed as wide could still compare equal and leave the
        // wide printing untested.
        ASSERT_TRUE(parsed.wide) << text;
        for (const double value : values) {
            const int length = std::snprintf(expected.data(), expected.size(), text, value);
            // An equal length would already mean a cut text, since snprintf needs one more byte
            // for the terminator.
            ASSERT_TRUE(length > 0 && static_cast<std::size_t>(length) < expected.size());
            std::vector<char> output_bytes(output_block_size);
            output_buffer out{nullptr, output_bytes, 0, false};
            ASSERT_TRUE(format_value(parsed, value, out)) << text;
            EXPECT_EQ(std::string_view(out.bytes.data(), out.used),
                      std::string_view(expected.data(), static_cast<std::size_t>(length)))
                << text << " " << value;
        }
    }
}

// The template check accepts these, since each number alone fits an int; it is format_value that
// refuses. Literal text counts too: "x%2147483647f" comes to 2147483648 characters, one over
// INT_MAX.
TEST(format_value, more_than_printf_can_print_writes_nothing) {
    // 1, a point and 2147483647 zeros: more than INT_MAX characters.
    for (const char* text : {"%.2147483647f", "x%2147483647f", "%2147483647fy", "%-.2147483646e"}) {
        format_template parsed;
        ASSERT_TRUE(check_format_template(text, parsed)) << text;
        std::vector<char> output_bytes(output_block_size);
        output_buffer out{nullptr, output_bytes, 0, false};
        EXPECT_FALSE(format_value(parsed, 1.0, out)) << text;
        EXPECT_EQ(out.used, 0u) << text;
        // The refusal is told by the return value alone, and failed stays clear.
        EXPECT_FALSE(out.failed) << text;
    }
}

}  // namespace

// The vector pair of digit conversions against the word one: every group of
// four digits in every one of the four lanes, and the ends of the range.
TEST(two_eight_digit_values, give_the_digits_of_each) {
    std::vector<std::uint32_t> numbers = {0, 1, 9, 10, 99999999, 10000000, 12345678, 99990000, 9999};
    // 7919 shares no factor with 10000, so while i runs through the upper four digits, the lower
    // four also take each value from 0 to 9999 once, in another order. For i = 1 the number is
    // 10000 + 7932 = 17932.
    for (std::uint32_t i = 0; i < 10000; ++i) numbers.push_back(i * 10000 + (i * 7919 + 13) % 10000);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const std::uint32_t a = numbers[k];
        // Pairing from both ends puts each number once in the first place and once in the second.
        const std::uint32_t b = numbers[numbers.size() - 1 - k];
        const digit_value_pair pair = two_eight_digit_values(a, b);
        ASSERT_EQ(pair.first, eight_digit_values(a)) << a;
        ASSERT_EQ(pair.second, eight_digit_values(b)) << b;
    }
}
