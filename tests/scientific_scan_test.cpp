// tallypack -scientific's window scan: numbers at the limits of the shape a
// window converts at once and tokens of every other shape among them; and
// random texts against the look-ahead reader, cut into random blocks,
// through the scan and the loop.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "scientific_harness.h"

namespace {

using namespace tally;
using sharded_run::below;
using scientific_harness::expected_for;
using scientific_harness::run_loop;
using scientific_harness::scan_in_blocks;
using scientific_harness::scan_outcome;
using scientific_harness::scientific_double;

// Every record format, each of which the window scan must read as the byte
// scan does.
constexpr precision all_precisions[] = {precision::float64, precision::float32, precision::float16,
                                        precision::bfloat16};

// Numbers at the limits of the shape a window of numbers is converted in
// at once (up to 19 significant digits after up to 12 leading zeros, 4
// exponent digits), and just past them, each among numbers of that shape.
TEST(scientific_scan, numbers_at_the_limits_of_the_window_shape) {
    const std::string zeros_12(12, '0');
    const std::string numbers[] = {
        "1234567890123456789", "1.234567890123456789", "-123456789.0123456789", "12345678901234567890",
        "18446744073709551615", "18446744073709551616", "0.00000000001234567890123456789",
        zeros_12 + "9999999999999999999", "0" + zeros_12 + "9999999999999999999", "." + zeros_12 + "1234567890123456789",
        "10000000000000000000000000000000", "100000000000000000000000000000000", "1e1234", "-1.5e-1234",
        "1e10000", "2E+00001", "-2.5e-10001",
    };
    const std::string others = "-1.5,2.25e-3,7;+0.125 ";
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        // Far enough from the start for the window scan to take it.
        std::string text;
        for (int i = 0; i < 6; ++i) text += others;
        text += number + ",";
        for (int i = 0; i < 4; ++i) text += others;
        for (const precision record_precision : all_precisions) {
            tool_settings settings = scientific_double();
            settings.precision = record_precision;
            const std::vector<std::uint64_t> want = expected_for(text, settings).outcome.values;
            ASSERT_EQ(want.size(), 41u);
            const double value = std::strtod(number.c_str(), nullptr);
            EXPECT_EQ(want[24], scientific_harness::expected_record_bits(value, settings));
            EXPECT_EQ(scan_in_blocks(text, {}, settings).values, want);
        }
    }
}

// Tokens of every other shape, each among numbers of the usual shape, so
// that the window it is in must be found not to be usual.
TEST(scientific_scan, tokens_of_other_shapes_among_usual_numbers) {
    const char* const tokens[] = {
        ".e5", "-.e5", "-e5", "e5", "+e-5", "5e", "5e+", "5E-", ".", "-.", "-", "+", "..5", "1..2", "1.2.3",
        "1.2.3e4", "1e5.5", "1e.5", "1e5e5", "1ee5", "1e+-5", "1e5-3", "5-3", "5+", "+-3", "--3", "1.e", "-5.",
    };
    const std::string others = "-1.5,2.25e-3,7;+0.125 ";
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        std::string text;
        for (int i = 0; i < 6; ++i) text += others;
        text += std::string(token) + ",";
        for (int i = 0; i < 4; ++i) text += others;
        for (const precision record_precision : all_precisions) {
            tool_settings settings = scientific_double();
            settings.precision = record_precision;
            EXPECT_EQ(scan_in_blocks(text, {}, settings).values, expected_for(text, settings).outcome.values);
        }
    }
}

// ---- Random texts against the look-ahead reader -----------------------------

// Texts made of the bytes that matter: digits, points, signs, e, the letters
// of the words, other letters and separators, line ends, high bytes, with
// now and then a long run that reaches the 255-character limit.
std::string random_text(std::mt19937_64& random) {
    static const std::string pieces[] = {
        "0", "1", "5", "9", "7", ".", "-", "+", "e", "E", "i", "n", "f", "a", "t", "y", "I", "N",
        "F", "A", "x", " ", ",", "\n", "\r", "\t", "\xe9", "(", "inf", "nan", "infinity", "INF",
        "1e5", "-2.5e-3", "e+", "e-", "..", "00", "123456789",
    };
    std::string text;
    const std::size_t length = 1 + below(random, random() % 8 == 0 ? 600 : 60);
    while (text.size() < length) {
        if (random() % 64 == 0) {
            const std::size_t run = 240 + below(random, 30);
            for (std::size_t i = 0; i < run; ++i)
                text += random() % 16 == 0 ? '.' : static_cast<char>('0' + random() % 10);
        } else {
            text += pieces[below(random, std::size(pieces))];
        }
    }
    return text;
}

// The number of random texts: TALLY_SCIENTIFIC_TEXT_COUNT for a longer run.
std::uint64_t random_text_count() {
    return sharded_run::case_count("TALLY_SCIENTIFIC_TEXT_COUNT", 20000);
}

// Long texts, mostly of numbers in the usual shapes between separators, so
// that the scan goes 64 bytes at a time, with now and then a piece that
// sends a window or a token to the byte scan.
std::string random_long_text(std::mt19937_64& random) {
    static const std::string odd[] = {
        "inf", "-nan", "Infinity", " in ", "T-5", "x-3", "1.2.3e5", "1e+-3", "1e", "e-", "5..e3",
        "--3", "-.5", "..", "abc", "\n\r", "1e5e5", "0000000000000000000000012.5", "1e00005",
        "12345678901234567890123", std::string(70, '7'), std::string(80, '.'), "\xe9-2",
        "2026-03-01", "10-12", "5.-3", "5--3", "a+-4", "1e-5-6", "Te-5", "x.-2",
    };
    static const char* const separators[] = {",", " ", "\n", ", ", "\t", ";", "\r\n"};
    std::string text;
    const std::size_t length = 200 + below(random, 5000);
    while (text.size() < length) {
        if (random() % 24 == 0) {
            text += odd[below(random, std::size(odd))];
        } else {
            if (random() % 2) text += '-';
            const std::size_t digits = 1 + below(random, 19);
            for (std::size_t i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
            if (random() % 2) text.insert(text.size() - below(random, digits + 1), 1, '.');
            if (random() % 2) {
                text += random() % 2 ? "e" : "E";
                if (random() % 2) text += random() % 2 ? '-' : '+';
                text += std::to_string(below(random, 400));
            }
        }
        text += separators[below(random, std::size(separators))];
    }
    // Now and then an over-long number at the end, whose report gives the
    // line and column the line ends before it make.
    if (random() % 4 == 0) text += std::string(256 + below(random, 8), '3');
    return text;
}

// How a run of random texts is drawn: -seek and -count each given one time in
// limit_one_in, below seek_below and count_below; blocks up to cut_below
// bytes long; every loop_every-th text also through the whole loop.
struct random_text_run {
    std::string (*make_text)(std::mt19937_64& random);
    std::uint64_t limit_one_in;
    std::size_t seek_below;
    std::size_t count_below;
    std::size_t cut_below;
    std::uint64_t loop_every;
};

// Scans the text in random blocks up to cut_below bytes long (and, if
// asked, through the loop) and compares it with what the look-ahead reader
// gives; a failure names the text.
bool text_matches_the_reader(std::mt19937_64& random, const std::string& text, const tool_settings& settings,
                             std::size_t cut_below, bool through_loop) {
    const scientific_harness::expected_scan expected = expected_for(text, settings);
    std::vector<std::size_t> cuts;
    for (std::size_t at = below(random, cut_below); at < text.size(); at += 1 + below(random, cut_below))
        cuts.push_back(at);
    const scan_outcome got = scan_in_blocks(text, cuts, settings);
    const scan_outcome& want = expected.outcome;
    bool same = got.values == want.values && got.end == want.end && got.taken == want.taken;
    if (want.end == scan_end::number_too_long) same = same && got.line == want.line && got.column == want.column;
    if (want.end == scan_end::row_fault)
        same = same && got.fault_line == want.fault_line && got.fault_numbers == want.fault_numbers;
    if (through_loop) {
        std::string errors;
        const scan_outcome looped = run_loop(text, settings, errors);
        same = same && looped.values == want.values && looped.consumed == want.consumed &&
               errors.ends_with(expected.report);
    }
    if (!same)
        ADD_FAILURE() << "text: \"" << text << "\" (" << got.values.size() << " values, " << want.values.size()
                      << " expected" << (settings.line_length > 0 ? ", -linelength " + std::to_string(settings.line_length) : "")
                      << ")";
    return same;
}

// Scans count random texts in random blocks (and some through the loop)
// and compares each with what the look-ahead reader gives; stops after ten
// failures. Now and then with -linelength, which these texts mostly break.
void expect_random_texts_match_the_reader(std::mt19937_64& random, std::uint64_t count,
                                          const random_text_run& run) {
    std::uint64_t failures = 0;
    for (std::uint64_t n = 0; n < count && failures < 10; ++n) {
        const std::string text = run.make_text(random);
        tool_settings settings = scientific_double();
        if (random() % 2) settings.precision = precision::float32;
        if (random() % run.limit_one_in == 0)
            settings.seek = static_cast<std::int64_t>(below(random, run.seek_below));
        if (random() % run.limit_one_in == 0)
            settings.count = static_cast<std::int64_t>(below(random, run.count_below));
        if (random() % 8 == 0) settings.line_length = static_cast<std::int64_t>(below(random, 4));
        if (!text_matches_the_reader(random, text, settings, run.cut_below, n % run.loop_every == 0)) ++failures;
    }
}

TEST(scientific_scan, long_texts_match_the_reader_in_any_blocks) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(14);
    const std::uint64_t count = random_text_count() / 10;
    expect_random_texts_match_the_reader(random, count, {random_long_text, 8, 100, 300, 3000, 4});
    std::printf("long random texts compared: %llu\n", static_cast<unsigned long long>(count));
}

// A number of one or two bytes one separator after an exponent has that
// exponent's digits among the few bytes before its end: they are not its own.
// The text is long enough to be read 64 bytes at a time.
TEST(scientific_scan, short_numbers_right_after_exponents) {
    std::setlocale(LC_NUMERIC, "C");
    const char* const pieces[] = {"1.5e-55,2,", "-7.25e+123 12 ", "3e4,5;",     "9.5E-7,-1,", "4e1234,0,",
                                  "8e-0099,-33\n", "2.5e+05,7 ", "6e-7,.5,",  "1e9999,-9,"};
    std::string text;
    for (std::size_t round = 0; text.size() < 2000; ++round)
        for (std::size_t i = 0; i < std::size(pieces); ++i) text += pieces[(i + round) % std::size(pieces)];
    for (const precision p : all_precisions) {
        tool_settings settings = scientific_double();
        settings.precision = p;
        const scan_outcome got = scan_in_blocks(text, {}, settings);
        EXPECT_EQ(got.values, expected_for(text, settings).outcome.values) << record_size(p);
    }
}

// Every byte value around numbers, signs and words in text long enough to
// be read 64 bytes at a time: the bytes next to the ranges of digits and
// letters (such as '/', ':', '@', '[', '`' and '{') separate, and only
// digits, points and letters stop a sign after them.
TEST(scientific_scan, every_byte_between_numbers_matches_the_reader) {
    std::setlocale(LC_NUMERIC, "C");
    const tool_settings settings = scientific_double();
    for (unsigned b = 0; b < 256; ++b) {
        const std::string c(1, static_cast<char>(b));
        // Numbers alone, then with letters, then with words (which the
        // byte scan reads), each in a text of its own so that a word does
        // not take the numbers' windows to the byte scan too.
        const std::string pieces[] = {
            "12" + c + "-3.5e1" + c + "7." + c + c + "+.5 " + c + "-4" + c + "9e" + c + "5," + c + "1e-2" + c + c + "-6.25,",
            "x" + c + "-4," + c + "-5 T" + c + "+6e" + c + "-7 ",
            "inf" + c + "-1 " + c + "nan," + c + "infinity" + c + "2 ",
        };
        for (const std::string& piece : pieces) {
            std::string text;
            while (text.size() < 300) text += piece;
            SCOPED_TRACE(b);
            SCOPED_TRACE(piece);
            const scan_outcome got = scan_in_blocks(text, {}, settings);
            EXPECT_EQ(got.values, expected_for(text, settings).outcome.values);
        }
    }
}

// Rows for -linelength: lines of `length` numbers, mostly in the usual
// shapes and now and then of another that is one number too, between
// separators, ended by a line feed or a carriage return and a line feed,
// among blank lines and lines of words. About once a text a row has a
// number more or fewer, or a piece that gives none or two, so that a row
// fault may fall anywhere, or nowhere; some texts end without a line feed.
std::string random_rows_text(std::mt19937_64& random, std::int64_t length) {
    static const std::string one_number[] = {
        "inf", "-nan", "T-5", "1e", "--3", "-.5", "x1e5", "12345678901234567890123", std::string(70, '7'),
        "Infinity", "5inf", "1e5e", "-0",
    };
    static const std::string other_counts[] = {" in ", "e-", "..", "1.2.3e5", "1e+-3", "2026-03-01", "5..e3", "nan(1)"};
    static const char* const separators[] = {",", " ", ", ", "\t", ";", " | "};
    std::string text;
    const std::size_t lines = 1 + below(random, length > 8 ? 40 : 200);
    const std::size_t numbers_in_all = lines * static_cast<std::size_t>(length);
    for (std::size_t i = 0; i < lines; ++i) {
        if (random() % 16 == 0) {
            text += random() % 2 ? "\n" : "# a comment line\r\n";
            continue;
        }
        std::int64_t numbers = length;
        if (below(random, 2 * lines) == 0) numbers += random() % 2 ? 1 : -1;
        for (std::int64_t k = 0; k < numbers; ++k) {
            if (k != 0 || random() % 4 == 0) text += separators[below(random, std::size(separators))];
            if (below(random, 2 * numbers_in_all) == 0) {
                text += other_counts[below(random, std::size(other_counts))];
                continue;
            }
            if (random() % 32 == 0) {
                text += one_number[below(random, std::size(one_number))];
                continue;
            }
            if (random() % 2) text += '-';
            const std::size_t digits = 1 + below(random, 19);
            for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
            if (random() % 2) text.insert(text.size() - below(random, digits + 1), 1, '.');
            if (random() % 3 == 0) text += (random() % 2 ? "e-" : "E+") + std::to_string(below(random, 300));
        }
        text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    if (random() % 4 == 0) text.pop_back();
    return text;
}

// TALLY_SCIENTIFIC_TEXT_COUNT / 10 texts of rows with -linelength, cut
// into blocks of up to 3000 bytes, every fourth through the loop too.
TEST(scientific_scan, rows_match_the_reader_in_any_blocks) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(15);
    const std::uint64_t count = random_text_count() / 10;
    std::uint64_t failures = 0;
    std::uint64_t faults = 0;
    for (std::uint64_t n = 0; n < count && failures < 10; ++n) {
        tool_settings settings = scientific_double();
        settings.line_length = 1 + static_cast<std::int64_t>(below(random, random() % 4 == 0 ? 40 : 8));
        const std::string text = random_rows_text(random, settings.line_length);
        if (random() % 2) settings.precision = precision::float32;
        if (random() % 6 == 0) settings.seek = static_cast<std::int64_t>(below(random, 200));
        if (random() % 6 == 0) settings.count = static_cast<std::int64_t>(below(random, 2000));
        faults += expected_for(text, settings).outcome.end == scan_end::row_fault;
        if (!text_matches_the_reader(random, text, settings, 3000, n % 4 == 0)) ++failures;
    }
    std::printf("texts of rows compared: %llu, %llu with a row fault\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(faults));
    EXPECT_GT(faults, count / 5);
    EXPECT_LT(faults, count * 4 / 5);
}

TEST(scientific_scan, random_texts_match_the_reader_in_any_blocks) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(12);
    const std::uint64_t count = random_text_count();
    expect_random_texts_match_the_reader(random, count, {random_text, 4, 6, 6, 70, 8});
    std::printf("random texts compared: %llu\n", static_cast<unsigned long long>(count));
}

}  // namespace
