// The run loop of tallypack: reads the input in blocks and hands each block
// to the scanner in segments that end where a progress line falls due.
#include "pack.h"

#include "scan.h"
#include "scientific.h"

namespace tally {

namespace {

// The loop for either scanner: the default one, or that of -scientific.
template <typename scanner_type>
run_end pack_with(const tool_settings& settings, run_counters& counters, output_buffer& out) {
    scanner_type scanner;
    const std::span<char> block = input_block();
    for (;;) {
        const read_result got = read_block(settings, block.data(), block.size());
        const scan_end scanned =
            scan_segments(scanner, settings, counters, out, block.data(), block.data() + got.size);
        if (scanned == scan_end::stop) return std::nullopt;
        if (scanned != scan_end::more) return end_early(settings, out, scanned, scanner);
        // A number cut by a failed read is dropped, never guessed at.
        if (got.failed) return end_after_read_failure(settings, out);
        if (got.size == 0) break;
        // A short read: the input had no more ready, and the next read may
        // wait for it, so the values so far are handed on first.
        if (got.size < block.size() && !flush_output(out)) return report_write_error(settings);
    }
    const scan_end last = finish_input(scanner, settings, counters, out);
    if (last == scan_end::write_failed || last == scan_end::row_fault) return end_early(settings, out, last, scanner);
    return std::nullopt;
}

}  // namespace

run_end pack_text(const tool_settings& settings, run_counters& counters, output_buffer& out) {
    if (run_end ended; settings.jobs != 1 && pack_text_jobs(settings, counters, out, ended)) return ended;
    if (settings.scientific) return pack_with<scientific_scanner>(settings, counters, out);
    return pack_with<number_scanner>(settings, counters, out);
}

}  // namespace tally
