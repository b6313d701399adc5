// The values of the runs that the in-place reading does not take: a digit
// loop for runs whose integer is exact, the exact arithmetic or the standard
// library for the rest.
#include "run_value.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tally {

bool fast_number_value(const char* digits, std::size_t length, double& value) {
    const char* p = digits;
    const char* const end = digits + length;
    std::uint64_t integer = 0;
    // Stopping as soon as the integer passes 2^53 also keeps it from
    // overflowing: 2^53 * 10 + 9 < 2^64.
    for (; p < end && is_digit(*p); ++p) {
        integer = integer * 10 + static_cast<unsigned>(*p - '0');
        if (integer > largest_exact_integer) return false;
    }
    const bool whole_digits = p != digits;
    std::size_t fraction_digits = 0;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        for (; p < end && is_digit(*p); ++p) {
            integer = integer * 10 + static_cast<unsigned>(*p - '0');
            if (integer > largest_exact_integer) return false;
        }
        fraction_digits = static_cast<std::size_t>(p - fraction);
        if (fraction_digits > largest_exact_power) return false;
    }
    if (!whole_digits && fraction_digits == 0) {
        value = 0;  // points only
        return true;
    }
    value = exact_decimal(integer, exact_powers_of_ten[fraction_digits]);
    return true;
}

double value_past_the_library(const char* digits, const std::from_chars_result& result) {
    if (result.ec == std::errc::invalid_argument) return 0;  // points only
    // Too large for a double rounds to infinity. (No run of 255 characters
    // is small enough to underflow: the least is 1e-254.)
    for (const char* p = digits; p < result.ptr && *p != '.'; ++p)
        if (*p != '0') return std::numeric_limits<double>::infinity();
    return 0;
}

double number_value(const char* digits, std::size_t length) {
    double value;
    if (fast_number_value(digits, length, value)) [[likely]]
        return value;
    return library_number_value(digits, length);
}

double rare_run_value(const char* run, unsigned length, std::uint64_t integer) {
    if (integer > largest_exact_integer) {
        // The point, if any, in the run's three words (25 bytes from run
        // are readable).
        unsigned point = length;
        for (unsigned i = 0; i < 3; ++i) {
            const std::uint64_t found = word::equal_to(word::load(run + 8 * i), '.');
            if (found != 0) {
                point = std::min(length, 8 * i + static_cast<unsigned>(std::countr_zero(found)) / 8);
                break;
            }
        }
        return large_run_value(run, length, integer, point < length ? length - 1 - point : 0);
    }
    return library_number_value(run, length);
}

double marked_run_value(const char* run, unsigned length, std::uint64_t run_points) {
    return run_value_in_place<run_integer>(run, length, run_points);
}

double marked_run_value_by_words(const char* run, unsigned length, std::uint64_t run_points) {
    return run_value_in_place<integer_by_words>(run, length, run_points);
}

}  // namespace tally
