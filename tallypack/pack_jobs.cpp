// tallypack with "-jobs N": the text is cut only where the scan starts
// afresh, the pieces are scanned at once with the window off, and the main
// thread puts their records through the run's window in input order. A
// piece that the window stops in, that holds an over-long number, or that
// does not start and end afresh is scanned again on the main thread, by the
// run's own scanner, exactly as one thread scans it. With -linelength the
// workers check the whole lines inside a piece and count the numbers of its
// first and last lines, which the main thread joins across the cuts; a piece
// whose rows may hold a fault is scanned again too.
#include <cstring>

#include "pack.h"
#include "pieces.h"
#include "scan.h"
#include "scientific.h"

namespace tally {

namespace {

// Whether the scan starts afresh after the byte: no number, sign, word or
// exponent goes on across it, and the byte before the next one counts as
// the start of the input does. Without -scientific any byte but a digit or
// a point; with it, not a letter either (signs look at the byte before them,
// and words need bytes that are neither letters nor digits around them),
// nor a sign.
bool starts_afresh_after(unsigned char c, bool scientific) {
    if ((c >= '0' && c <= '9') || c == '.') return false;
    if (!scientific) return true;
    const unsigned char lower = c | 0x20;
    return c != '+' && c != '-' && !(lower >= 'a' && lower <= 'z');
}

struct pack_context {
    const tool_settings* settings;
    // The pieces are scanned with the window off; the main thread applies it.
    tool_settings piece_settings;
    // And with no row check, for the bytes up to a piece's first line feed,
    // whose line may have begun in the piece before.
    tool_settings unchecked_settings;
    // The input bytes scanned at a time, and the room their records take
    // (with one more for a number that an earlier part began and one that
    // the input's end finishes).
    std::size_t part_bytes;
    std::size_t scratch_capacity;
};

// A line feed is looked for in this many bytes before the end.
constexpr std::size_t line_feed_reach = 4096;

// The bytes up to the last place where the scan starts afresh: after the
// last line feed near the end, else after the last byte that starts it
// afresh; 0 when there is none.
std::size_t last_cut(const pack_context& context, const char* bytes, std::size_t size) {
    const std::size_t reach = std::min(size, line_feed_reach);
    if (const void* line_feed = memrchr(bytes + size - reach, '\n', reach))
        return static_cast<std::size_t>(static_cast<const char*>(line_feed) - bytes) + 1;
    const bool scientific = context.settings->scientific;
    for (std::size_t i = size; i > 0; --i)
        if (starts_afresh_after(static_cast<unsigned char>(bytes[i - 1]), scientific)) return i;
    return 0;
}

std::size_t cut_text(void* context, const char* bytes, std::size_t size, bool& fresh_end) {
    fresh_end = true;
    return last_cut(*static_cast<const pack_context*>(context), bytes, size);
}

void cut_text_file(void* context, int descriptor, piece& p, std::int64_t target) {
    char window[line_feed_reach];
    const std::int64_t from = std::max(p.start, target - static_cast<std::int64_t>(sizeof window));
    const auto wanted = static_cast<std::size_t>(target - from);
    const std::int64_t got = read_at(descriptor, window, wanted, p.file_start + (from - p.start));
    if (got < 0) {
        p.read_failed = true;
        p.fresh_end = false;
        return;
    }
    if (got < static_cast<std::int64_t>(wanted)) {
        p.size = static_cast<std::size_t>(from + got - p.start);
        p.ends_input = true;
        return;
    }
    const std::size_t cut = last_cut(*static_cast<const pack_context*>(context), window, wanted);
    if (cut == 0) {
        p.size = static_cast<std::size_t>(target - p.start);
        p.fresh_end = false;
        return;
    }
    p.size = static_cast<std::size_t>(from + static_cast<std::int64_t>(cut) - p.start);
}

template <typename scanner_type>
void convert_text(void* context, piece& p) {
    const pack_context& c = *static_cast<const pack_context*>(context);
    if (!p.fresh_start || !p.fresh_end || p.read_failed) {
        if (p.read_by_worker) read_piece_part(*c.settings, p, 0, p.size);
        p.special = true;
        return;
    }
    scanner_type scanner;
    run_counters counters;
    // The records of each part go to the thread's own room, which stays in
    // its processor's cache, and are then copied into the piece at once.
    // Failed from the start: the room holds all the records of a part, and
    // is never written by the scan itself.
    output_buffer out{c.settings->output, {p.scratch, c.scratch_capacity}, 0, true};
    std::size_t output_size = 0;
    const auto move_records = [&] {
        std::memcpy(p.output.get() + output_size, p.scratch, out.used);
        output_size += out.used;
        out.used = 0;
    };
    const char* const begin = p.input.get();
    scan_end end = scan_end::more;
    // Before the first line feed when rows are checked.
    bool first_line = c.piece_settings.line_length > 0;
    // Part by part, from a file as each is read.
    for (std::size_t at = 0; at < p.size && end == scan_end::more;) {
        const std::size_t to = p.read_by_worker ? read_piece_part(*c.settings, p, at, std::min(p.size, at + c.part_bytes))
                                                : std::min(p.size, at + c.part_bytes);
        if (p.read_failed) {
            // Nothing of a piece that cannot be read is taken.
            p.values = 0;
            p.output_size = 0;
            p.special = true;
            return;
        }
        std::size_t from = at;
        if (first_line && to > at) {
            // The line feed finishes every number of its line.
            const void* feed = std::memchr(begin + at, '\n', to - at);
            from = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1 : to;
            end = scan_block(scanner, c.unchecked_settings, counters, out, begin + at, begin + from);
            if (feed != nullptr) {
                first_line = false;
                p.first_row_numbers = counters.values_taken;
            }
        }
        if (end == scan_end::more && to > from)
            end = scan_block(scanner, c.piece_settings, counters, out, begin + from, begin + to);
        move_records();
        at = to;
    }
    if (end == scan_end::more && p.ends_input)
        end = finish_input(scanner, first_line ? c.unchecked_settings : c.piece_settings, counters, out);
    move_records();
    if (first_line) p.first_row_numbers = counters.values_taken;
    p.last_row_numbers = scanner.rows.numbers;
    p.special = end != scan_end::more;
    p.values = counters.values_taken;
    p.output_size = output_size;
    p.line = scanner.line;
    p.column = scanner.column;
    std::size_t returns = 0;
    while (returns < p.size && begin[returns] == '\r') ++returns;
    p.leading_returns = returns;
}

// The line and column after a piece scanned from line 0, column 0, for the
// run's over-long report: carriage returns at the piece's start take columns
// unless the piece starts a line.
template <typename scanner_type>
void add_position(scanner_type& scanner, const piece& p) {
    if (p.line > 0) {
        scanner.line += p.line;
        scanner.column = p.column;
    } else if (scanner.column != 0) {
        scanner.column += static_cast<std::int64_t>(p.leading_returns) + p.column;
    } else {
        scanner.column = p.column;
    }
}

// A piece through the run's own scanner, window and output, in the segments
// between progress lines, as one thread scans its blocks.
template <typename scanner_type>
scan_end scan_here(scanner_type& scanner, const tool_settings& settings, run_counters& counters,
                   output_buffer& out, const piece& p) {
    const scan_end scanned = scan_segments(scanner, settings, counters, out, p.input.get(), p.input.get() + p.size);
    if (scanned != scan_end::more) return scanned;
    if (p.ends_input) return finish_input(scanner, settings, counters, out);
    return scan_end::more;
}

// The bytes of the piece up to the one that finishes its value-th value
// (counted from 1), all of them if the input's end finishes it.
template <typename scanner_type>
std::int64_t finished_at(const pack_context& context, piece& p, std::int64_t value) {
    scanner_type scanner;
    run_counters counters;
    output_buffer scratch{context.settings->output, {p.output.get(), p.output_capacity}, 0, true};
    const char* const begin = p.input.get();
    for (std::size_t i = 0; i < p.size; ++i) {
        scan_block(scanner, context.unchecked_settings, counters, scratch, begin + i, begin + i + 1);
        if (counters.values_taken >= value) return static_cast<std::int64_t>(i) + 1;
    }
    return static_cast<std::int64_t>(p.size);
}

// Whether a piece's rows join those before it with no fault: the line that
// goes on into it holds 0 or `length` numbers once it ends, or, if it does
// not end in the piece, no more than `length` so far. A piece with a fault
// in its whole lines is special.
bool rows_join(const row_count& rows, std::int64_t length, const piece& p) {
    const std::int64_t joined = rows.numbers + p.first_row_numbers;
    if (p.line > 0 || p.ends_input) return joined == 0 || joined == length;
    return joined <= length;
}

void join_rows(row_count& rows, const piece& p) {
    if (p.line == 0) {
        rows.numbers += p.first_row_numbers;
        return;
    }
    rows.numbers = p.last_row_numbers;
    rows.lines_ended += p.line;
}

struct sequence_state {
    piece_run& run;
    const pack_context& context;
};

template <typename scanner_type>
run_end sequence_text(const tool_settings& settings, run_counters& counters, output_buffer& out,
                      sequence_state& state) {
    scanner_type scanner;
    const auto record = static_cast<std::int64_t>(record_size(settings.precision));
    for (;;) {
        piece& p = next_piece(state.run);
        const std::int64_t skip =
            settings.seek >= 0 ? std::clamp<std::int64_t>(settings.seek - counters.values_taken, 0, p.values) : 0;
        const bool stops = settings.count >= 0 && p.values > 0 &&
                           counters.values_written + std::max<std::int64_t>(0, p.values - 1 - skip) >= settings.count;
        const bool rows = settings.line_length > 0;
        if (p.special || stops || (rows && !rows_join(scanner.rows, settings.line_length, p))) {
            const scan_end scanned = scan_here(scanner, settings, counters, out, p);
            // The slot is the reader's again once released.
            const bool read_failed = p.read_failed;
            const bool paused = p.paused;
            const bool ends_input = p.ends_input;
            release_piece(state.run, p);
            if (scanned == scan_end::stop) return std::nullopt;
            if (scanned != scan_end::more) return end_early(settings, out, scanned, scanner);
            if (read_failed) return end_after_read_failure(settings, out);
            if (paused && !flush_output(out)) return report_write_error(settings);
            if (ends_input) return std::nullopt;
            continue;
        }
        const std::int64_t written = p.values - skip;
        counters.values_taken += p.values;
        counters.values_written += written;
        counters.bytes_consumed = p.start + static_cast<std::int64_t>(p.size);
        add_position(scanner, p);
        if (rows) join_rows(scanner.rows, p);
        const auto from = static_cast<std::size_t>(skip * record);
        const auto size = static_cast<std::size_t>(written * record);
        const bool ends_input = p.ends_input;
        const bool paused = p.paused;
        std::size_t failed_at = 0;
        if (!write_in_blocks(out, p.output.get() + from, size, failed_at)) {
            // One thread wrote that block when the value after it was
            // finished, after the progress lines due by then.
            const std::int64_t value = skip + static_cast<std::int64_t>(failed_at) / record + 1;
            counters.bytes_consumed = p.start + finished_at<scanner_type>(state.context, p, value);
            release_piece(state.run, p);
            advance_progress(settings, counters);
            return report_write_error(settings);
        }
        release_piece(state.run, p);
        advance_progress(settings, counters);
        if (paused && !flush_output(out)) return report_write_error(settings);
        if (ends_input) return std::nullopt;
    }
}

template <typename scanner_type>
bool pack_with_pieces(const tool_settings& settings, run_counters& counters, output_buffer& out, int threads,
                      run_end& ended) {
    pack_context context{&settings, settings, settings, 0, 0};
    context.piece_settings.seek = -1;
    context.piece_settings.count = -1;
    context.unchecked_settings = context.piece_settings;
    context.unchecked_settings.line_length = 0;
    const std::size_t record = record_size(settings.precision);
    piece_plan plan;
    plan.settings = &settings;
    plan.threads = threads;
    // Half the bytes for double precision, so that both take the same
    // memory. A number takes a byte and the byte that finishes it, but the
    // last one of the input, which needs none.
    plan.input_capacity = std::max<std::size_t>(1, piece_input_bytes * 4 / record);
    plan.output_capacity = (plan.input_capacity / 2 + 1) * record;
    context.part_bytes = std::min(plan.input_capacity, piece_part_bytes);
    context.scratch_capacity = (context.part_bytes / 2 + 2) * record;
    plan.scratch_capacity = context.scratch_capacity;
    plan.file_input = input_is_regular_file(settings);
    plan.context = &context;
    plan.cut = cut_text;
    plan.cut_file = cut_text_file;
    plan.convert = convert_text<scanner_type>;
    piece_run* const run = start_pieces(plan);
    if (run == nullptr) return false;
    sequence_state state{*run, context};
    ended = sequence_text<scanner_type>(settings, counters, out, state);
    stop_pieces(run);
    return true;
}

}  // namespace

bool pack_text_jobs(const tool_settings& settings, run_counters& counters, output_buffer& out, run_end& ended) {
    const int threads = thread_count(settings.jobs);
    if (threads <= 1) return false;
    if (settings.scientific) return pack_with_pieces<scientific_scanner>(settings, counters, out, threads, ended);
    return pack_with_pieces<number_scanner>(settings, counters, out, threads, ended);
}

}  // namespace tally
