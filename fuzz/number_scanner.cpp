// Fuzz target: tallypack's number scanner on arbitrary bytes.
//
// Input: a header byte of settings, a byte for -seek, one for -count, one
// for the input size the progress meter is given, a byte k and k block
// lengths; the rest is the text. The text is scanned three ways: cut into
// the given blocks and as one block (each on every vector path the
// processor runs), and through the whole scanning loop over a stream. Each
// must give exactly what the byte-at-a-time model of the scanning rules
// (tests/scan_model.h) gives: the same records, the same end
// and report position, the same progress lines, and no allocation at all
// while blocks are scanned.
// With the settings byte's bit 16 the text is read as -scientific reads it,
// against the look-ahead reader of the tests, the same three ways, the
// blocks on each vector path the processor runs.
// Its bit 32 asks for 2-byte records (binary16, or bfloat16 with bit 1),
// bit 64 for big-endian ones. With its bit 128 the text is checked for
// -linelength N, N from 1 to 8 in the top three bits of the -seek byte
// (whose low five give the seek).
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pack.h"
#include "scan.h"
#include "scan_model.h"
#include "scanner_feed.h"
#include "scientific_harness.h"

namespace {

using namespace tally;

// Allocations made by the scanning thread while it scans: the scanner must
// make none. The hook sees every thread's allocations, and other threads
// allocate at moments of their own: each new thread (libFuzzer's memory
// watch among them) allocates in its start-up, when the sanitizer reads the
// thread's stack bounds, which can fall while the scanning thread scans
// blocks. So the flag is the thread's own and the count is only of its
// allocations.
thread_local bool watching = false;
std::size_t allocations = 0;

void count_allocation(const volatile void*, std::size_t) {
    if (watching) ++allocations;
}
void ignore_free(const volatile void*) {}

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

using expected_scan = scan_model::scan_result;

std::string progress_lines(std::int64_t consumed, std::int64_t size) {
    std::string lines;
    // floor(consumed * 20 / size) lines, the product formed exactly.
    const auto steps = static_cast<std::int64_t>(static_cast<unsigned __int128>(consumed) * 20 / static_cast<unsigned __int128>(size));
    for (std::int64_t step = 0; step < steps; ++step) lines += std::to_string(step * 5) + "% complete\n";
    return lines;
}

// The ends of blocks of the given lengths, taken in turn (the whole text if
// none): at least one block, an empty one for an empty text.
std::vector<std::size_t> block_ends(std::size_t size, const std::vector<std::size_t>& lengths) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < size || turn == 0; ++turn) {
        const std::size_t wanted = lengths.empty() ? size : lengths[turn % lengths.size()];
        at += std::min(wanted, size - at);
        ends.push_back(at);
    }
    return ends;
}

// Scans the text cut into blocks of the given lengths, taken in turn.
expected_scan scan_in_blocks(const std::string& text, const tool_settings& settings,
                             const std::vector<std::size_t>& lengths, std::vector<char>& output,
                             vector_path path) {
    run_counters counters;
    output_buffer out{nullptr, output, 0, false};
    number_scanner scanner;
    scanner.path = path;
    const std::vector<std::vector<char>> blocks = scanner_feed::cut_at(text, block_ends(text.size(), lengths));
    watching = true;
    const scan_end end = scanner_feed::scan_blocks(scanner, settings, counters, out, blocks);
    watching = false;
    if (out.failed) mismatch("the output buffer was never meant to be flushed");
    expected_scan result;
    result.records.assign(out.bytes.data(), out.used);
    result.end = end;
    result.line = scanner.line;
    result.column = scanner.column;
    result.taken = counters.values_taken;
    result.fault_line = scanner.rows.fault_line;
    result.fault_numbers = scanner.rows.fault_numbers;
    return result;
}

void expect_same(const expected_scan& got, const expected_scan& want, const char* how) {
    if (got.records != want.records) mismatch(how);
    if (got.end != want.end) mismatch(how);
    if (got.taken != want.taken) mismatch(how);
    if (want.end == scan_end::number_too_long && (got.line != want.line || got.column != want.column))
        mismatch(how);
    if (want.end == scan_end::row_fault &&
        (got.fault_line != want.fault_line || got.fault_numbers != want.fault_numbers))
        mismatch(how);
}

std::string row_report(const expected_scan& want, const tool_settings& settings) {
    return "Error: line " + std::to_string(want.fault_line) + " holds " + std::to_string(want.fault_numbers) +
           " numbers, not " + std::to_string(settings.line_length) + ".\n";
}

// The whole loop over a stream of the text, with progress against the
// given input size; standard error is caught to check the lines.
void check_scanning_loop(const std::string& text, const tool_settings& settings, const expected_scan& want) {
    const scanner_feed::loop_run run = scanner_feed::run_loop(text, settings);
    if (!run.flushed) mismatch("flush");
    if (run.records != want.records) mismatch("loop records");
    const bool ends_early = want.end == scan_end::number_too_long || want.end == scan_end::row_fault;
    if (run.ended.has_value() != ends_early) mismatch("loop outcome");
    if (run.ended && *run.ended != exit_failure) mismatch("loop status");
    if (run.counters.values_taken != want.taken) mismatch("loop values taken");
    std::string expected_errors = settings.silent ? "" : progress_lines(want.consumed, settings.input_size);
    if (want.end == scan_end::number_too_long)
        expected_errors += "Float too big - can not fit in buffer at line " + std::to_string(want.line) +
                           ", char " + std::to_string(want.column) + ".";
    if (want.end == scan_end::row_fault) expected_errors += row_report(want, settings);
    if (run.errors != expected_errors) mismatch("loop progress lines and report");
}

// The -scientific scan of the text in the given blocks and whole, and the
// loop over a stream, against the look-ahead reader.
void check_scientific(const std::string& text, const tool_settings& settings,
                      const std::vector<std::size_t>& lengths, std::vector<char>& output) {
    const scientific_harness::expected_scan expected = scientific_harness::expected_for(text, settings);
    const scientific_harness::scan_outcome& want = expected.outcome;
    for (const bool given_blocks : {true, false}) {
        for (const vector_path path : {vector_path::portable, vector_path::avx2}) {
            if (!runs_vector_path(path)) continue;
            run_counters counters;
            output_buffer out{nullptr, output, 0, false};
            scientific_scanner scanner;
            scanner.path = path;
            const std::vector<std::vector<char>> blocks =
                scanner_feed::cut_at(text, block_ends(text.size(), given_blocks ? lengths : std::vector<std::size_t>{}));
            watching = true;
            const scan_end end = scanner_feed::scan_blocks(scanner, settings, counters, out, blocks);
            watching = false;
            const char* how = given_blocks ? "scientific records from the given blocks" : "scientific records from one block";
            if (out.failed) mismatch("the output buffer was never meant to be flushed");
            if (scientific_harness::record_bits(out.bytes.data(), out.used, settings) != want.values)
                mismatch(how);
            if (end != want.end || counters.values_taken != want.taken) mismatch(how);
            if (end == scan_end::number_too_long && (scanner.line != want.line || scanner.column != want.column))
                mismatch(how);
            if (end == scan_end::row_fault &&
                (scanner.rows.fault_line != want.fault_line || scanner.rows.fault_numbers != want.fault_numbers))
                mismatch(how);
        }
    }
    std::string errors;
    const scientific_harness::scan_outcome looped = scientific_harness::run_loop(text, settings, errors);
    if (!text.empty() && (looped.values != want.values || looped.consumed != want.consumed ||
                          !errors.ends_with(expected.report)))
        mismatch("scientific loop records, progress lines and report");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next_byte = [&]() -> unsigned { return at < size ? data[at++] : 0; };
    const unsigned flags = next_byte();
    const unsigned seek = next_byte();
    const unsigned count = next_byte();
    const unsigned size_factor = next_byte();
    std::vector<std::size_t> lengths;
    std::size_t cycle = 0;
    for (unsigned k = next_byte() % 16; k > 0; --k) cycle += lengths.emplace_back(next_byte());
    if (cycle == 0) lengths.clear();  // empty blocks only would never end
    const std::string text(reinterpret_cast<const char*>(data) + at, size - at);

    tool_settings settings;
    settings.precision = flags & 1 ? precision::float64 : precision::float32;
    if (flags & 32) settings.precision = flags & 1 ? precision::bfloat16 : precision::float16;
    if (flags & 64) settings.byte_order = byte_order::big;
    settings.seek = flags & 2 ? seek % 32 : -1;
    settings.count = flags & 4 ? count % 32 : -1;
    settings.silent = (flags & 8) != 0;
    if (flags & 128) settings.line_length = 1 + (seek >> 5);
    // From a sixteenth of the text's length to sixteen times it, so that
    // progress lines fall due often and cut the loop's segments anywhere.
    settings.input_size = 1 + static_cast<std::int64_t>(text.size() * (size_factor + 1) / 16);

    std::vector<char> output(8 * (text.size() / 2 + 1) + 8);
    allocations = 0;
    if (flags & 16) {
        settings.scientific = true;
        check_scientific(text, settings, lengths, output);
        if (allocations != 0) mismatch("the scanner allocated memory");
        return 0;
    }
    const expected_scan want = scan_model::scan_text(text, settings);
    // Every vector path the processor runs.
    for (const vector_path path : {vector_path::portable, vector_path::avx2}) {
        if (!runs_vector_path(path)) continue;
        expect_same(scan_in_blocks(text, settings, lengths, output, path), want, "records from the given blocks");
        expect_same(scan_in_blocks(text, settings, {}, output, path), want, "records from one block");
    }
    if (allocations != 0) mismatch("the scanner allocated memory");
    check_scanning_loop(text, settings, want);
    return 0;
}
