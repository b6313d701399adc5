// The rounding of doubles straight to binary16 and bfloat16 against
// references of other make: the compiler's _Float16 conversion for
// binary16, and for both the search for the two values around the double
// and its comparison with their midpoint (record_reference.h). Random
// doubles of every kind, and every double on and next to a halfway point of
// each format, of both signs.
//
// CI runs a fixed seed and size; TALLY_RECORDS_COUNT sets the number of
// random doubles for a longer run, which is spread over the machine's cores.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "record_reference.h"
#include "records.h"
#include "sharded_run.h"

namespace {

using sharded_run::below;

struct difference {
    double value;
    const char* what;
    std::uint16_t got;
    std::uint16_t expected;
};

struct differential_result {
    std::uint64_t compared = 0;
    std::vector<difference> differences;
};

// The compiler's conversion, where the compiler has the type (GCC 12 gives
// C++ its _Float16 on x86 only); a NaN becomes the quiet NaN of its sign,
// whatever the conversion keeps of its payload.
bool compiler_binary16(double value, std::uint16_t& bits) {
#if defined(__FLT16_MAX__) && (defined(__x86_64__) || defined(__i386__))
    bits = std::isnan(value) ? (std::signbit(value) ? 0xfe00 : 0x7e00)
                             : std::bit_cast<std::uint16_t>(static_cast<_Float16>(value));
    return true;
#else
    (void)value;
    (void)bits;
    return false;
#endif
}

void compare(double value, differential_result& result) {
    const auto check = [&](const char* what, std::uint16_t got, std::uint16_t expected) {
        if (got != expected) result.differences.push_back({value, what, got, expected});
    };
    const std::uint16_t half = tally::float16_bits(value);
    check("binary16 against the midpoint search", half, record_reference::rounded(record_reference::binary16, value));
    std::uint16_t compiled;
    if (compiler_binary16(value, compiled)) check("binary16 against _Float16", half, compiled);
    check("bfloat16 against the midpoint search", tally::bfloat16_bits(value),
          record_reference::rounded(record_reference::bfloat16, value));
    result.compared += 1;
}

// A double of one kind: any bits at all; a magnitude within or near the
// ranges of the 2-byte formats (2^-140 to 2^130); or one a few units of the
// double's last place from a halfway point of a normal value of either
// format.
double random_double(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    const std::uint64_t sign_and_fraction = bits & 0x800f'ffff'ffff'ffff;
    switch (random() % 8) {
    case 0:
        return std::bit_cast<double>(bits);
    case 1:
    case 2: {
        const std::uint64_t exponent = 1023 - 140 + below(random, 271);
        const unsigned dropped = random() % 2 ? 52 - 10 : 52 - 7;
        const std::uint64_t halfway = std::uint64_t{1} << (dropped - 1);
        const std::uint64_t kept = sign_and_fraction & ~((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t nudge = below(random, 9);  // -4 to 4 units
        return std::bit_cast<double>((kept | exponent << 52 | halfway) + nudge - 4);
    }
    default:
        return std::bit_cast<double>(sign_and_fraction | std::uint64_t{1023 - 140 + below(random, 271)} << 52);
    }
}

TEST(two_byte_rounding, random_doubles_match_the_references) {
    const std::uint64_t count = sharded_run::case_count("TALLY_RECORDS_COUNT", 2'000'000);
    const std::vector<differential_result> results = sharded_run::run_in_batches<differential_result>(
        count, 4096, [](std::mt19937_64& random, std::size_t cases, differential_result& result) {
            for (std::size_t i = 0; i < cases; ++i) compare(random_double(random), result);
        });
    std::uint64_t compared = 0;
    for (const differential_result& r : results) {
        compared += r.compared;
        for (const difference& d : r.differences)
            ADD_FAILURE() << d.what << " of " << std::hexfloat << d.value << ": " << std::hex << d.got << ", not "
                          << d.expected;
    }
    std::printf("random doubles compared: %llu\n", static_cast<unsigned long long>(compared));
    EXPECT_EQ(compared, count);
}

// Every midpoint of two neighbouring values of each format (the one past
// the largest finite value included), and the doubles just below and above
// it, of both signs.
TEST(two_byte_rounding, every_halfway_point_and_its_neighbours) {
    differential_result result;
    for (const record_reference::two_byte_format f : {record_reference::binary16, record_reference::bfloat16}) {
        const std::vector<double>& values = record_reference::ladder(f);
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            const double midpoint = (values[i] + values[i + 1]) / 2;
            for (const double value : {std::nextafter(midpoint, 0.0), midpoint, std::nextafter(midpoint, 1e300)}) {
                compare(value, result);
                compare(-value, result);
            }
        }
    }
    for (const difference& d : result.differences)
        ADD_FAILURE() << d.what << " of " << std::hexfloat << d.value << ": " << std::hex << d.got << ", not "
                      << d.expected;
    std::printf("doubles on and next to halfway points compared: %llu\n",
                static_cast<unsigned long long>(result.compared));
}

}  // namespace
