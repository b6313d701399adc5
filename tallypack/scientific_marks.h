// What the -scientific kernels of every instruction set give the window
// loop: marks of 64 bytes, bit i for byte i, and the line ends of 32.
#pragma once

#include <cstdint>

namespace tally::scientific {

struct window_marks {
    std::uint64_t tokens;     // digits, points, signs, e and E
    std::uint64_t digits;
    std::uint64_t zeros;      // the digit 0, marked only for a window taken token by token
    std::uint64_t points;
    std::uint64_t signs;
    std::uint64_t letters;    // the ASCII letters but e and E
    std::uint64_t exponents;  // e and E
    std::uint64_t minus;      // the signs that are minus signs
};

// The line feeds and the carriage returns of 32 bytes, as two masks.
struct line_end_halves {
    std::uint32_t feeds;
    std::uint32_t returns;
};

}  // namespace tally::scientific
