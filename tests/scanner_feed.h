// Feeds a text to tallypack's scanners as the tests and the scanner fuzz
// target do: cut into blocks, each in an allocation of its own, and through
// the whole scanning loop over a stream of it with standard error caught.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack.h"
#include "scientific.h"

namespace scanner_feed {

using namespace tally;

// The text cut into blocks that end at the given offsets (ascending, up to
// the text's size), each in an allocation of its own so that reading past
// one is caught by the sanitizers.
inline std::vector<std::vector<char>> cut_at(const std::string& text, const std::vector<std::size_t>& ends) {
    std::vector<std::vector<char>> blocks;
    std::size_t from = 0;
    for (const std::size_t to : ends) {
        blocks.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(from),
                            text.begin() + static_cast<std::ptrdiff_t>(to));
        from = to;
    }
    return blocks;
}

// Scans the blocks in turn until the scan ends, then the end of the input
// if it has not; gives how the scan ended. Either scanner.
template <typename Scanner>
scan_end scan_blocks(Scanner& scanner, const tool_settings& settings, run_counters& counters,
                     output_buffer& out, const std::vector<std::vector<char>>& blocks) {
    scan_end end = scan_end::more;
    for (std::size_t i = 0; i < blocks.size() && end == scan_end::more; ++i)
        end = scan_block(scanner, settings, counters, out, blocks[i].data(), blocks[i].data() + blocks[i].size());
    if (end == scan_end::more) end = finish_input(scanner, settings, counters, out);
    return end;
}

// What the whole scanning loop did with a text.
struct loop_run {
    std::string records;  // what it wrote
    std::string errors;   // standard error
    run_end ended;        // pack_text's result
    bool flushed;         // the output flushed at the end, or the run ended before
    run_counters counters;
};

// The whole scanning loop over a stream of the text with these settings
// (their input and output replaced). Real files, not memory streams: the
// loop reads the input's descriptor and makes its output unbuffered.
inline loop_run run_loop(const std::string& text, tool_settings settings) {
    std::FILE* input = std::tmpfile();
    if (input == nullptr || std::fwrite(text.data(), 1, text.size(), input) != text.size() ||
        std::fflush(input) != 0 || lseek(fileno(input), 0, SEEK_SET) != 0)
        std::abort();
    std::FILE* output = std::tmpfile();
    char* error_bytes = nullptr;
    std::size_t error_size = 0;
    std::FILE* error = open_memstream(&error_bytes, &error_size);
    if (input == nullptr || output == nullptr || error == nullptr) std::abort();
    settings.input = input;
    settings.output = output;

    std::FILE* const standard_error = stderr;
    stderr = error;
    loop_run run{"", "", std::nullopt, false, start_counters(settings)};
    output_buffer out = make_output_buffer(settings);
    run.ended = pack_text(settings, run.counters, out);
    run.flushed = run.ended.has_value() || flush_output(out);
    stderr = standard_error;
    std::fclose(input);
    std::fclose(error);
    std::rewind(output);
    for (int c; (c = std::fgetc(output)) != EOF;) run.records.push_back(static_cast<char>(c));
    std::fclose(output);
    run.errors.assign(error_bytes, error_size);
    std::free(error_bytes);
    return run;
}

}  // namespace scanner_feed
