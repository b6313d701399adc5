// tallypack -scientific's conversion against the C library's strtod, on
// random numbers of every shape: signs, long and short mantissas, leading
// and trailing zeros, points anywhere, exponents of any length and value,
// printed doubles, and decimals within a hair of a halfway point between two
// doubles. Each number is converted on its own (the quick way and the
// library's way) and within a text of mixed separators cut into blocks.
//
// CI runs a fixed seed and size; set TALLY_SCIENTIFIC_COUNT to a number of
// numbers for a longer run, spread over the machine's cores (sharded_run.h).
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decimal_value.h"
#include "record_reference.h"
#include "scanner_feed.h"
#include "scientific.h"
#include "sharded_run.h"

namespace {

using namespace tally;
using sharded_run::below;
using sharded_run::bits_of;

std::string digits(std::mt19937_64& random, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
}

// A double of any class but NaN, from random bits.
double random_double(std::mt19937_64& random) {
    for (;;) {
        std::uint64_t bits = random();
        switch (random() % 8) {
        case 0: bits &= 0x800fffffffffffff; break;  // subnormal or zero
        case 1: bits = (bits & 0x800fffffffffffff) | (std::uint64_t{0x7fe} << 52); break;  // the largest
        case 2: bits = (bits & 0x80000000000fffff) | (std::uint64_t{0x3ff} << 52); break;  // short mantissas
        default: break;
        }
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) return value;
    }
}

// The mantissa and exponent drawn apart, to reach every road of the
// conversion: exact integers and powers, 17 to 19 digits, more than 19,
// zeros before and after, and exponents near and beyond the range.
std::string made_number(std::mt19937_64& random) {
    std::string text;
    if (random() % 2) text += random() % 2 ? '-' : '+';
    std::string mantissa;
    switch (random() % 6) {
    case 0: mantissa = digits(random, 1 + below(random, 8)); break;
    case 1: mantissa = digits(random, 15 + below(random, 6)); break;  // near 2^53 and 19 digits
    case 2: mantissa = digits(random, 20 + below(random, 60)); break;
    case 3: mantissa = std::string(below(random, 30), '0') + digits(random, 1 + below(random, 20)); break;
    case 4: mantissa = digits(random, 1 + below(random, 19)) + std::string(below(random, 30), '0'); break;
    default: mantissa = std::to_string((std::uint64_t{1} << 53) - 50 + random() % 100); break;
    }
    // A point anywhere, or none.
    const std::size_t point = below(random, mantissa.size() + 2);
    if (point <= mantissa.size()) mantissa.insert(point, 1, '.');
    if (mantissa == ".") mantissa = "0.";
    text += mantissa;
    if (random() % 4 != 0) {
        text += random() % 2 ? 'e' : 'E';
        const int sign = static_cast<int>(random() % 3);
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        std::string exponent;
        switch (random() % 5) {
        case 0: exponent = std::to_string(below(random, 23)); break;
        case 1: exponent = std::to_string(280 + below(random, 70)); break;  // the edges of the range
        case 2: exponent = std::to_string(below(random, 400)); break;
        case 3: exponent = std::string(below(random, 40), '0') + std::to_string(below(random, 330)); break;
        default: exponent = digits(random, 1 + below(random, 30)); break;  // any length
        }
        text += exponent;
    }
    if (text.size() > max_number_length) text.resize(max_number_length);
    // A cut may leave a trailing e or sign, which is then not part of it.
    while (!text.empty() && (text.back() == 'e' || text.back() == 'E' || text.back() == '-' || text.back() == '+'))
        text.pop_back();
    if (text.empty() || text.find_first_of("0123456789") == std::string::npos) text = "0";
    return text;
}

// A number within a hair of the point halfway between two neighbouring
// doubles, written with many digits: above, at or below it.
std::string near_halfway(std::mt19937_64& random) {
    const double value = std::fabs(random_double(random));
    const double next = std::nextafter(value, INFINITY);
    if (!std::isfinite(next)) return "1";
    const long double halfway = (static_cast<long double>(value) + next) / 2;
    char text[128];
    std::snprintf(text, sizeof text, "%.*Le", static_cast<int>(17 + below(random, 40)), halfway);
    std::string number = text;
    // Nudge the last mantissa digit one up or down, or leave it.
    const std::size_t e = number.find('e');
    const int nudge = static_cast<int>(random() % 3);
    if (nudge != 0 && e != std::string::npos && e > 2) {
        char& last = number[e - 1];
        if (nudge == 1 && last < '9') last += 1;
        if (nudge == 2 && last > '0') last -= 1;
    }
    return number;
}

// The same for the point halfway between two neighbouring floats, which a
// double can hold: written with 17 significant digits, its double is often
// the halfway point itself, which then rounds to the even float.
std::string near_float_halfway(std::mt19937_64& random) {
    std::uint32_t bits = static_cast<std::uint32_t>(random()) & 0x7fffffff;
    if (random() % 4 == 0) bits &= 0x007fffff;  // subnormal
    if (bits >= 0x7f7fffff) bits = 0x3f800000;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    double halfway = (static_cast<double>(value) + std::nextafter(value, INFINITY)) / 2;
    // Or halfway between two neighbouring values of a 2-byte format, from
    // the least subnormals to the halfway point past the largest finite one.
    if (random() % 2 == 0) {
        const bool half = random() % 2 == 0;
        const auto pattern = static_cast<std::uint16_t>(random() % (half ? 0x7c00 : 0x7f80));
        const auto value_of = [&](int bits) {
            const auto pattern16 = static_cast<std::uint16_t>(bits);
            return half ? float16_value(pattern16) : bfloat16_value(pattern16);
        };
        const double low = value_of(pattern);
        // Past the largest finite value, the next power of two.
        const double high = std::isinf(value_of(pattern + 1)) ? 2 * low - value_of(pattern - 1) : value_of(pattern + 1);
        halfway = (low + high) / 2;
    }
    char text[64];
    std::snprintf(text, sizeof text, random() % 2 ? "%.17g" : "%.16e", halfway);
    std::string number = text;
    const std::size_t e = number.find_first_of("e");
    const std::size_t last = (e == std::string::npos ? number.size() : e) - 1;
    const int nudge = static_cast<int>(random() % 3);
    if (nudge == 1 && number[last] < '9') number[last] += 1;
    if (nudge == 2 && number[last] > '0') number[last] -= 1;
    return (random() % 2 ? "-" : "") + number;
}

std::string random_number(std::mt19937_64& random) {
    switch (random() % 6) {
    case 0: {
        char text[64];
        static const char* const formats[] = {"%.17g", "%.9g", "%g", "%.15g", "%.16e", "%.3e"};
        std::snprintf(text, sizeof text, formats[below(random, std::size(formats))], random_double(random));
        return text;
    }
    case 1: return near_halfway(random);
    default: return made_number(random);
    }
}

// A number of the shapes programs print and of those close to them, which
// the scan reads a whole window at a time when every number in it has one:
// up to 19 significant digits after any number of leading zeros, a point
// anywhere or none, and an exponent of 1 to 4 digits or none.
std::string usual_number(std::mt19937_64& random) {
    if (random() % 8 == 0) return near_float_halfway(random);
    if (random() % 3 == 0) {
        char text[64];
        static const char* const formats[] = {"%.17g", "%.9g", "%g", "%.16e", "%.3e", "%.1f"};
        std::snprintf(text, sizeof text, formats[below(random, std::size(formats))], random_double(random));
        return text;
    }
    std::string text;
    if (random() % 2) text += random() % 2 ? '-' : '+';
    std::string mantissa = std::string(random() % 4 == 0 ? below(random, 40) : 0, '0') + digits(random, 1 + below(random, 19));
    const std::size_t point = below(random, mantissa.size() + 2);
    if (point <= mantissa.size()) mantissa.insert(point, 1, '.');
    if (mantissa == ".") mantissa = "0";
    text += mantissa;
    if (random() % 2) {
        text += random() % 2 ? 'e' : 'E';
        if (random() % 2) text += random() % 2 ? '-' : '+';
        text += digits(random, 1 + below(random, 4));
    }
    return text;
}

// The 32-bit x86 standard library is built for the x87 unit, and its
// from_chars then rounds twice on its own quick path (a significand up to
// 2^53 times a power of ten up to 10^22), so it can be one unit off where the
// scanner's quick paths answer first. Where the scanner does hand a number
// to it (over 19 digits), it computes in integers and is exact.
bool library_is_exact_for(const std::string& number) {
    if (sizeof(void*) == 8) return true;
    double value;
    return !quick_decimal_value(decimal_parts_of(number.data(), number.size()), value);
}

struct difference {
    std::string number;
    const char* path;
    double expected;
    double got;
};

struct differential_result {
    std::uint64_t compared = 0;
    std::vector<difference> differences;
};

// Separators that let a sign belong to the number after them, alone and mixed.
const char* const separators[] = {" ", ",", "\n", "\t", ";", "\r\n", ", ", " ;\t", "|", "=", "(", "  "};

void compare_batch(std::mt19937_64& random, std::size_t count, differential_result& result) {
    std::vector<std::string> numbers;
    std::string text;
    // Every other batch of usual numbers only.
    const bool usual_only = random() % 2 == 0;
    for (std::size_t i = 0; i < count; ++i) {
        numbers.push_back(usual_only ? usual_number(random) : random_number(random));
        text += numbers.back();
        text += separators[below(random, std::size(separators))];
    }
    tool_settings settings;
    settings.scientific = true;
    // Every other batch of big-endian records.
    settings.byte_order = random() % 2 == 0 ? byte_order::big : byte_order::little;
    // In three blocks, so that numbers meet block ends as well.
    std::size_t cuts[] = {below(random, text.size() + 1), below(random, text.size() + 1)};
    if (cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    const std::vector<std::vector<char>> blocks = scanner_feed::cut_at(text, {cuts[0], cuts[1], text.size()});
    // The scan on each vector path the processor runs, to doubles and to
    // floats, whose records round the double once more.
    struct scan {
        const char* name;
        precision record_precision;
        std::vector<char> records;
    };
    std::vector<scan> scans;
    for (const vector_path path : {vector_path::portable, vector_path::avx2}) {
        if (!runs_vector_path(path)) continue;
        for (const precision record_precision :
             {precision::float64, precision::float32, precision::float16, precision::bfloat16}) {
            const std::size_t size = record_size(record_precision) * count;
            settings.precision = record_precision;
            run_counters counters;
            std::vector<char> output_bytes(size);
            output_buffer out{nullptr, output_bytes, 0, false};
            scientific_scanner scanner;
            scanner.path = path;
            scanner_feed::scan_blocks(scanner, settings, counters, out, blocks);
            if (out.used != size) {
                result.differences.push_back({"(batch)", "record count", double(size), double(out.used)});
                return;
            }
            const char* const names[2][4] = {
                {"scan to float32 (portable)", "scan (portable)", "scan to float16 (portable)",
                 "scan to bfloat16 (portable)"},
                {"scan to float32 (AVX2)", "scan (AVX2)", "scan to float16 (AVX2)", "scan to bfloat16 (AVX2)"}};
            const char* name = names[path == vector_path::avx2][static_cast<int>(record_precision)];
            scans.push_back({name, record_precision, std::move(output_bytes)});
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& number = numbers[i];
        const double expected = std::strtod(number.c_str(), nullptr);
        const auto check = [&](const char* path, double got) {
            if (bits_of(got) != bits_of(expected)) result.differences.push_back({number, path, expected, got});
        };
        for (const scan& scanned : scans) {
            const std::size_t size = record_size(scanned.record_precision);
            const char* const got = scanned.records.data() + size * i;
            if (scanned.record_precision != precision::float64) {
                // The narrower records round the double once more.
                const std::string want =
                    record_reference::record(expected, scanned.record_precision, settings.byte_order);
                if (std::memcmp(got, want.data(), size) != 0)
                    result.differences.push_back({number, scanned.name,
                                                  decode_record(want.data(), scanned.record_precision,
                                                                settings.byte_order),
                                                  decode_record(got, scanned.record_precision, settings.byte_order)});
                continue;
            }
            check(scanned.name, decode_record(got, precision::float64, settings.byte_order));
        }
        check("decimal_number_value", decimal_number_value(number.data(), number.size()));
        if (library_is_exact_for(number))
            check("library_decimal_value", library_decimal_value(number.data(), number.size()));
        result.compared += 1;
    }
}

TEST(scientific_conversion, matches_strtod_on_numbers_of_every_shape) {
    std::setlocale(LC_NUMERIC, "C");
    const std::uint64_t count = sharded_run::case_count("TALLY_SCIENTIFIC_COUNT", 300000);
    const std::vector<differential_result> results =
        sharded_run::run_in_batches<differential_result>(count, 4096, compare_batch);
    std::uint64_t compared = 0;
    for (const differential_result& r : results) {
        compared += r.compared;
        for (const difference& d : r.differences)
            ADD_FAILURE() << d.path << " of \"" << d.number << "\": " << d.got << ", strtod "
                          << d.expected;
    }
    std::printf("numbers compared with strtod: %llu\n", static_cast<unsigned long long>(compared));
}

// The roads of the conversion at their edges, where a quick path must give
// way to a slower one.
TEST(scientific_conversion, edges_of_the_quick_paths) {
    std::setlocale(LC_NUMERIC, "C");
    const char* const numbers[] = {
        "9007199254740992", "9007199254740993", "9007199254740993e0", "-9007199254740993.0000000001",
        "1e22", "1e23", "9007199254740992e22", "9007199254740992e-22", "1e-22", "1e-23",
        "18446744073709551615", "18446744073709551616", "9999999999999999999", "99999999999999999999",
        "1e308", "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308",
        "2.2250738585072011e-308", "2.2250738585072012e-308", "4.9406564584124654e-324",
        "2.4703282292062328e-324", "2.4703282292062327e-324", "1e-342", "1e-343", "1e309",
        "7.2057594037927933e16", "0.1", "0.3", "2.5", "3.5", "9007199254740993.5",
        "4503599627370496.5", "4503599627370497.5", "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126",
        "8.98846567431157953864652595394512366e307", "123456789012345678901234567890e-10",
        "0.000000000000000000000000000000000000000000001e+10", "-0.0e-999",
    };
    for (const char* number : numbers) {
        const double expected = std::strtod(number, nullptr);
        EXPECT_EQ(bits_of(decimal_number_value(number, std::strlen(number))), bits_of(expected)) << number;
        if (library_is_exact_for(number)) {
            EXPECT_EQ(bits_of(library_decimal_value(number, std::strlen(number))), bits_of(expected)) << number;
        }
    }
}

}  // namespace
