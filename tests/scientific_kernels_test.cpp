// The plain C++ kernels of -scientific, which processors without SSE2 run,
// against the SSE2 and AVX2 kernels of this processor, on windows drawn
// mostly from the bytes of numbers: the marks, the zeros, the line ends and
// the integer of a framed mantissa. (The exponents of the plain and SSE2
// kernels are one code; the AVX2 ones are proved by the scanner's tests.)
#include "targets.h"

#if TALLY_HAS_SSE2
#include <emmintrin.h>
#endif
#if TALLY_HAS_AVX2
#include <immintrin.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "powers_of_ten.h"
#include "scan_frame.h"
#include "scientific_bytes.h"
#include "scientific_marks.h"
#include "sharded_run.h"
#include "vector_path.h"

namespace {

using namespace tally;
using namespace tally::scientific;

// What a kernel set gives for one window, the window at p with 32 bytes
// readable on either side.
struct kernel_results {
    window_marks marks;
    std::uint64_t zeros;
    std::uint64_t line_end_marks;
    line_end_halves halves;
    std::int64_t feeds;
    bool returns;

    bool operator==(const kernel_results& o) const {
        const auto same_marks = [](const window_marks& a, const window_marks& b) {
            return a.tokens == b.tokens && a.digits == b.digits && a.points == b.points && a.signs == b.signs &&
                   a.letters == b.letters && a.exponents == b.exponents && a.minus == b.minus;
        };
        return same_marks(marks, o.marks) && zeros == o.zeros && line_end_marks == o.line_end_marks &&
               halves.feeds == o.halves.feeds && halves.returns == o.halves.returns && feeds == o.feeds &&
               returns == o.returns;
    }
};

// The integer of a framed mantissa, and whether the mantissas' lengths fit.
struct framed {
    std::uint64_t integer;
    bool fits;
};

template <typename marks_of, typename zeros_of, typename ends_of, typename halves_of, typename feeds_of>
kernel_results results_of(const char* p, marks_of marks, zeros_of zeros, ends_of ends, halves_of halves,
                          feeds_of feeds) {
    kernel_results r{marks(p), zeros(p), ends(p), halves(p), 0, false};
    r.feeds = feeds(p, r.returns);
    return r;
}

}  // namespace

#define TALLY_TARGET plain_kernels
#include "portable/line_ends.h"
#include "portable/mantissa_fields.h"
#include "portable/token_marks.h"
#include "portable/zero_marks.h"
#undef TALLY_TARGET

namespace {

kernel_results plain_results(const char* p) {
    namespace k = tally::scientific::plain_kernels;
    return results_of(
        p, [](const char* q) { return k::mark_window(q, k::load_mark_constants()); }, k::zero_marks,
        k::line_end_marks, k::line_ends_of_32, [](const char* q, bool& returns) { return k::line_feeds(q, 1, returns); });
}

framed plain_framed(const char* last, int point_gap, int digits) {
    namespace k = tally::scientific::plain_kernels;
    k::mantissa_high_places high = k::no_high_places();
    const std::uint64_t integer = k::framed_mantissa_integer(last, point_gap, digits, high);
    return {integer, k::mantissas_fit(high)};
}

}  // namespace

#if TALLY_HAS_SSE2
#define TALLY_TARGET sse2_kernels
#include "sse2/line_ends.h"
#include "sse2/mantissa_fields.h"
#include "sse2/token_marks.h"
#include "sse2/zero_marks.h"
#undef TALLY_TARGET

namespace {

kernel_results sse2_results(const char* p) {
    namespace k = tally::scientific::sse2_kernels;
    return results_of(
        p, [](const char* q) { return k::mark_window(q, k::load_mark_constants()); }, k::zero_marks,
        k::line_end_marks, k::line_ends_of_32, [](const char* q, bool& returns) { return k::line_feeds(q, 1, returns); });
}

framed sse2_framed(const char* last, int point_gap, int digits) {
    namespace k = tally::scientific::sse2_kernels;
    k::mantissa_high_places high = k::no_high_places();
    const std::uint64_t integer = k::framed_mantissa_integer(last, point_gap, digits, high);
    return {integer, k::mantissas_fit(high)};
}

}  // namespace
#endif

#if TALLY_HAS_AVX2
#include "avx2_region_begin.h"
#define TALLY_TARGET avx2_kernels
#include "avx2/line_ends.h"
#include "avx2/mantissa_fields.h"
#include "avx2/token_marks.h"
#include "avx2/zero_marks.h"
#undef TALLY_TARGET

namespace {

kernel_results avx2_results(const char* p) {
    namespace k = tally::scientific::avx2_kernels;
    return results_of(
        p, [](const char* q) { return k::mark_window(q, k::load_mark_constants()); }, k::zero_marks,
        k::line_end_marks, k::line_ends_of_32, [](const char* q, bool& returns) { return k::line_feeds(q, 1, returns); });
}

framed avx2_framed(const char* last, int point_gap, int digits) {
    namespace k = tally::scientific::avx2_kernels;
    k::mantissa_high_places high = k::no_high_places();
    const std::uint64_t integer = k::framed_mantissa_integer(last, point_gap, digits, high);
    return {integer, k::mantissas_fit(high)};
}

}  // namespace

#include "avx2_region_end.h"
#endif

namespace {

// The kernel sets this processor runs besides the plain one.
struct kernel_set {
    const char* name;
    kernel_results (*results)(const char*);
    framed (*framed_of)(const char*, int, int);
};

std::vector<kernel_set> vector_sets() {
    std::vector<kernel_set> sets;
#if TALLY_HAS_SSE2
    sets.push_back({"sse2", sse2_results, sse2_framed});
#endif
#if TALLY_HAS_AVX2
    if (runs_vector_path(vector_path::avx2)) sets.push_back({"avx2", avx2_results, avx2_framed});
#endif
    return sets;
}

// Bytes of numbers, words and lines, and now and then any byte at all.
char random_byte(std::mt19937_64& random) {
    static const std::string usual = "0123456789000.+-eEiInNfaxz ,;\n\r";
    if (random() % 8 == 0) return static_cast<char>(random() % 256);
    return usual[sharded_run::below(random, usual.size())];
}

TEST(scientific_kernels, plain_marks_and_line_ends_match_the_vector_ones) {
    const std::vector<kernel_set> sets = vector_sets();
    if (sets.empty()) GTEST_SKIP() << "no vector kernels on this processor";
    std::mt19937_64 random(21);
    char block[32 + chunk_size + 32];
    for (int n = 0; n < 20000; ++n) {
        for (char& c : block) c = random_byte(random);
        const char* const window = block + 32;
        const kernel_results want = plain_results(window);
        for (const kernel_set& set : sets)
            ASSERT_TRUE(set.results(window) == want) << set.name << " on \"" << std::string(window, chunk_size) << "\"";
    }
}

// A mantissa of 1 to 40 digits (leading zeros among them), with or without
// a point at any place, after random bytes, as the usual window frames it;
// where the lengths fit, its integer is that of its digits.
TEST(scientific_kernels, plain_framed_mantissas_match_the_vector_ones) {
    const std::vector<kernel_set> sets = vector_sets();
    std::mt19937_64 random(22);
    char block[32 + 48];
    for (int n = 0; n < 100000; ++n) {
        for (char& c : block) c = random_byte(random);
        const int digits = 1 + static_cast<int>(random() % 40);
        const int leading_zeros = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        const bool has_point = random() % 2 == 0;
        const int length = digits + (has_point ? 1 : 0);
        const int first = static_cast<int>(sizeof block) - length;
        std::string mantissa;
        for (int i = 0; i < digits; ++i) mantissa += i < leading_zeros ? '0' : static_cast<char>('0' + random() % 10);
        // Digits after the point: 0 for a point at the end.
        const int after = has_point ? static_cast<int>(random() % static_cast<unsigned>(digits + 1)) : -1;
        if (has_point) mantissa.insert(mantissa.begin() + (digits - after), '.');
        std::copy(mantissa.begin(), mantissa.end(), block + first);
        const char* const last = block + sizeof block - 1;
        const int point_gap = has_point ? 32 - after : 0;

        const framed want = plain_framed(last, point_gap, digits);
        std::string significant = mantissa;
        std::erase(significant, '.');
        significant.erase(0, std::min(significant.find_first_not_of('0'), significant.size()));
        EXPECT_EQ(want.fits, digits < 32 && significant.size() <= 19) << mantissa;
        if (want.fits && significant.size() <= 19) {
            EXPECT_EQ(want.integer, significant.empty() ? 0 : std::stoull(significant)) << mantissa;
        }
        for (const kernel_set& set : sets) {
            const framed got = set.framed_of(last, point_gap, digits);
            EXPECT_EQ(got.fits, want.fits) << set.name << " on " << mantissa;
            if (want.fits) {
                EXPECT_EQ(got.integer, want.integer) << set.name << " on " << mantissa;
            }
        }
    }
}

}  // namespace
