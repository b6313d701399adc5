#include "scientific_tokens.h"

#include "scientific_bytes.h"
#include "words.h"

namespace tally::scientific {

namespace {

// Whether the letters at p spell a whole inf, infinity or nan (p[-1] is
// known not to join them); up to 9 bytes from p are read.
bool spells_word(const char* p) {
    const auto is = [&](std::size_t i, char c) { return (p[i] | 0x20) == c; };
    const auto ends_at = [&](std::size_t i) { return !(flags_of(static_cast<unsigned char>(p[i])) & joins_word); };
    if (is(0, 'n')) return is(1, 'a') && is(2, 'n') && ends_at(3);
    if (!(is(0, 'i') && is(1, 'n') && is(2, 'f'))) return false;
    return ends_at(3) || (is(3, 'i') && is(4, 'n') && is(5, 'i') && is(6, 't') && is(7, 'y') && ends_at(8));
}

}  // namespace

// Out of line, and so kept out of the window loop's code: a window with
// letters after a separator is rare in the usual text.
[[gnu::noinline]] bool has_whole_word(const char* p, std::uint64_t letters, std::uint64_t joining,
                                      std::uint64_t first_joined) {
    for (std::uint64_t firsts = letters & ~((joining << 1) | first_joined); firsts != 0; firsts &= firsts - 1) {
        const unsigned k = lowest_bit(firsts);
        if ((flags_of(static_cast<unsigned char>(p[k])) & word_start_flag) && spells_word(p + k)) return true;
    }
    return false;
}

}  // namespace tally::scientific
