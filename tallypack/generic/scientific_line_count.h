// The line ends behind the -scientific windows, counted only when a
// position is needed (a byte scan, a report, the windows' end), so that the
// windows themselves do no line work. Written once, compiled once per
// target: included by a target unit inside its region, after its
// line_ends.h kernels.

namespace tally::scientific::TALLY_TARGET {

// Internal to the target unit that includes it, so that each unit has its
// own copy and a function called once is compiled as part of its caller.
namespace {

// The line ends of fewer than 64 bytes from `from` to `to`, from marks of 32
// bytes at a time (the 31 bytes after `to` must be readable): the window
// scan's byte scans and reports come often in some texts, each after a few
// bytes not yet counted. Out of line, so that the window loop's code stays
// small.
[[gnu::noinline]] void count_few_line_ends(block_position& position, const char* from, const char* to) {
    std::uint64_t ends = 0;
    for (unsigned k = 0; k < 2 && from + 32 * k < to; ++k) {
        const line_end_halves h = line_ends_of_32(from + 32 * k);
        const auto left = static_cast<std::size_t>(to - (from + 32 * k));
        const std::uint32_t in = left >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << left) - 1;
        ends |= static_cast<std::uint64_t>((h.feeds | h.returns) & in) << (32 * k);
    }
    position.line_ends_in(from, ends);
}

// Counts the line ends from `from` to `to` into the position, as line_end_at
// would one byte at a time. Without carriage returns the line feeds are
// counted in bulk and the line starts after the last of them; with them,
// each line end is taken in turn.
void count_line_ends(block_position& position, const char* from, const char* to) {
    if (from >= to) return;
    if (to - from < static_cast<std::ptrdiff_t>(chunk_size)) {
        count_few_line_ends(position, from, to);
        return;
    }
    const auto steps = static_cast<std::size_t>(to - from) / chunk_size;
    bool returns = false;
    std::int64_t feeds = line_feeds(from, steps, returns);
    for (const char* q = from + steps * chunk_size; q < to; ++q) {
        feeds += *q == '\n';
        returns = returns || *q == '\r';
    }
    if (returns) {
        const char* q = from;
        for (std::size_t i = 0; i < steps; ++i, q += chunk_size) position.line_ends_in(q, line_end_marks(q));
        for (; q < to; ++q)
            if (*q == '\n' || *q == '\r') position.line_end_at(q);
        return;
    }
    if (feeds == 0) return;
    position.line += feeds;
    const char* last = to - 1;
    while (*last != '\n') --last;
    position.line_start = position.offset_of(last) + 1;
}

}  // namespace

}  // namespace tally::scientific::TALLY_TARGET
