// The marks of a -scientific window in plain C++, one byte at a time
// through the byte classes. Included by a target unit inside its region,
// after scientific_marks.h and scientific_bytes.h.

namespace tally::scientific::TALLY_TARGET {

// Plain C++ needs no constants from memory.
struct mark_constants {};

inline mark_constants load_mark_constants() { return {}; }

inline window_marks mark_window(const char* p, mark_constants) {
    window_marks m{0, 0, 0, 0, 0, 0, 0, 0};
    for (unsigned i = 0; i < chunk_size; ++i) {
        const unsigned f = flags_of(static_cast<unsigned char>(p[i]));
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (f & token_flags) m.tokens |= bit;
        if (f & digit_flag) m.digits |= bit;
        if (f & point_flag) m.points |= bit;
        if (f & sign_flag) m.signs |= bit;
        if ((f & letter_flag) && !(f & exponent_flag)) m.letters |= bit;
        if (f & exponent_flag) m.exponents |= bit;
        if (p[i] == '-') m.minus |= bit;
    }
    return m;
}

}  // namespace tally::scientific::TALLY_TARGET
