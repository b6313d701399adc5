// The line ends behind the -scientific windows in plain C++. Included by a
// target unit inside its region, after scientific_marks.h.

namespace tally::scientific::TALLY_TARGET {

// The line feeds of 64-byte steps from q, and whether any of their bytes is
// a carriage return.
inline std::int64_t line_feeds(const char* q, std::size_t steps, bool& returns) {
    std::int64_t feeds = 0;
    returns = false;
    for (const char* const end = q + steps * chunk_size; q < end; ++q) {
        feeds += *q == '\n';
        returns = returns || *q == '\r';
    }
    return feeds;
}

// The line feeds and carriage returns of the 64 bytes at q.
inline std::uint64_t line_end_marks(const char* q) {
    std::uint64_t marks = 0;
    for (unsigned i = 0; i < chunk_size; ++i)
        if (q[i] == '\n' || q[i] == '\r') marks |= std::uint64_t{1} << i;
    return marks;
}

// The line feeds and the carriage returns of the 32 bytes at q.
inline line_end_halves line_ends_of_32(const char* q) {
    line_end_halves h{0, 0};
    for (unsigned i = 0; i < 32; ++i) {
        if (q[i] == '\n') h.feeds |= std::uint32_t{1} << i;
        if (q[i] == '\r') h.returns |= std::uint32_t{1} << i;
    }
    return h;
}

}  // namespace tally::scientific::TALLY_TARGET
