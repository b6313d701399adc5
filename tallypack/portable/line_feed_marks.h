// The line feeds of a window in plain C++, for the rows of -linelength.
#pragma once

namespace tally::TALLY_TARGET {

// Bit i for each byte i of the 64 at p that is a line feed: eight words of
// eight bytes.
inline std::uint64_t line_feed_marks(const char* p) {
    std::uint64_t marks = 0;
    for (unsigned i = 0; i < 8; ++i)
        marks |= std::uint64_t{word::gather_high_bits(word::equal_to(word::load(p + 8 * i), '\n'))} << (8 * i);
    return marks;
}

}  // namespace tally::TALLY_TARGET
