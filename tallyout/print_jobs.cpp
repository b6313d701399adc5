// tallyout with "-jobs N": the records are cut into pieces of whole records,
// none beyond the record that a "-count" stop obtains. Where a piece starts
// in the input gives its place in the run's window and in the line breaks of
// "-linelength", so each worker prints its piece as one thread prints those
// records, and the main thread writes the pieces' text in input order.
#include <algorithm>
#include <cstring>

#include "batch.h"
#include "pieces.h"
#include "print.h"

namespace tally {

namespace {

struct print_context {
    const tool_settings* settings;
    const format_template* parsed;
    vector_path path;
    std::int64_t record;
    std::int64_t input_limit;  // the end of the record that a -count stop obtains
    // The records printed at a time into the converting thread's room,
    // whose text is then copied into the piece.
    std::size_t chunk_records;
    std::size_t scratch_capacity;
};

std::size_t cut_records(void* context, const char*, std::size_t size, bool& fresh_end) {
    fresh_end = true;
    return size - size % static_cast<std::size_t>(static_cast<const print_context*>(context)->record);
}

void cut_record_file(void* context, int, piece& p, std::int64_t target) {
    const print_context& c = *static_cast<const print_context*>(context);
    const std::int64_t end = target - (target - p.start) % c.record;
    p.size = static_cast<std::size_t>(end - p.start);
    p.stops_run = end == c.input_limit;
}

// Values the run has written before record `first` (counted from 0).
std::int64_t written_before(const tool_settings& settings, std::int64_t first) {
    const std::int64_t written = std::max<std::int64_t>(0, first - std::max<std::int64_t>(settings.seek, 0));
    return settings.count >= 0 ? std::min(written, settings.count) : written;
}

// A piece printed as one thread prints its records: the window and the
// line ends where the run has them at the piece's first record.
struct piece_printing {
    tool_settings settings;
    std::int64_t until_line_end;
    run_counters counters;
    // Failed from the start: a piece's buffer holds all its text, and is
    // never written by the printing itself.
    output_buffer out;
};

piece_printing printing_of(const print_context& c, piece& p) {
    const tool_settings& settings = *c.settings;
    const std::int64_t first = p.start / c.record;
    const std::int64_t before = written_before(settings, first);
    piece_printing printing{settings, settings.line_length > 0 ? settings.line_length - before % settings.line_length : 0,
                            {}, {settings.output, {p.output.get(), p.output_capacity}, 0, true}};
    printing.settings.seek = settings.seek >= 0 ? std::max<std::int64_t>(0, settings.seek - first) : -1;
    printing.settings.count = settings.count >= 0 ? settings.count - before : -1;
    return printing;
}

void convert_records(void* context, piece& p) {
    const print_context& c = *static_cast<const print_context*>(context);
    piece_printing printing = printing_of(c, p);
    const auto record = static_cast<std::size_t>(c.record);
    const std::size_t part = piece_part_bytes - piece_part_bytes % record;
    bool stopped = false;
    run_end ended;
    // From a file, part by part as each is read; else all at once.
    for (std::size_t at = 0; at + record <= p.size && !ended && !stopped;) {
        const std::size_t to = p.read_by_worker ? read_piece_part(*c.settings, p, at, std::min(p.size, at + part))
                                                : p.size;
        if (p.read_failed) {
            // Nothing of a piece that cannot be read is printed.
            p.values = 0;
            p.output_size = 0;
            return;
        }
        const std::size_t whole = (to - at) - (to - at) % record;
        if (whole == 0) break;
        // The text is printed in the thread's own room, which stays in its
        // processor's cache, and copied into the piece at once: the stores
        // of the printing then never wait for the lines of the piece's
        // buffer, which the main thread read when it wrote them.
        for (std::size_t done = 0; done < whole && !ended && !stopped;) {
            const std::size_t size = std::min(whole - done, c.chunk_records * record);
            output_buffer room{c.settings->output, {p.scratch, c.scratch_capacity}, 0, true};
            ended = print_block(printing.settings, *c.parsed, c.path, printing.counters, room,
                                p.input.get() + at + done, size, printing.until_line_end, stopped);
            std::memcpy(p.output.get() + printing.out.used, p.scratch, room.used);
            printing.out.used += room.used;
            done += size;
        }
        at += whole;
    }
    p.special = ended.has_value();
    p.values = printing.counters.values_written;
    p.output_size = printing.out.used;
    if (stopped) p.stops_run = true;
}

// The records of the piece up to the one whose text holds its byte at
// `offset`, printed again one by one.
std::int64_t printed_through(const print_context& c, piece& p, std::size_t offset) {
    piece_printing printing = printing_of(c, p);
    const auto record = static_cast<std::size_t>(c.record);
    std::size_t at = 0;
    for (; at + record <= p.size; at += record) {
        bool stopped = false;
        print_block(printing.settings, *c.parsed, c.path, printing.counters, printing.out, p.input.get() + at, record,
                    printing.until_line_end, stopped);
        if (stopped || printing.out.used > offset) return static_cast<std::int64_t>(at + record);
    }
    return static_cast<std::int64_t>(at);
}

// The most bytes one value can print: its literal text, the field, a line end.
std::size_t longest_value(const format_template& parsed, precision p) {
    const std::size_t literals = parsed.before.size() + parsed.after.size() + 1;
    if (!parsed.has_conversion) return literals;
    const conversion_spec& spec = parsed.spec;
    // A sign, "0x" (%a), the integer digits of the largest value, a point,
    // the digits asked for (13 for %a without a precision) and an exponent
    // of up to 6 characters.
    const bool hexadecimal = (spec.letter | 0x20) == 'a';
    const auto digits = static_cast<std::size_t>(spec.precision >= 0 ? spec.precision : hexadecimal ? 13 : 6);
    const std::size_t integer_digits = p == precision::float32 ? 39 : 309;
    const std::size_t field = 1 + 2 + integer_digits + 1 + digits + 6;
    return literals + std::max(field, static_cast<std::size_t>(std::max(spec.width, 0)));
}

// The room of a thread's own in which it prints, at least (the test
// builds, whose pieces are tiny, then print a record at a time).
const std::size_t scratch_bytes = piece_input_bytes / 2;

// Fields longer than this are left to one thread.
constexpr std::size_t longest_value_for_pieces = std::size_t{1} << 16;

run_end sequence_records(const tool_settings& settings, run_counters& counters, output_buffer& out,
                         piece_run& run, const print_context& context) {
    const std::int64_t record = context.record;
    for (;;) {
        piece& p = next_piece(run);
        const auto whole = static_cast<std::int64_t>(p.size) - static_cast<std::int64_t>(p.size) % record;
        counters.bytes_consumed = p.start + whole;
        counters.values_taken = counters.bytes_consumed / record;
        counters.values_written += p.values;
        // The slot is the reader's again once released.
        const bool read_failed = p.read_failed;
        const bool last = p.ends_input || p.stops_run;
        const bool paused = p.paused;
        std::size_t failed_at = 0;
        if (!write_in_blocks(out, p.output.get(), p.output_size, failed_at)) {
            // One thread wrote that block when the value after it was
            // printed, after the progress lines due by then.
            counters.bytes_consumed = p.start + printed_through(context, p, failed_at);
            release_piece(run, p);
            advance_progress(settings, counters);
            return report_write_error(settings);
        }
        release_piece(run, p);
        advance_progress(settings, counters);
        if (paused && !flush_output(out)) return report_write_error(settings);
        if (read_failed) return end_after_read_failure(settings, out);
        if (last) return std::nullopt;
    }
}

}  // namespace

bool print_records_jobs(const tool_settings& settings, const format_template& parsed, run_counters& counters,
                        output_buffer& out, run_end& ended) {
    const int threads = thread_count(settings.jobs);
    const std::size_t longest = longest_value(parsed, settings.precision);
    if (threads <= 1 || longest > longest_value_for_pieces) return false;
    const auto record = static_cast<std::int64_t>(record_size(settings.precision));
    print_context context{&settings, &parsed, chosen_vector_path(), record, no_limit, 1, 0};
    if (settings.count >= 0) {
        const std::int64_t seek = std::max<std::int64_t>(settings.seek, 0);
        const std::int64_t stop = settings.count == 0 ? 1 : seek + settings.count + 1;
        if (stop <= no_limit / record) context.input_limit = stop * record;
    }
    // Each piece's text fits its buffer: as many records as fit four times
    // a piece's bytes at the longest, at least one, with room for the
    // printing's own checks after them. (Fewer records a piece measured
    // slower; more take more memory when every value prints at its longest.)
    const std::size_t records = std::max<std::size_t>(
        1, std::min(piece_input_bytes / static_cast<std::size_t>(record), 4 * piece_input_bytes / longest));
    const std::size_t check_room =
        parsed.before.size() + longest_field + parsed.after.size() + 1 +
        batch_size * (parsed.before.size() + parsed.after.size() + 1 +
                      std::max<std::size_t>(static_cast<std::size_t>(std::max(parsed.field.width, 0)), 64));
    // The room of each thread: a few hundred KiB, which its cache holds.
    context.scratch_capacity = std::max(scratch_bytes, longest + check_room);
    context.chunk_records = std::max<std::size_t>(1, (context.scratch_capacity - check_room) / longest);
    piece_plan plan;
    plan.settings = &settings;
    plan.threads = threads;
    plan.input_capacity = records * static_cast<std::size_t>(record);
    plan.output_capacity = records * longest + check_room;
    plan.scratch_capacity = context.scratch_capacity;
    plan.input_limit = context.input_limit;
    plan.file_input = input_is_regular_file(settings);
    plan.context = &context;
    plan.cut = cut_records;
    plan.cut_file = cut_record_file;
    plan.convert = convert_records;
    piece_run* const run = start_pieces(plan);
    if (run == nullptr) return false;
    ended = sequence_records(settings, counters, out, *run, context);
    stop_pieces(run);
    return true;
}

}  // namespace tally
