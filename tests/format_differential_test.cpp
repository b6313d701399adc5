// tallyout's own printing against snprintf: random templates of every
// conversion letter, flag, width and precision (fields of more than 512
// characters are printed in pieces, tested on their own below) over random bit patterns and the hard values:
// every exponent, NaNs, infinities, zeros, subnormals and exact decimal
// ties.
//
// Fixed seed and a size for CI; set TALLY_FORMAT_DIFFERENTIAL_COUNT to a
// number of values for a longer run, which is spread over the machine's
// cores (sharded_run.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "entry_points.h"
#include "print.h"
#include "sharded_run.h"

namespace {

using namespace tally;

double from_bits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t below(std::mt19937_64& random, std::uint64_t n) { return random() % n; }

// A conversion with random flags, width, precision and letter.
std::string make_conversion(std::mt19937_64& random) {
    std::string text = "%";
    static constexpr char flags[] = {'-', '+', ' ', '0', '#'};
    for (const char flag : flags)
        if (below(random, flag == '#' ? 6 : 4) == 0) text += flag;
    switch (below(random, 6)) {
    case 0:
        break;
    case 1:
        text += std::to_string(below(random, 513));
        break;
    default:
        text += std::to_string(below(random, 30));
        break;
    }
    switch (below(random, 8)) {
    case 0:
        break;
    case 1:
        text += ".";
        break;
    case 2:
        text += "." + std::to_string(below(random, 513));
        break;
    case 3:
        text += "." + std::to_string(17 + below(random, 4));
        break;
    default:
        text += "." + std::to_string(below(random, 30));
        break;
    }
    if (below(random, 10) == 0) text += 'l';
    static constexpr char letters[] = "fFeEgGaA";
    text += letters[below(random, 8)];
    return text;
}

// Values of every kind, the float-widened ones too.
double make_value(std::mt19937_64& random) {
    switch (below(random, 12)) {
    case 0:  // any bit pattern: every exponent, NaNs, infinities, subnormals
        return from_bits(random());
    case 1: {  // any float
        float single;
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        std::memcpy(&single, &bits, sizeof single);
        return single;
    }
    case 2: {  // the edges
        static const double edges[] = {0.0,
                                       -0.0,
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       -std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(),
                                       9.5,
                                       0.5,
                                       1.5,
                                       2.5,
                                       0.125,
                                       0.375,
                                       999999.5,
                                       9.9999995,
                                       0.00001,
                                       0.0001,
                                       1e15,
                                       1e16,
                                       1e17,
                                       123456789012345678.0,
                                       18446744073709551615.0,
                                       1.8446744073709552e13};
        const double edge = edges[below(random, std::size(edges))];
        return below(random, 2) ? -edge : edge;
    }
    case 3: {  // exact ties: small integers over powers of two
        const double tie = std::ldexp(static_cast<double>(below(random, 1 << 20)) + 0.5,
                                      -static_cast<int>(below(random, 30)));
        return below(random, 2) ? -tie : tie;
    }
    case 4: {  // powers of ten and their neighbours
        double power = std::pow(10.0, static_cast<double>(static_cast<int>(below(random, 60)) - 30));
        for (std::uint64_t step = below(random, 3); step > 0; --step)
            power = std::nextafter(power, below(random, 2) ? 0.0 : 1e300);
        return power;
    }
    case 5: {  // a random mantissa near every decimal magnitude
        const int exponent = static_cast<int>(below(random, 2098)) - 1074;
        return std::ldexp(1.0 + static_cast<double>(below(random, 1u << 30)) / (1u << 30), exponent);
    }
    default: {  // measurement-like: magnitudes from 1e-6 to 1e9, some of them floats
        const double magnitude = std::pow(10.0, static_cast<double>(below(random, 1500)) / 100.0 - 6);
        const double value = below(random, 2) ? -magnitude : magnitude;
        return below(random, 2) ? static_cast<float>(value) : value;
    }
    }
}

struct difference {
    std::string conversion;
    double value;
    std::string expected;
    std::string got;
};

struct differential_result {
    std::uint64_t compared = 0;
    std::uint64_t fast = 0;  // values printed by tallyout itself
    // Of those, the values each short path took (the rest went the general way).
    std::uint64_t short_fixed = 0;
    std::uint64_t short_significant = 0;
    std::vector<difference> differences;
};

void compare_values(std::mt19937_64& random, std::uint64_t count, differential_result& result) {
    std::vector<char> expected(2048);
    for (std::uint64_t done = 0; done < count && result.differences.size() < 20;) {
        // One template for a run of values, as the tool uses it.
        const std::string conversion = make_conversion(random);
        format_template parsed;
        if (!check_format_template("<" + conversion + ">", parsed)) {
            result.differences.push_back({conversion, 0, "accepted", "refused"});
            return;
        }
        std::vector<char> output_bytes(1 << 16);
        output_buffer out{nullptr, output_bytes, 0, false};
        const std::uint64_t values = std::min<std::uint64_t>(count - done, 64);
        for (std::uint64_t i = 0; i < values; ++i, ++done) {
            const double value = make_value(random);
            out.used = 0;
            if (!format_value(parsed, value, out)) {
                result.differences.push_back({conversion, value, "printed", "failed"});
                continue;
            }
            const std::string format = "<" + conversion + ">";
            const int length = std::snprintf(expected.data(), expected.size(), format.c_str(), value);
            const std::string want(expected.data(), static_cast<std::size_t>(std::max(length, 0)));
            const std::string got(out.bytes.data(), out.used);
            if (got != want) result.differences.push_back({conversion, value, want, got});
            result.compared += 1;
            if (parsed.fast) {
                result.fast += 1;
                char scratch[longest_field];
                if (parsed.field.short_fixed && print_short_fixed(parsed.field, value, scratch) != 0)
                    result.short_fixed += 1;
                if (parsed.field.short_significant &&
                    print_short_significant(parsed.field, value, scratch) != 0)
                    result.short_significant += 1;
            }
        }
    }
}

TEST(format_value, prints_what_snprintf_prints) {
    const std::uint64_t count = sharded_run::case_count("TALLY_FORMAT_DIFFERENTIAL_COUNT", 300000);
    const std::vector<differential_result> results = sharded_run::run<differential_result>(count, compare_values);

    differential_result total;
    for (const differential_result& r : results) {
        total.compared += r.compared;
        total.fast += r.fast;
        total.short_fixed += r.short_fixed;
        total.short_significant += r.short_significant;
        total.differences.insert(total.differences.end(), r.differences.begin(), r.differences.end());
    }
    std::printf("compared %llu values (%llu printed without snprintf: %llu by the short %%f path, "
                "%llu by the short %%e and %%g path), %zu differences\n",
                static_cast<unsigned long long>(total.compared),
                static_cast<unsigned long long>(total.fast),
                static_cast<unsigned long long>(total.short_fixed),
                static_cast<unsigned long long>(total.short_significant), total.differences.size());
    EXPECT_EQ(total.compared, count);
    EXPECT_GT(total.fast, count / 2);
    EXPECT_GT(total.short_fixed, count / 100);
    if (has_short_significant_digits) {
        EXPECT_GT(total.short_significant, count / 10);
    }
    for (const difference& d : total.differences) {
        std::uint64_t bits;
        std::memcpy(&bits, &d.value, sizeof bits);
        ADD_FAILURE() << d.conversion << " of 0x" << std::hex << bits << ": \"" << d.got
                      << "\" instead of \"" << d.expected << "\"";
    }
}

// The short %f path takes every float below 2^26 at precisions 1 to 8: a
// sweep across all float bit patterns (each exponent, both signs, NaNs and
// infinities among them) at every such precision, with each sign flag.
TEST(format_value, short_fixed_floats_print_what_snprintf_prints) {
    std::vector<char> expected(2048);
    std::uint64_t compared = 0;
    std::vector<std::string> differences;
    for (int precision = 1; precision <= 8; ++precision) {
        for (const char* flag : {"", "+", " "}) {
            const std::string conversion = "%" + std::string(flag) + "." + std::to_string(precision) + "f";
            format_template parsed;
            ASSERT_TRUE(check_format_template(conversion, parsed));
            std::vector<char> output_bytes(1 << 12);
            output_buffer out{nullptr, output_bytes, 0, false};
            for (std::uint64_t bits = static_cast<std::uint64_t>(precision); bits < (std::uint64_t{1} << 32);
                 bits += 3 * 16411) {
                float single;
                const auto single_bits = static_cast<std::uint32_t>(bits);
                std::memcpy(&single, &single_bits, sizeof single);
                out.used = 0;
                ASSERT_TRUE(format_value(parsed, single, out));
                const int length = std::snprintf(expected.data(), expected.size(), conversion.c_str(),
                                                 static_cast<double>(single));
                if (std::string(out.bytes.data(), out.used) !=
                        std::string(expected.data(), static_cast<std::size_t>(length)) &&
                    differences.size() < 20)
                    differences.push_back(conversion + " of " + std::to_string(single_bits));
                compared += 1;
            }
        }
    }
    EXPECT_GT(compared, 1'000'000u);
    for (const std::string& d : differences) ADD_FAILURE() << d;
}

// The short paths on their own, each over the values it takes: for %e and
// %g of up to 19 digits, doubles of every bit pattern with binary exponents
// from 2^-40 to 2^56 (around the path's reach, so its edges are crossed)
// and floats widened; for %f of 1 to 8 digits, floats and doubles below
// 2^26 whose low bits it needs are zero. Each value is printed by the path
// alone and compared with snprintf where the path takes it.
// TALLY_SHORT_PATH_COUNT sets the values per path for a long run.
struct path_result {
    std::uint64_t taken = 0;
    std::vector<std::string> differences;
};

std::string short_path_conversion(std::mt19937_64& random, bool significant) {
    std::string text = "%";
    static constexpr char flags[] = {'-', '+', ' ', '0', '#'};
    for (const char flag : flags)
        if (below(random, 4) == 0) text += flag;
    if (below(random, 3) == 0) text += std::to_string(below(random, 40));  // widths to either side of 32
    if (significant) {
        // Up to 19 digits: a precision up to 18 for %e and 19 for %g, and
        // one past it for none, so 6.
        const char letter = "eEgG"[below(random, 4)];
        const std::uint64_t none = (letter | 0x20) == 'e' ? 19 : 20;
        const std::uint64_t precision = below(random, none + 1);
        if (precision < none) text += "." + std::to_string(precision);
        text += letter;
    } else {
        text += "." + std::to_string(1 + below(random, 8));
        text += "fF"[below(random, 2)];
    }
    return text;
}

double short_path_value(std::mt19937_64& random, bool significant) {
    const std::uint64_t sign = below(random, 2) << 63;
    if (below(random, 4) == 0) {  // a float
        const auto exponent =
            static_cast<std::uint32_t>(significant ? 127 - 40 + below(random, 97) : below(random, 127 + 26));
        const std::uint32_t bits = exponent << 23 | static_cast<std::uint32_t>(random() & 0x7fffff);
        float single;
        std::memcpy(&single, &bits, sizeof single);
        return sign != 0 ? -static_cast<double>(single) : static_cast<double>(single);
    }
    const std::uint64_t exponent = significant ? 1023 - 40 + below(random, 97) : below(random, 1023 + 26);
    std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
    if (!significant) fraction &= ~std::uint64_t{0} << 19;  // the low bits %f's path needs zero
    return from_bits(sign | exponent << 52 | fraction);
}

void compare_short_path(std::mt19937_64& random, bool significant, std::uint64_t count, path_result& result) {
    std::vector<char> expected(2048);
    char text[longest_field];
    // The path takes most of these values; the tries are bounded all the same.
    std::uint64_t tries = 0;
    for (std::uint64_t done = 0; done < count && tries < 4 * count + 1000 && result.differences.size() < 20;) {
        const std::string conversion = short_path_conversion(random, significant);
        format_template parsed;
        if (!check_format_template(conversion, parsed) || !parsed.fast) {
            result.differences.push_back(conversion + " is not a fast template");
            return;
        }
        for (int i = 0; i < 64 && done < count; ++i, ++tries) {
            const double value = short_path_value(random, significant);
            const std::size_t length = significant ? print_short_significant(parsed.field, value, text)
                                                   : print_short_fixed(parsed.field, value, text);
            if (length == 0) continue;
            done += 1;
            result.taken += 1;
            const int want = std::snprintf(expected.data(), expected.size(), conversion.c_str(), value);
            if (std::string_view(text, length) !=
                std::string_view(expected.data(), static_cast<std::size_t>(want))) {
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                result.differences.push_back(conversion + " of the bits " + std::to_string(bits) + ": \"" +
                                             std::string(text, length) + "\" instead of \"" +
                                             std::string(expected.data(), static_cast<std::size_t>(want)) + "\"");
            }
        }
    }
}

TEST(format_value, short_paths_print_what_snprintf_prints) {
    const std::uint64_t count = sharded_run::case_count("TALLY_SHORT_PATH_COUNT", 200000);
    for (const bool significant : {false, true}) {
        if (significant && !has_short_significant_digits) continue;  // a 32-bit build
        const std::vector<path_result> results = sharded_run::run<path_result>(
            count, [significant](std::mt19937_64& random, std::uint64_t share, path_result& result) {
                compare_short_path(random, significant, share, result);
            });
        std::uint64_t taken = 0;
        std::vector<std::string> differences;
        for (const path_result& r : results) {
            taken += r.taken;
            differences.insert(differences.end(), r.differences.begin(), r.differences.end());
        }
        std::printf("short %s path: compared %llu values, %zu differences\n",
                    significant ? "%e and %g" : "%f", static_cast<unsigned long long>(taken),
                    differences.size());
        EXPECT_EQ(taken, count);
        for (const std::string& d : differences) ADD_FAILURE() << d;
    }
}

// The table of entry points: every path of the build has a row of its own,
// compiled for it, which the tests and the record loop ask for by path.
TEST(entry_points, every_path_has_a_row_of_its_own) {
    for (const vector_path path : best_first_paths) {
        const print_entry_points& row = print_entry_points_of(path);
        EXPECT_EQ(row.path, path);
        if (path != vector_path::portable) {
            EXPECT_NE(row.print_fast_records, portable_print_entry_points.print_fast_records);
            EXPECT_NE(row.short_fixed_batch, portable_print_entry_points.short_fixed_batch);
            EXPECT_NE(row.short_significant_batch, portable_print_entry_points.short_significant_batch);
        }
    }
}

// The batch conversions on every vector path the processor runs, against
// snprintf: batches of values the short %f, %e and %g paths take, mixed with
// values of every kind, some of which they do not take. Each lane must be
// reached exactly when the single-value path prints its value, and each
// reached field laid out from the batch's digits must be what snprintf
// prints. TALLY_BATCH_PATH_COUNT sets the values per path and kind for a
// long run.
void compare_batches(std::mt19937_64& random, vector_path path, bool significant, std::uint64_t count,
                     path_result& result) {
    std::vector<char> expected(2048);
    char text[longest_field];
    char single[longest_field];
    for (std::uint64_t done = 0; done < count && result.differences.size() < 20;) {
        const std::string conversion = short_path_conversion(random, significant);
        format_template parsed;
        if (!check_format_template(conversion, parsed) || !parsed.fast ||
            !(significant ? parsed.field.short_significant : parsed.field.short_fixed)) {
            result.differences.push_back(conversion + " is not a short template");
            return;
        }
        for (int round = 0; round < 4 && done < count; ++round) {
            std::uint64_t bits[batch_size];
            for (std::uint64_t& b : bits) {
                const double value = below(random, 8) == 0 ? make_value(random) : short_path_value(random, significant);
                b = sharded_run::bits_of(value);
            }
            fixed_digit_batch fixed;
            significant_digit_batch digits;
            const unsigned reached = significant ? print_entry_points_of(path).short_significant_batch(parsed.field, bits, digits)
                                                 : print_entry_points_of(path).short_fixed_batch(parsed.field.scale, bits, fixed);
            for (std::size_t i = 0; i < batch_size; ++i, ++done) {
                const bool in_batch = ((reached >> i) & 1) != 0;
                const double value = from_bits(bits[i]);
                const bool alone = significant ? print_short_significant(parsed.field, value, single) != 0
                                               : print_short_fixed(parsed.field, value, single) != 0;
                if (in_batch != alone) {
                    result.differences.push_back(conversion + " of the bits " + std::to_string(bits[i]) +
                                                 ": reached " + std::to_string(in_batch) + " in the batch");
                    continue;
                }
                if (!in_batch) continue;
                result.taken += 1;
                const std::size_t length =
                    significant ? lay_out_short_significant(parsed.field, bits[i],
                                                            {digits.first[i], digits.high[i], digits.low[i]},
                                                            digits.exponent[i], text)
                                : lay_out_short_fixed(parsed.field, bits[i], fixed.whole[i], fixed.fraction[i], text);
                const int want = std::snprintf(expected.data(), expected.size(), conversion.c_str(), value);
                if (std::string_view(text, length) !=
                    std::string_view(expected.data(), static_cast<std::size_t>(want)))
                    result.differences.push_back(conversion + " of the bits " + std::to_string(bits[i]) + ": \"" +
                                                 std::string(text, length) + "\" instead of \"" +
                                                 std::string(expected.data(), static_cast<std::size_t>(want)) + "\"");
            }
        }
    }
}

TEST(format_value, batches_print_what_snprintf_prints_on_every_vector_path) {
    const std::uint64_t count = sharded_run::case_count("TALLY_BATCH_PATH_COUNT", 200000);
    for (const vector_path path : {vector_path::portable, vector_path::avx2}) {
        if (!runs_vector_path(path)) continue;
        for (const bool significant : {false, true}) {
            if (significant && !has_short_significant_digits) continue;  // a 32-bit build
            const char* const name = path == vector_path::avx2 ? "avx2" : "portable";
            const std::vector<path_result> results = sharded_run::run<path_result>(
                count, [path, significant](std::mt19937_64& random, std::uint64_t share, path_result& result) {
                    compare_batches(random, path, significant, share, result);
                });
            std::uint64_t taken = 0;
            std::vector<std::string> differences;
            for (const path_result& r : results) {
                taken += r.taken;
                differences.insert(differences.end(), r.differences.begin(), r.differences.end());
            }
            std::printf("%s batches of %s: compared %llu values, %zu differences\n", name,
                        significant ? "%e and %g" : "%f", static_cast<unsigned long long>(taken), differences.size());
            EXPECT_GT(taken, count / 2);
            for (const std::string& d : differences) ADD_FAILURE() << name << ": " << d;
        }
    }
}

// The record loop's fast part (print_fast_records) on every vector path the
// processor runs, for every record format and byte order, against snprintf
// of each record's value: runs of 1 to 100 records (whole batches and the
// records after them), some with line ends, through the short templates and
// random ones. The 2-byte records are often random bit patterns (every
// exponent, subnormals, NaNs and infinities), the others values of every
// kind. TALLY_RECORD_LOOP_COUNT sets the records per format and path for a
// long run.
struct record_format_case {
    const char* name;
    precision format;
    tally::byte_order order;
};

const record_format_case record_format_cases[] = {
    {"single", precision::float32, tally::byte_order::little},
    {"double", precision::float64, tally::byte_order::little},
    {"half", precision::float16, tally::byte_order::little},
    {"bfloat16", precision::bfloat16, tally::byte_order::little},
    {"single_big_endian", precision::float32, tally::byte_order::big},
    {"double_big_endian", precision::float64, tally::byte_order::big},
    {"half_big_endian", precision::float16, tally::byte_order::big},
    {"bfloat16_big_endian", precision::bfloat16, tally::byte_order::big},
};

void compare_record_runs(std::mt19937_64& random, vector_path path, const record_format_case& c, std::uint64_t count,
                         path_result& result) {
    const std::size_t size = record_size(c.format);
    std::vector<char> expected(2048);
    std::vector<char> output_bytes(1 << 18);
    for (std::uint64_t done = 0; done < count && result.differences.size() < 20;) {
        const std::uint64_t kind = below(random, 4);
        const std::string conversion = kind == 0 ? make_conversion(random) : short_path_conversion(random, kind == 1);
        const std::string text = conversion + (below(random, 2) ? " " : ",");
        format_template parsed;
        if (!check_format_template(text, parsed)) {
            result.differences.push_back(text + " refused");
            return;
        }
        const auto values = static_cast<std::size_t>(1 + below(random, 100));
        std::string records(values * size, '\0');
        for (std::size_t i = 0; i < values; ++i) {
            char* const record = records.data() + i * size;
            if (size == 2 && below(random, 2) == 0) {
                const auto bits = static_cast<std::uint16_t>(random());
                std::memcpy(record, &bits, sizeof bits);
            } else {
                const double value = below(random, 2) ? make_value(random) : short_path_value(random, kind == 1);
                encode_record(value, c.format, record, c.order);
            }
        }
        tool_settings settings;
        settings.precision = c.format;
        settings.byte_order = c.order;
        settings.line_length = below(random, 4) == 0 ? static_cast<std::int64_t>(1 + below(random, 20)) : 0;
        run_counters counters;
        output_buffer out{nullptr, output_bytes, 0, false};
        std::int64_t until_line_end = settings.line_length;
        std::size_t at = 0;
        const run_end ended = print_entry_points_of(path).print_fast_records(
            settings, parsed, counters, out, records.data(), records.size(), until_line_end, at);
        std::string want;
        for (std::size_t i = 0; i < values; ++i) {
            const double value = decode_record(records.data() + i * size, c.format, c.order);
            const int length = std::snprintf(expected.data(), expected.size(), text.c_str(), value);
            want.append(expected.data(), static_cast<std::size_t>(std::max(length, 0)));
            if (settings.line_length > 0 && (i + 1) % static_cast<std::size_t>(settings.line_length) == 0)
                want += '\n';
        }
        done += values;
        result.taken += values;
        if (ended || at != records.size() || counters.values_written != static_cast<std::int64_t>(values) ||
            std::string_view(out.bytes.data(), out.used) != want)
            result.differences.push_back(text + " over " + std::to_string(values) + " records from " +
                                         std::to_string(sharded_run::bits_of(decode_record(records.data(), c.format,
                                                                                           c.order))) +
                                         ": printed " + std::to_string(at / size) + " as \"" +
                                         std::string(out.bytes.data(), std::min<std::size_t>(out.used, 200)) + "\"");
    }
}

class record_loop : public testing::TestWithParam<record_format_case> {};

TEST_P(record_loop, prints_what_snprintf_prints_on_every_vector_path) {
    const record_format_case& c = GetParam();
    const std::uint64_t count = sharded_run::case_count("TALLY_RECORD_LOOP_COUNT", 100000);
    for (const vector_path path : {vector_path::portable, vector_path::avx2}) {
        if (!runs_vector_path(path)) continue;
        const char* const name = path == vector_path::avx2 ? "avx2" : "portable";
        const std::vector<path_result> results =
            sharded_run::run<path_result>(count, [&](std::mt19937_64& random, std::uint64_t share, path_result& result) {
                compare_record_runs(random, path, c, share, result);
            });
        std::uint64_t taken = 0;
        std::vector<std::string> differences;
        for (const path_result& r : results) {
            taken += r.taken;
            differences.insert(differences.end(), r.differences.begin(), r.differences.end());
        }
        std::printf("%s record loop, %s records: compared %llu values, %zu differences\n", name, c.name,
                    static_cast<unsigned long long>(taken), differences.size());
        EXPECT_GE(taken, count);
        for (const std::string& d : differences) ADD_FAILURE() << name << ": " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(formats, record_loop, testing::ValuesIn(record_format_cases),
                         [](const testing::TestParamInfo<record_format_case>& info) { return info.param.name; });

// Wide fields (width or precision over 512) against snprintf: random
// conversions of every letter and flag with widths and precisions up to a
// few thousand, around the exact digit counts (1074 after the point, 767
// significant, 13 hexadecimal), over the values of every kind.
// TALLY_WIDE_DIFFERENTIAL_COUNT sets the values for a long run.
std::string make_wide_conversion(std::mt19937_64& random) {
    std::string text = "%";
    static constexpr char flags[] = {'-', '+', ' ', '0', '#'};
    for (const char flag : flags)
        if (below(random, 4) == 0) text += flag;
    static constexpr int edges[] = {512, 513, 766, 767, 768, 1073, 1074, 1075, 1500};
    const auto size = [&]() -> std::string {
        switch (below(random, 4)) {
        case 0:
            return std::to_string(edges[below(random, std::size(edges))] + static_cast<int>(below(random, 3)) - 1);
        case 1:
            return std::to_string(below(random, 4000));
        default:
            return std::to_string(below(random, 1300));
        }
    };
    const bool wide_width = below(random, 2) == 0;
    if (wide_width || below(random, 2) == 0) text += size();
    if (!wide_width || below(random, 2) == 0) text += "." + size();
    text += "fFeEgGaA"[below(random, 8)];
    return text;
}

void compare_wide_values(std::mt19937_64& random, std::uint64_t count, path_result& result) {
    std::vector<char> expected(1 << 14);
    std::vector<char> output_bytes(1 << 14);
    output_buffer out{nullptr, output_bytes, 0, false};
    for (std::uint64_t done = 0; done < count && result.differences.size() < 20;) {
        const std::string conversion = make_wide_conversion(random);
        format_template parsed;
        if (!check_format_template(conversion, parsed)) {
            result.differences.push_back(conversion + " refused");
            return;
        }
        for (int i = 0; i < 16 && done < count; ++i, ++done) {
            const double value = make_value(random);
            out.used = 0;
            const bool printed = format_value(parsed, value, out);
            const int want = std::snprintf(expected.data(), expected.size(), conversion.c_str(), value);
            if (!printed || std::string_view(out.bytes.data(), out.used) !=
                                std::string_view(expected.data(), static_cast<std::size_t>(want))) {
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                result.differences.push_back(conversion + " of the bits " + std::to_string(bits) + " differs");
            }
            if (parsed.wide) result.taken += 1;
        }
    }
}

TEST(format_value, wide_fields_print_what_snprintf_prints) {
    const std::uint64_t count = sharded_run::case_count("TALLY_WIDE_DIFFERENTIAL_COUNT", 20000);
    const std::vector<path_result> results = sharded_run::run<path_result>(count, compare_wide_values);
    std::uint64_t taken = 0;
    std::vector<std::string> differences;
    for (const path_result& r : results) {
        taken += r.taken;
        differences.insert(differences.end(), r.differences.begin(), r.differences.end());
    }
    std::printf("wide fields: compared %llu values, %zu differences\n", static_cast<unsigned long long>(taken),
                differences.size());
    EXPECT_GT(taken, count / 2);
    for (const std::string& d : differences) ADD_FAILURE() << d;
}

}  // namespace
