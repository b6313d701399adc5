// The -scientific scan by windows of 64 bytes. Written once, compiled once
// per target: included by a target unit inside its region, after its
// kernels and the other generic headers of -scientific.

namespace tally::scientific::TALLY_TARGET {

// The kernel of the default scanner's folder, for the rows of -linelength.
using ::tally::TALLY_TARGET::line_feed_marks;

// Internal to the target unit that includes it, so that each unit has its
// own copy and a function called once is compiled as part of its caller.
namespace {

// The scan by windows of 64 bytes, while 32 bytes beyond the window are in
// the block. A window starts where nothing is in progress and the byte
// before cannot continue a number, and takes the tokens that end in it; the
// next starts at the first token that does not. A window with a whole word,
// or a token of another shape, goes through the byte scan. With rows, the
// numbers of each line are counted for -linelength: those of a window of
// usual tokens (one number each) at once from its marks, any others number
// by number. Returns more with p at the first byte not scanned, or how the
// scan ended.
template <precision record_precision, bool rows, typename two_byte_records = two_byte_records_from_floats>
scan_end scan_windows(block_scan& scan, const tool_settings& settings, run_counters& counters,
                      output_buffer& out, const char*& p, const char* end) {
    scientific_scanner& scanner = scan.scanner;
    window_output<record_precision> w{settings, counters, out};
    exponent_scratch exponents;
    w.refill();
    const char* const last_window = end - (chunk_size + 32);
    // The usual window reads up to 32 bytes before itself.
    const char* const usual_from = scan.position.begin + 32;
    const unsigned char byte_before_block = scanner.previous;
    const auto byte_before = [&](const char* at) {
        return at == scan.position.begin ? byte_before_block : static_cast<unsigned char>(at[-1]);
    };
    // 1 when the byte before the window stops a sign at its first byte. A
    // window starts after a byte of no token, so only a letter does that, and
    // the next window's is known from this one's letters.
    std::uint64_t sign_blocked_first = (flags_of(byte_before(p)) & blocks_sign) ? 1 : 0;
    // The line ends before lines_counted are in the position.
    const char* lines_counted = p;
    const auto count_lines_to = [&](const char* to) {
        count_line_ends(scan.position, lines_counted, to);
        lines_counted = std::max(lines_counted, to);
    };

    const mark_constants constants = load_mark_constants();

    while (p <= last_window) {
        window_marks m = mark_window(p, constants);
        // A sign after a digit, point or letter (e and E aside, which
        // may carry an exponent's sign) only separates: it is left out of
        // the tokens, so dates and ranges such as 2026-03-01 and T-5 are
        // read in the window too.
        const std::uint64_t sign_blockers = ((m.digits | m.points | m.letters) << 1) | sign_blocked_first;
        const std::uint64_t tokens = m.tokens & ~(m.signs & sign_blockers);
        if (m.letters != 0) [[unlikely]] {
            // A whole word needs the byte scan. The byte before the window
            // joins a word when it stops a sign, as a byte of no token does
            // only if it is a letter.
            if (has_whole_word(p, m.letters, m.digits | m.letters | m.exponents, sign_blocked_first)) {
                w.sync();
                scanner.previous = byte_before(p);
                count_lines_to(p);
                const scan_end fed = feed_bytes<rows>(scan, settings, counters, out, p, end, p + chunk_size);
                lines_counted = p;
                w.refill();
                if (fed != scan_end::more) return fed;
                sign_blocked_first = (flags_of(byte_before(p)) & blocks_sign) ? 1 : 0;
                continue;
            }
        }
        const std::uint64_t gaps = ~tokens;
        if (gaps == 0) [[unlikely]] {
            // A token of 64 bytes or more, from the bytes.
            w.sync();
            scanner.previous = byte_before(p);
            count_lines_to(p);
            const scan_end fed = feed_bytes<rows>(scan, settings, counters, out, p, end, p + 1);
            lines_counted = p;
            w.refill();
            if (fed != scan_end::more) return fed;
            sign_blocked_first = (flags_of(byte_before(p)) & blocks_sign) ? 1 : 0;
            continue;
        }
        // The next window starts at the token that runs to this one's end,
        // if any (the one after the last gap), else after the window; the
        // tokens before it end here.
        const auto last_gap = static_cast<unsigned>(63 - __builtin_clzll(gaps));
        const unsigned advance = last_gap + 1;
        std::uint64_t starts = tokens & ~(tokens << 1);
        std::uint64_t ends = tokens & ~(tokens >> 1) & (~std::uint64_t{0} >> 1);
        // With rows, the line feeds of the window (all before its advance,
        // as no token byte is one) that the tokens taken one by one have not
        // yet passed.
        std::uint64_t feeds = 0;
        if constexpr (rows) {
            feeds = line_feed_marks(p);
            const std::size_t used_before = w.cursor.used;
            const std::int64_t room_before = w.room;
            unsigned fault_at = 0;
            // Each token of a usual window is one number; a window with a row
            // fault takes back its records and goes token by token.
            if (p >= usual_from &&
                usual_window<record_precision, two_byte_records>(p, m, tokens, starts, ends,
                                                                 ~std::uint64_t{0} >> (63 - last_gap), w, exponents)) {
                if (count_window_rows(scanner.rows, settings.line_length, ends, feeds, fault_at)) [[likely]] {
                    ends = 0;
                    feeds = 0;
                } else {
                    w.cursor.used = used_before;
                    w.room = room_before;
                }
            }
        } else {
            if (p >= usual_from &&
                usual_window<record_precision, two_byte_records>(p, m, tokens, starts, ends,
                                                                 ~std::uint64_t{0} >> (63 - last_gap), w, exponents))
                ends = 0;
        }
        // The zeros, which only the token by token scan needs.
        if (ends != 0) m.zeros = zero_marks(p);
        for (; ends != 0; starts &= starts - 1, ends &= ends - 1) {
            const unsigned start = lowest_bit(starts);
            const unsigned length = lowest_bit(ends) + 1 - start;
            const char* const t = p + start;
            if constexpr (rows) {
                if (!end_rows_below(scanner.rows, settings.line_length, feeds, start)) {
                    w.sync();
                    return scan_end::row_fault;
                }
            }
            double value;
            if (usual_token_value(t, length, m, start, value)) [[likely]] {
                if constexpr (rows) {
                    if (!count_row_number(scanner.rows, settings.line_length)) {
                        w.sync();
                        return scan_end::row_fault;
                    }
                }
                if (w.room > 0) [[likely]] {
                    w.put(value);
                    continue;
                }
                const scan_end taken = w.take(value);
                if (taken != scan_end::more) {
                    count_lines_to(t);
                    return scan.position.leave(t + length + 1, taken);
                }
                continue;
            }
            // Any other token, and the byte after it, through the byte scan.
            if (((m.digits >> start) & low_bits(length)) == 0) continue;  // no digit: no number
            w.sync();
            scanner.previous = byte_before(t);
            const char* q = t;
            count_lines_to(t);
            scan_end fed = feed_bytes<rows>(scan, settings, counters, out, q, t + length, end);
            lines_counted = q;
            if (fed == scan_end::more) {
                const byte_result result = feed_byte(scanner, ' ');
                if (result.outcome == byte_outcome::value) {
                    if (rows && !count_row_number(scanner.rows, settings.line_length))
                        fed = scan_end::row_fault;
                    else
                        fed = take_window_value<record_precision>(result.value, settings, counters, out);
                }
            }
            scanner.state = scientific_state::idle;
            w.refill();
            if (fed != scan_end::more) return scan.position.leave(t + length + 1, fed);
        }
        if constexpr (rows) {
            if (!end_rows_below(scanner.rows, settings.line_length, feeds, 64)) {
                w.sync();
                return scan_end::row_fault;
            }
        }
        sign_blocked_first = (m.letters >> last_gap) & 1;
        p += advance;
    }
    w.sync();
    count_lines_to(p);
    scanner.previous = byte_before(p);
    return scan_end::more;
}

}  // namespace

}  // namespace tally::scientific::TALLY_TARGET
