// The number scanner: conversion of digit runs, and the same values and
// positions whatever the block boundaries of the input.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "entry_points.h"
#include "run_value.h"
#include "scan.h"
#include "scanner_feed.h"

namespace {

using namespace tally;

double value_of(const std::string& digits) { return number_value(digits.data(), digits.size()); }

TEST(number_value, longest_leading_decimal) {
    const struct {
        const char* digits;
        double value;
    } cases[] = {
        {"0", 0},         {"7", 7},          {"007", 7},     {"2.5", 2.5},     {"5.", 5},
        {".5", 0.5},      {".", 0},          {"...", 0},     {"..5", 0},       {"1.2.3", 1.2},
        {"192.168.0.1", 192.168}, {"0.1", 0.1}, {"000.000", 0},
        {"9007199254740993", 9007199254740992.0},  // a tie between doubles goes to even
    };
    for (const auto& c : cases) EXPECT_EQ(value_of(c.digits), c.value) << c.digits;
}

// 255 characters: a first character, a filling, and a last character.
std::string run_of_255(char first, char fill, char last) {
    std::string run(max_number_length, fill);
    run.front() = first;
    run.back() = last;
    return run;
}

TEST(number_value, extremes_of_255_characters) {
    // Finite in double precision; only binary32 overflows.
    EXPECT_EQ(value_of(run_of_255('9', '9', '9')), 1e255);
    EXPECT_EQ(value_of(std::string(400, '9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(value_of(run_of_255('0', '0', '1')), 1);
    EXPECT_EQ(value_of(run_of_255('1', '0', '0')), 1e254);
    EXPECT_EQ(value_of(run_of_255('.', '0', '1')), 1e-254);
    EXPECT_EQ(value_of(run_of_255('.', '0', '0')), 0);
}

TEST(number_value, correctly_rounded_whatever_the_locale) {
    // The C library's strtod rounds correctly in the C locale: the reference.
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 20000; ++i) {
        const std::size_t length = 1 + static_cast<std::size_t>(random() % max_number_length);
        std::string digits;
        for (std::size_t k = 0; k < length; ++k) digits += static_cast<char>('0' + random() % 10);
        if (random() % 2) digits[static_cast<std::size_t>(random() % length)] = '.';
        EXPECT_EQ(value_of(digits), std::strtod(digits.c_str(), nullptr)) << digits;
    }
    // A locale with a decimal comma changes nothing, when the machine has one.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(value_of("2.5"), 2.5);
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(number_value, single_precision_rounds_the_double_once_more) {
    // Just above the midpoint of 1 and the next binary32, but its nearest
    // double is the midpoint itself, which rounds to even: 1.
    const std::string text = "1.000000059604644775390625000000001";
    EXPECT_EQ(value_of(text), 1 + std::ldexp(1.0, -24));
    char record[4];
    encode_record(value_of(text), precision::float32, record);
    float single;
    std::memcpy(&single, record, sizeof single);
    EXPECT_EQ(single, 1.0f);
    EXPECT_NE(std::strtof(text.c_str(), nullptr), 1.0f);  // a direct rounding differs
}

struct scan_result {
    std::string records;
    scan_end end;
    std::int64_t line;
    std::int64_t column;
    std::int64_t taken;
};

// Scans text cut into blocks at the given lengths (the rest in one block),
// then finishes the input, in double precision.
scan_result scan_in_blocks(const std::string& text, const std::vector<std::size_t>& cuts,
                           std::int64_t seek = -1, std::int64_t count = -1) {
    tool_settings settings;
    settings.precision = precision::float64;
    settings.seek = seek;
    settings.count = count;
    run_counters counters;
    std::vector<char> output_bytes(1 << 20);
    output_buffer out{nullptr, output_bytes, 0, false};
    number_scanner scanner;
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const std::size_t length : cuts) ends.push_back(at = std::min(at + length, text.size()));
    ends.push_back(text.size());
    const scan_end end = scanner_feed::scan_blocks(scanner, settings, counters, out, scanner_feed::cut_at(text, ends));
    return {std::string(out.bytes.data(), out.used), end, scanner.line, scanner.column,
            counters.values_taken};
}

std::string records_of(const std::vector<double>& values) {
    std::string bytes;
    for (const double value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

// Texts for the block scan, each with what it gives: the values, how the
// scan ends, and (for an over-long number) the report position.
struct scan_case {
    const char* name;
    std::string text;
    std::vector<double> values;
    scan_end end = scan_end::more;
    std::int64_t line = 0;
    std::int64_t column = 0;
};

const scan_case scan_cases[] = {
    {"line_ended", "1 2 3\n", {1, 2, 3}},
    {"last_number_pending_at_the_end", "1 2 3", {1, 2, 3}},
    {"last_of_longer_numbers_pending", "10 20 30", {10, 20, 30}},
    {"signs_exponents_points_dates",
     "-2.5 +7 6.02e23 1.2.3 192.168.0.1 5. .5 . ... 007 2024-01-15 1,000\n",
     {2.5, 7, 6.02, 23, 1.2, 192.168, 5, 0.5, 0, 0, 7, 2024, 1, 15, 1, 0}},
    {"carriage_returns", "1\r\n2\r\n\r\r3.25\r\n", {1, 2, 3.25}},
    {"longest_numbers", std::string(255, '9') + " " + std::string(255, '.') + "\n" + std::string(255, '1'),
     {1e255, 0, number_value(std::string(255, '1').data(), 255)}},
    {"too_long_after_carriage_returns", "x\n\r\r" + std::string(256, '4'), {}, scan_end::number_too_long, 1,
     256},
    {"too_long_after_a_long_one", "12 " + std::string(200, '5') + "\n\r" + std::string(256, '6') + " 9",
     {12, number_value(std::string(200, '5').data(), 200)}, scan_end::number_too_long, 1, 256},
    {"zero_and_high_bytes", std::string("\0" "1\xff" "2\x80.3", 8), {1, 2, 0.3}},
};

TEST(scan_block, same_result_whatever_the_block_boundaries) {
    for (const scan_case& c : scan_cases) {
        const std::string& text = c.text;
        const scan_result whole = scan_in_blocks(text, {});
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            for (const std::vector<std::size_t>& cuts :
                 {std::vector<std::size_t>{cut}, std::vector<std::size_t>{cut, 1, 2, 3}}) {
                const scan_result split = scan_in_blocks(text, cuts);
                EXPECT_EQ(split.records, whole.records) << c.name << " cut " << cut;
                EXPECT_EQ(split.end, whole.end) << c.name << " cut " << cut;
                EXPECT_EQ(split.line, whole.line) << c.name << " cut " << cut;
                EXPECT_EQ(split.column, whole.column) << c.name << " cut " << cut;
            }
        }
        const scan_result bytewise = scan_in_blocks(text, std::vector<std::size_t>(text.size(), 1));
        EXPECT_EQ(bytewise.records, whole.records) << c.name;
        EXPECT_EQ(bytewise.column, whole.column) << c.name;
    }
}

TEST(scan_block, values_and_positions) {
    for (const scan_case& c : scan_cases) {
        const scan_result got = scan_in_blocks(c.text, {});
        EXPECT_EQ(got.records, records_of(c.values)) << c.name;
        EXPECT_EQ(got.end, c.end) << c.name;
        if (c.end == scan_end::number_too_long) {
            EXPECT_EQ(got.line, c.line) << c.name;
            EXPECT_EQ(got.column, c.column) << c.name;
        }
    }
}

TEST(scan_block, window_stops_on_the_value_after_the_count) {
    const scan_result stopped = scan_in_blocks("10 20 30 40 50 60 70\n", {4}, 2, 3);
    EXPECT_EQ(stopped.end, scan_end::stop);
    EXPECT_EQ(stopped.records, records_of({30, 40, 50}));
    EXPECT_EQ(stopped.taken, 6);

    const scan_result none = scan_in_blocks("10 20\n", {}, 5, 0);
    EXPECT_EQ(none.end, scan_end::stop);
    EXPECT_EQ(none.taken, 1);
    EXPECT_EQ(none.records, "");
}

// A path without a row of its own would quietly run the portable loops, and
// the tests of that path would prove nothing of its own.
TEST(pack_entry_points, a_row_for_each_path_the_build_holds) {
    for (const vector_path path : best_first_paths) {
        const pack_entry_points& row = pack_entry_points_for(path);
        EXPECT_EQ(row.path, path);
        for (const auto* loops : {row.plain_windows, row.plain_rows})
            for (const plain_window_loop loop : *loops) EXPECT_NE(loop, nullptr);
        for (const auto* loops : {row.scientific_windows, row.scientific_rows})
            for (const scientific_window_loop loop : *loops) EXPECT_NE(loop, nullptr);
    }
    if (!build_has_avx2) {
        EXPECT_EQ(pack_entry_points_for(vector_path::avx2).path, vector_path::portable);
    }
}

}  // namespace
