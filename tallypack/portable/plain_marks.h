// The default scanner's marks of a window in plain C++, for processors
// without vector instructions.
#pragma once

#include "digit_bytes.h"

namespace tally::TALLY_TARGET {

// The marks of the 64 bytes at p: eight words of eight bytes.
inline chunk_marks mark_chunk(const char* p) {
    chunk_marks marks{0, 0, 0};
    for (unsigned i = 0; i < 8; ++i) {
        const std::uint64_t w = word::load(p + 8 * i);
        const std::uint64_t points = word::equal_to(w, '.');
        const std::uint64_t numbers = digit_bytes(w) | points;
        const std::uint64_t line_ends = word::equal_to(w, '\n') | word::equal_to(w, '\r');
        marks.numbers |= std::uint64_t{word::gather_high_bits(numbers)} << (8 * i);
        marks.points |= std::uint64_t{word::gather_high_bits(points)} << (8 * i);
        marks.line_ends |= std::uint64_t{word::gather_high_bits(line_ends)} << (8 * i);
    }
    return marks;
}

}  // namespace tally::TALLY_TARGET
