// The digit kernel in plain C++: the digit values of two numbers below 10^8,
// one word after the other.
#pragma once

#include <cstdint>

#include "../digit_values.h"

namespace tally {

inline digit_value_pair two_eight_digit_values(std::uint32_t a, std::uint32_t b) {
    return {eight_digit_values(a), eight_digit_values(b)};
}

}  // namespace tally
