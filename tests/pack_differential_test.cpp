// The number scanner's quick paths against the slow, plain ones: every
// conversion against the C library's correctly rounded strtod and the
// standard library's from_chars, and the whole block scan against a
// byte-by-byte model of the scanning rules.
//
// The conversion run has a fixed seed and a size for CI; set
// TALLY_DIFFERENTIAL_COUNT to a number of strings for a longer run, which is
// spread over the machine's cores (sharded_run.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "run_value.h"
#include "scan.h"
#include "scan_model.h"
#include "scanner_feed.h"
#include "sharded_run.h"
#include "targets.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif
#if TALLY_HAS_AVX2
#include <immintrin.h>
#endif

#include "plain_scan.h"

// Each instruction set's marks of a window, compiled here in a region of its
// own as the target units compile them.
#define TALLY_TARGET word_kernels
#include "portable/line_feed_marks.h"
#include "portable/plain_marks.h"
#undef TALLY_TARGET

#if TALLY_HAS_SSE2
#define TALLY_TARGET sse2_kernels
#include "sse2/line_feed_marks.h"
#include "sse2/plain_marks.h"
#undef TALLY_TARGET
#endif

#if TALLY_HAS_AVX2
#include "avx2_region_begin.h"
#define TALLY_TARGET avx2_kernels
#include "avx2/line_feed_marks.h"
#include "avx2/plain_marks.h"
#undef TALLY_TARGET
namespace tally::avx2_kernels {
chunk_marks marks_of(const char* p) { return mark_chunk(p); }
std::uint64_t feeds_of(const char* p) { return line_feed_marks(p); }
}  // namespace tally::avx2_kernels
#include "avx2_region_end.h"
#endif

namespace {

using namespace tally;
using sharded_run::below;
using sharded_run::bits_of;

// The vector paths this processor runs, each of which the scans are held
// against the same references.
std::vector<vector_path> runnable_paths() {
    std::vector<vector_path> paths;
    for (const vector_path path : best_first_paths)
        if (runs_vector_path(path)) paths.push_back(path);
    return paths;
}

const char* path_name(vector_path path) { return path == vector_path::avx2 ? "avx2" : "portable"; }

// ---- Digit runs -----------------------------------------------------------

// A digit run of the given length, drawn to reach the edges of the quick
// conversions: integers just below and above 2^53, leading and trailing
// zeros, nines, and points anywhere (none, first, last, and two unless the
// run is to be plain, with one point at most).
std::string make_run(std::mt19937_64& random, std::size_t length, bool plain) {
    std::string run;
    const auto digit = [&] { return static_cast<char>('0' + random() % 10); };
    switch (random() % 8) {
    case 0:  // leading zeros, then digits
        run.assign(below(random, length + 1), '0');
        while (run.size() < length) run += digit();
        break;
    case 1:  // digits, then trailing zeros
        while (run.size() < length) run += run.size() < below(random, length + 1) ? digit() : '0';
        break;
    case 2: {  // near 2^53, within zeros
        const std::uint64_t near = (std::uint64_t{1} << 53) - 400 + random() % 800;
        std::string digits = std::to_string(near);
        if (random() % 4 == 0) digits = std::to_string(near / (1 + random() % 1000));
        run.assign(below(random, length + 1), '0');
        run += digits;
        while (run.size() < length) run += '0';
        run.resize(length);
        break;
    }
    case 3:  // nines
        run.assign(length, '9');
        if (random() % 2) run[below(random, length)] = digit();
        break;
    case 4:  // a one and zeros
        run.assign(length, '0');
        run[below(random, length)] = '1';
        break;
    default:
        while (run.size() < length) run += digit();
        break;
    }
    // Points: none, one anywhere (first and last included), or more.
    const std::uint64_t points = random() % 16;
    if (points < 10) {
        run[below(random, length)] = '.';
    } else if (points == 10 && length > 1 && !plain) {
        run[below(random, length)] = '.';
        run[below(random, length)] = '.';
    } else if (points == 11) {
        run[random() % 2 == 0 ? 0 : length - 1] = '.';
    }
    return run;
}

// Plain runs are at most 23 bytes long, which the scan converts in words;
// short ones at most 16, which the AVX2 scan converts four at a time.
std::size_t random_length(std::mt19937_64& random, bool plain, bool short_runs = false) {
    if (short_runs) return random() % 2 == 0 ? 1 + below(random, 16) : 12 + below(random, 5);
    switch (random() % 4) {
    case 0:
        return 1 + below(random, plain ? 23 : max_number_length);
    case 1:
        return 12 + below(random, 12);  // where the one-, two- and three-word paths meet
    default:
        return 1 + below(random, 24);
    }
}

// A plain run of 16 to 20 significant digits (at most 23 bytes) near a
// point halfway between two neighbouring values of a narrower format
// (float32 or a 2-byte one, binary16 down to its subnormals and up to the
// halfway point past its largest value), within 40 units in the last place
// of a double of it, where rounding to double first and then to the format
// can differ from a rounding straight to it: the narrow records of large
// integers are checked there.
std::string make_halfway_run(std::mt19937_64& random, precision format) {
    const int fraction_bits = format == precision::float32 ? 23 : static_cast<int>(fraction_bits_of(format));
    int exponent = format == precision::float16 ? static_cast<int>(below(random, 30)) - 14
                                                : static_cast<int>(below(random, 70)) - 30;
    double significand = static_cast<double>((std::uint64_t{1} << fraction_bits) + random() % (1u << fraction_bits));
    if (format == precision::float16 && random() % 8 == 0) {
        exponent = -14;
        significand = static_cast<double>(random() % (1u << fraction_bits));
    }
    const double unit = std::ldexp(1.0, exponent - fraction_bits);
    const double halfway = significand * unit + unit / 2;
    const double near = std::bit_cast<double>(std::bit_cast<std::uint64_t>(halfway) + random() % 81 - 40);
    const int whole_digits = near < 1 ? 1 : 1 + static_cast<int>(std::floor(std::log10(near)));
    const int leading_zeros = near < 1 ? -static_cast<int>(std::floor(std::log10(near))) - 1 : 0;
    int fraction_digits = std::max(0, 16 + static_cast<int>(below(random, 5)) - whole_digits + leading_zeros);
    fraction_digits = std::min(fraction_digits, 23 - 1 - whole_digits);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", fraction_digits, near);
    std::string run = text;
    if (random() % 4 == 0 && run.back() != '.') run.back() = static_cast<char>('0' + random() % 10);
    return run;
}

double from_chars_value(const std::string& run) {
    double value = 0;
    const auto result =
        std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::invalid_argument) return 0;
    if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return value;
}

struct record_format {
    precision record_precision;
    byte_order order;
};

std::string format_name(const record_format& format) {
    static const char* const names[] = {"float32", "float64", "float16", "bfloat16"};
    return std::string(names[static_cast<int>(format.record_precision)]) +
           (format.order == byte_order::big ? " big-endian" : "");
}

// Every record format, each of which the scans write from the same runs.
constexpr record_format every_format[] = {
    {precision::float64, byte_order::little}, {precision::float32, byte_order::little},
    {precision::float16, byte_order::little}, {precision::bfloat16, byte_order::little},
    {precision::float64, byte_order::big},    {precision::float32, byte_order::big},
    {precision::float16, byte_order::big},    {precision::bfloat16, byte_order::big},
};

struct difference {
    std::string run;
    std::string path;
    double expected;
    double got;
};

struct differential_result {
    std::uint64_t compared = 0;
    std::uint64_t in_place_runs = 0;  // runs both in-place conversions took
    std::vector<difference> differences;
};

// Scans runs joined by separators in every record format, on every vector
// path, and compares every record with the double of strtod rounded to its
// format, and every direct conversion with strtod and from_chars. Three
// batches in four are plain runs only, which the scan takes a window at a
// time, some of those short runs only, which the AVX2 scan takes four at a
// time, and some with half their runs near halfway points of a narrower
// format (make_halfway_run).
void compare_batch(std::mt19937_64& random, std::size_t runs, differential_result& result) {
    static constexpr char separators[] = {' ', '\n', '\t', ',', '-', '\r', ':', 'x'};
    static constexpr precision narrow_formats[] = {precision::float32, precision::float16, precision::bfloat16};
    const std::uint64_t kind = random() % 4;
    const bool plain = kind != 0;
    const bool short_runs = kind == 2 && random() % 2 == 0;
    const bool halfway = kind == 3;
    const precision halfway_format = narrow_formats[below(random, std::size(narrow_formats))];
    std::vector<std::string> batch;
    std::string text;
    for (std::size_t i = 0; i < runs; ++i) {
        batch.push_back(halfway && random() % 2 == 0
                            ? make_halfway_run(random, halfway_format)
                            : make_run(random, random_length(random, plain, short_runs), plain));
        text += batch.back();
        // One separator mostly, as in tables; now and then a few.
        text += separators[below(random, sizeof separators)];
        if (random() % 8 == 0) text += separators[below(random, sizeof separators)];
    }
    // In two blocks, so that runs meet a block end as well.
    const std::size_t cut = below(random, text.size() + 1);
    const std::vector<std::vector<char>> blocks = scanner_feed::cut_at(text, {cut, text.size()});
    const std::vector<vector_path> paths = runnable_paths();
    // Per format, the records of each path.
    std::vector<std::vector<char>> records(std::size(every_format) * paths.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const record_format& format = every_format[k / paths.size()];
        tool_settings settings;
        settings.precision = format.record_precision;
        settings.byte_order = format.order;
        const std::size_t record = record_size(format.record_precision);
        run_counters counters;
        records[k].assign(runs * record, 0);
        output_buffer out{nullptr, records[k], 0, false};
        number_scanner scanner;
        scanner.path = paths[k % paths.size()];
        scanner_feed::scan_blocks(scanner, settings, counters, out, blocks);
        if (out.used != runs * record) {
            result.differences.push_back({"(batch)",
                                          "record count, " + format_name(format) + ", " + path_name(scanner.path),
                                          double(runs), double(out.used / record)});
            return;
        }
    }
    for (std::size_t i = 0; i < runs; ++i) {
        const std::string& run = batch[i];
        const double expected = scan_model::run_value(run);
        const auto check = [&](const std::string& path, double got) {
            if (bits_of(got) != bits_of(expected)) result.differences.push_back({run, path, expected, got});
        };
        check("from_chars", from_chars_value(run));
        // Each record is the double rounded once more to its format.
        for (std::size_t k = 0; k < records.size(); ++k) {
            const record_format& format = every_format[k / paths.size()];
            char want[8];
            const std::size_t size = encode_record(expected, format.record_precision, want, format.order);
            const char* const got = records[k].data() + size * i;
            if (std::memcmp(got, want, size) != 0)
                result.differences.push_back({run,
                                              "scan_block " + format_name(format) + ", " +
                                                  path_name(paths[k % paths.size()]),
                                              decode_record(want, format.record_precision, format.order),
                                              decode_record(got, format.record_precision, format.order)});
        }
        check("number_value", number_value(run.data(), run.size()));
        // The word conversion reads 25 bytes from the run's start.
        std::uint64_t points = 0;
        for (std::size_t k = 0; k < run.size() && k < 64; ++k)
            if (run[k] == '.') points |= std::uint64_t{1} << k;
        if (run.size() <= 23 && (points & (points - 1)) == 0) {
            std::string padded = run + std::string(24, ' ');
            check("marked_run_value",
                  marked_run_value(padded.data(), static_cast<unsigned>(run.size()), points));
            check("marked_run_value_by_words",
                  marked_run_value_by_words(padded.data(), static_cast<unsigned>(run.size()), points));
            result.in_place_runs += 1;
        }
        result.compared += 1;
    }
}

TEST(number_conversion, quick_paths_match_strtod_and_from_chars) {
    std::setlocale(LC_NUMERIC, "C");
    const std::uint64_t count = sharded_run::case_count("TALLY_DIFFERENTIAL_COUNT", 300000);
    const std::vector<differential_result> results =
        sharded_run::run_in_batches<differential_result>(count, 4096, compare_batch);

    differential_result total;
    for (const differential_result& r : results) {
        total.compared += r.compared;
        total.in_place_runs += r.in_place_runs;
        total.differences.insert(total.differences.end(), r.differences.begin(), r.differences.end());
    }
    std::printf("compared %llu runs (%llu also through both in-place conversions), %zu differences\n",
                static_cast<unsigned long long>(total.compared),
                static_cast<unsigned long long>(total.in_place_runs), total.differences.size());
    EXPECT_EQ(total.compared, count);
    EXPECT_GT(total.in_place_runs, count / 3);
    for (const difference& d : total.differences)
        ADD_FAILURE() << d.path << " on \"" << d.run << "\": " << d.got << " instead of " << d.expected;
}

// The exact division for integers past 2^53 (17 to 19 digits) with up to 27
// digits after the point, on its own against from_chars: random integers of
// 17 to 19 digits and up to 2^64 - 1, integers near powers of two and ten,
// and exact ties between two doubles (an odd 54-bit integer times 2^j,
// written with -j digits after the point for j < 0) and their neighbours,
// each with the point anywhere it may go; those of up to 23 characters
// through the in-place conversion too, which tries a table product first.
// TALLY_WIDE_DECIMAL_COUNT sets the count for a long run.
struct wide_decimal_result {
    std::uint64_t compared = 0;
    std::uint64_t in_place = 0;  // also through the in-place conversion
    std::uint64_t ties = 0;
    std::vector<std::string> differences;
};

std::string decimal_text(std::uint64_t integer, unsigned fraction_digits) {
    std::string digits = std::to_string(integer);
    if (digits.size() <= fraction_digits) digits.insert(0, fraction_digits + 1 - digits.size(), '0');
    if (fraction_digits > 0) digits.insert(digits.size() - fraction_digits, 1, '.');
    return digits;
}

void compare_wide_decimals(std::mt19937_64& random, std::uint64_t count, wide_decimal_result& result) {
    constexpr std::uint64_t past_exact = (std::uint64_t{1} << 53) + 1;
    for (std::uint64_t i = 0; i < count && result.differences.size() < 20; ++i) {
        std::uint64_t integer;
        unsigned fraction_digits = static_cast<unsigned>(below(random, wide_exact_fraction_digits + 1));
        switch (random() % 4) {
        case 0: {  // a tie, or one off it
            const std::uint64_t odd = (std::uint64_t{1} << 53) | random() >> 11 | 1;  // 54 bits
            const int j = static_cast<int>(below(random, 15)) - 4;
            integer = j >= 0 ? odd << j : odd * integer_powers_of_five[static_cast<std::size_t>(-j)];
            fraction_digits = j >= 0 ? 0 : static_cast<unsigned>(-j);
            integer += random() % 3 - 1;
            result.ties += 1;
            break;
        }
        case 1: {  // near a power of two or ten
            const std::uint64_t power = random() % 2 == 0 ? std::uint64_t{1} << (54 + below(random, 10))
                                                          : integer_powers_of_ten[16 + below(random, 4)];
            integer = power + random() % 2001 - 1000;
            break;
        }
        default:  // any integer past 2^53
            integer = random();
            break;
        }
        if (integer < past_exact) integer += past_exact;
        const std::string text = decimal_text(integer, fraction_digits);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        const double got = wide_exact_decimal(integer, fraction_digits);
        if (bits_of(got) != bits_of(expected)) result.differences.push_back(text + " (exact division)");
        // In place, where the table product takes it first.
        if (text.size() <= 23) {
            const std::size_t point = text.find('.');
            const std::uint64_t points = point == std::string::npos ? 0 : std::uint64_t{1} << point;
            const std::string padded = text + std::string(24, ' ');
            const double in_place = marked_run_value(padded.data(), static_cast<unsigned>(text.size()), points);
            if (bits_of(in_place) != bits_of(expected)) result.differences.push_back(text + " (in place)");
            result.in_place += 1;
        }
        result.compared += 1;
    }
}

TEST(number_conversion, wide_exact_decimal_matches_from_chars) {
    if (!has_wide_exact_decimal) GTEST_SKIP() << "no 128-bit integers in this build";
    const std::uint64_t count = sharded_run::case_count("TALLY_WIDE_DECIMAL_COUNT", 300000);
    const std::vector<wide_decimal_result> results =
        sharded_run::run<wide_decimal_result>(count, compare_wide_decimals);
    wide_decimal_result total;
    for (const wide_decimal_result& r : results) {
        total.compared += r.compared;
        total.ties += r.ties;
        total.in_place += r.in_place;
        total.differences.insert(total.differences.end(), r.differences.begin(), r.differences.end());
    }
    std::printf("wide exact decimals: compared %llu (%llu at or next to a tie, %llu also in place), %zu differences\n",
                static_cast<unsigned long long>(total.compared), static_cast<unsigned long long>(total.ties),
                static_cast<unsigned long long>(total.in_place), total.differences.size());
    EXPECT_EQ(total.compared, count);
    EXPECT_GT(total.in_place, count / 2);
    for (const std::string& d : total.differences) ADD_FAILURE() << "\"" << d << "\"";
}

// Every length up to 255 and the edges of exactness, each checked on its own.
TEST(number_conversion, edges_of_the_quick_conversions) {
    std::vector<std::string> runs;
    for (std::size_t length = 1; length <= max_number_length; ++length) {
        // (Built by assignment: GCC 12 warns wrongly on adding strings here.)
        std::string run(length, '9');
        runs.push_back(run);
        run.assign(length, '0');
        run.back() = '7';
        runs.push_back(run);
        run.assign(length, '3');
        run.front() = '.';
        runs.push_back(run);
        run.assign(length, '1');
        run.back() = '.';
        runs.push_back(run);
        run.assign(length, '5');
        run.replace(0, length / 2, length / 2, '2');
        run[length / 2] = '.';
        runs.push_back(run);
    }
    for (const char* run : {"9007199254740992", "9007199254740993", "9007199254740991",
                            "900719925474099.3", "90071992547409.92", "0.9007199254740993",
                            "00000000009007199254740993", "9007199254740992.5",
                            "4503599627370497.5", "0.0000000000000000000001",
                            "0.00000000000000000000001", "1.0000000000000000000000",
                            "123456789012345.6", "12345678.9", "1234567.89", "99999999",
                            "999999999", "0.", ".", "..", "0", "00000000", ".00000000"})
        runs.push_back(run);
    for (const std::string& run : runs) {
        const double expected = scan_model::run_value(run);
        EXPECT_EQ(bits_of(number_value(run.data(), run.size())), bits_of(expected)) << run;
        EXPECT_EQ(bits_of(from_chars_value(run)), bits_of(expected)) << run;
        std::uint64_t points = 0;
        for (std::size_t k = 0; k < run.size() && k < 64; ++k)
            if (run[k] == '.') points |= std::uint64_t{1} << k;
        if (run.size() <= 23 && (points & (points - 1)) == 0) {
            const std::string padded = run + std::string(24, 'x');
            const unsigned length = static_cast<unsigned>(run.size());
            EXPECT_EQ(bits_of(marked_run_value(padded.data(), length, points)), bits_of(expected)) << run;
            EXPECT_EQ(bits_of(marked_run_value_by_words(padded.data(), length, points)), bits_of(expected))
                << run;
        }
    }
}

// ---- Marks ----------------------------------------------------------------

TEST(mark_chunk, marks_exactly_the_bytes) {
    struct kernel {
        const char* name;
        chunk_marks (*marks_of)(const char*);
        std::uint64_t (*feeds_of)(const char*);
    };
    std::vector<kernel> kernels{{"words", word_kernels::mark_chunk, word_kernels::line_feed_marks}};
#if TALLY_HAS_SSE2
    kernels.push_back({"sse2", sse2_kernels::mark_chunk, sse2_kernels::line_feed_marks});
#endif
#if TALLY_HAS_AVX2
    if (runs_vector_path(vector_path::avx2)) kernels.push_back({"avx2", avx2_kernels::marks_of, avx2_kernels::feeds_of});
#endif
    std::mt19937_64 random(7);
    const std::string alphabet = "0123456789../\n\r :-\x80\xff";
    for (int round = 0; round < 2000; ++round) {
        char bytes[chunk_size];
        for (char& c : bytes)
            c = random() % 4 == 0 ? static_cast<char>(random()) : alphabet[below(random, alphabet.size())];
        chunk_marks expected{0, 0, 0};
        std::uint64_t expected_feeds = 0;
        for (std::size_t i = 0; i < chunk_size; ++i) {
            const char c = bytes[i];
            const std::uint64_t bit = std::uint64_t{1} << i;
            if ((c >= '0' && c <= '9') || c == '.') expected.numbers |= bit;
            if (c == '.') expected.points |= bit;
            if (c == '\n' || c == '\r') expected.line_ends |= bit;
            if (c == '\n') expected_feeds |= bit;
        }
        for (const kernel& k : kernels) {
            const chunk_marks got = k.marks_of(bytes);
            EXPECT_EQ(got.numbers, expected.numbers) << k.name;
            EXPECT_EQ(got.points, expected.points) << k.name;
            EXPECT_EQ(got.line_ends, expected.line_ends) << k.name;
            EXPECT_EQ(k.feeds_of(bytes), expected_feeds) << k.name;
        }
    }
}

// ---- The block scan against the model -------------------------------------

// The real scan over the text cut into blocks, writing through a small
// buffer to a temporary file, so that flushes happen in the middle of blocks.
scan_model::scan_result real_scan(const std::string& text, const tool_settings& base,
                       const std::vector<std::size_t>& cuts, std::size_t buffer_size, vector_path path) {
    tool_settings settings = base;
    std::FILE* file = std::tmpfile();
    settings.output = file;
    std::vector<char> output_bytes(buffer_size);
    output_buffer out{file, output_bytes, 0, false};
    run_counters counters;
    number_scanner scanner;
    scanner.path = path;
    scan_end end = scan_end::more;
    std::size_t at = 0;
    for (std::size_t i = 0; i <= cuts.size() && end == scan_end::more; ++i) {
        const std::size_t length = i < cuts.size() ? std::min(cuts[i], text.size() - at) : text.size() - at;
        const std::vector<char> block(text.begin() + static_cast<std::ptrdiff_t>(at),
                                      text.begin() + static_cast<std::ptrdiff_t>(at + length));
        end = scan_block(scanner, settings, counters, out, block.data(), block.data() + block.size());
        at += length;
    }
    if (end == scan_end::more) end = finish_input(scanner, settings, counters, out);
    flush_output(out);
    scan_model::scan_result o;
    o.end = end;
    o.line = scanner.line;
    o.column = scanner.column;
    o.taken = counters.values_taken;
    o.written = counters.values_written;
    o.fault_line = scanner.rows.fault_line;
    o.fault_numbers = scanner.rows.fault_numbers;
    std::rewind(file);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) o.records.append(chunk, got);
    std::fclose(file);
    return o;
}

// Texts of every kind of byte: numbers short and long (255 and 256
// characters), runs of several points, line feeds and carriage returns in
// every order, and other separators. In a plain text most stretches hold
// plain runs only, as most texts do, with a long run or two points now and
// then.
std::string make_text(std::mt19937_64& random) {
    std::string text;
    const bool plain = random() % 2 == 0;
    // Short runs only (16 bytes at most) in some plain texts, as the AVX2
    // scan takes them.
    const bool short_runs = plain && random() % 2 == 0;
    const std::size_t pieces = 1 + below(random, 600);
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::uint64_t kind = plain && random() % 40 != 0 ? 6 + random() % 6 : random() % 12;
        switch (kind) {
        case 0:
            text += "\r\n";
            break;
        case 1:
            text += "\n\r\r";
            break;
        case 2:
            text += static_cast<char>(random() % 2 ? '\r' : '\n');
            break;
        case 3: {
            // Long runs, at line starts too; now and then one too long.
            const std::size_t lengths[] = {40, 63, 64, 65, 100, 254, 255, 255};
            if (random() % 2) text += '\n';
            text += std::string(lengths[below(random, 8)] + (random() % 200 == 0 ? 1 : 0), '7');
            break;
        }
        case 4:
            text += "1.2.3";
            break;
        case 5:
            text += static_cast<char>(random());  // any byte
            break;
        case 6:
            text += '\n';
            [[fallthrough]];
        default:
            text += make_run(random, 1 + below(random, short_runs ? 16 : 23), plain);
            break;
        }
        const char separators[] = {' ', ' ', '\t', ',', '-', 'a', '\0'};
        if (random() % 3 != 0) text += separators[below(random, sizeof separators)];
    }
    return text;
}

// The record formats besides little-endian binary32 and binary64.
constexpr record_format other_formats[] = {
    {precision::float16, byte_order::little}, {precision::bfloat16, byte_order::little},
    {precision::float16, byte_order::big},    {precision::bfloat16, byte_order::big},
    {precision::float32, byte_order::big},    {precision::float64, byte_order::big},
};

// Texts of rows for -linelength: lines of `length` numbers (runs as
// make_text draws them, now and then one of 64 bytes or more) between
// separators, ended by a line feed or a carriage return and a line feed,
// among blank lines and lines of words; about one line in as many as there
// are holds a number more or fewer, so that a fault falls anywhere, or
// nowhere, and some texts end without a line feed.
std::string make_rows_text(std::mt19937_64& random, std::int64_t length) {
    static const char* const separators[] = {" ", ",", ", ", "\t", "-", " x=", ";"};
    std::string text;
    const bool plain = random() % 2 == 0;
    const std::size_t lines = 1 + below(random, length > 8 ? 60 : 300);
    for (std::size_t i = 0; i < lines; ++i) {
        switch (random() % 16) {
        case 0:
            text += random() % 2 ? "\n" : "  \r\n";
            continue;
        case 1:
            text += "words, only words\n";
            continue;
        default:
            break;
        }
        std::int64_t numbers = length;
        if (below(random, lines) == 0) numbers += random() % 2 ? 1 : -1;
        for (std::int64_t k = 0; k < numbers; ++k) {
            if (k != 0 || random() % 4 == 0) text += separators[below(random, std::size(separators))];
            text += random() % 40 == 0 ? std::string(64 + below(random, 192), '7')
                                       : make_run(random, 1 + below(random, plain ? 23 : 30), plain);
        }
        if (random() % 8 == 0) text += ' ';
        text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    if (random() % 4 == 0 && !text.empty()) text.pop_back();
    return text;
}

// The real scan in random blocks against the model, on every vector path.
void expect_scan_matches_the_model(const std::string& text, const tool_settings& settings,
                                   std::mt19937_64& random, const std::string& where) {
    std::vector<std::size_t> cuts;
    for (std::size_t n = below(random, 4); n > 0; --n) cuts.push_back(below(random, text.size() + 1));
    const std::size_t buffer_sizes[] = {8, 24, 64, 1000, 1 << 16};
    const std::size_t buffer_size = buffer_sizes[below(random, 5)];

    const scan_model::scan_result expected = scan_model::scan_text(text, settings);
    for (const vector_path path : runnable_paths()) {
        const scan_model::scan_result got = real_scan(text, settings, cuts, buffer_size, path);
        // Where a stopped scan leaves its position is not used; compare
        // it only for scans that ran to their end or to a report.
        const bool positions = expected.end == scan_end::more || expected.end == scan_end::number_too_long;
        const std::string at = where + ", " + path_name(path);
        EXPECT_EQ(got.end, expected.end) << at;
        EXPECT_TRUE(got.records == expected.records) << at;
        EXPECT_EQ(got.taken, expected.taken) << at;
        EXPECT_EQ(got.written, expected.written) << at;
        if (positions) {
            EXPECT_EQ(got.line, expected.line) << at;
            EXPECT_EQ(got.column, expected.column) << at;
        }
        if (expected.end == scan_end::row_fault) {
            EXPECT_EQ(got.fault_line, expected.fault_line) << at;
            EXPECT_EQ(got.fault_numbers, expected.fault_numbers) << at;
        }
    }
}

// TALLY_SCAN_ROUNDS sets the number of texts for a long run.
TEST(scan_block, matches_the_byte_by_byte_rules) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(99);
    const std::uint64_t rounds = sharded_run::case_count("TALLY_SCAN_ROUNDS", 2000);
    for (std::uint64_t round = 0; round < rounds; ++round) {
        const std::string text = make_text(random);
        tool_settings settings;
        settings.precision = random() % 2 ? precision::float32 : precision::float64;
        if (random() % 3 == 0) settings.seek = static_cast<std::int64_t>(random() % 100);
        if (random() % 3 == 0) settings.count = static_cast<std::int64_t>(random() % 400);
        if (random() % 4 == 0) settings.line_length = static_cast<std::int64_t>(random() % 4);
        // The text in the drawn precision, and again in one of the other
        // record formats, taken in turn.
        tool_settings other = settings;
        other.precision = other_formats[round % std::size(other_formats)].record_precision;
        other.byte_order = other_formats[round % std::size(other_formats)].order;
        for (const tool_settings& format : {settings, other})
            expect_scan_matches_the_model(text, format, random,
                                          "round " + std::to_string(round) + ", " +
                                              std::to_string(record_size(format.precision)) + "-byte " +
                                              (format.byte_order == byte_order::big ? "big-endian" : "little-endian"));
    }
}

// Texts of rows with -linelength, a fault anywhere or none; as many texts
// as TALLY_SCAN_ROUNDS says, over the same lengths of rows.
TEST(scan_block, rows_match_the_byte_by_byte_rules) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(98);
    const std::uint64_t rounds = sharded_run::case_count("TALLY_SCAN_ROUNDS", 2000);
    std::uint64_t faults = 0;
    for (std::uint64_t round = 0; round < rounds; ++round) {
        tool_settings settings;
        settings.line_length = 1 + static_cast<std::int64_t>(below(random, random() % 4 == 0 ? 70 : 8));
        const std::string text = make_rows_text(random, settings.line_length);
        settings.precision = random() % 2 ? precision::float32 : precision::float64;
        if (random() % 4 == 0) settings.seek = static_cast<std::int64_t>(random() % 300);
        if (random() % 4 == 0) settings.count = static_cast<std::int64_t>(random() % 3000);
        faults += scan_model::scan_text(text, settings).end == scan_end::row_fault;
        expect_scan_matches_the_model(text, settings, random, "round " + std::to_string(round));
    }
    // Both texts with a row fault and texts without one are scanned.
    EXPECT_GT(faults, rounds / 5);
    EXPECT_LT(faults, rounds * 4 / 5);
}

}  // namespace
