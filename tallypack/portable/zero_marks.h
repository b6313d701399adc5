// The digits 0 of a -scientific window in plain C++. Included by a target
// unit inside its region.

namespace tally::scientific::TALLY_TARGET {

// The digits 0 of the 64 bytes at p, marked apart from the rest: only a
// window that goes token by token needs them, for the leading zeros.
inline std::uint64_t zero_marks(const char* p) {
    std::uint64_t zeros = 0;
    for (unsigned i = 0; i < chunk_size; ++i)
        if (p[i] == '0') zeros |= std::uint64_t{1} << i;
    return zeros;
}

}  // namespace tally::scientific::TALLY_TARGET
