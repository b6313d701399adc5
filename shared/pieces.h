// "-jobs N": one input cut into pieces that N threads convert at once, and
// the pieces' outputs put back in input order. This is what both tools
// share: the number of threads, the pieces and their buffers, the cutting
// of the input, the threads that convert, and the writing of the pieces'
// output in the blocks one thread writes. Each tool says where its input may be
// cut, converts one piece, and goes through the converted pieces in order
// on the main thread, which writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tally.h"

namespace tally {

bool set_jobs(tool_settings& settings, const char* value);
constexpr option_entry jobs_option{"-jobs", option_value::number, "Error: -jobs flag with no jobs.", set_jobs};

// The threads a run uses for "-jobs N": N from 2 to 256 (more are 256), 0
// for one per processor the process may run on, 1 or less for one.
int thread_count(std::int64_t jobs);

// The input bytes a piece holds at most (defined once per program: the
// test builds of the tools take tiny pieces, so that cuts fall everywhere).
extern const std::size_t piece_input_bytes;

struct piece {
    // The input bytes of the piece, with room after them that a scan may
    // read; from a file they are read by the worker that converts it.
    std::unique_ptr<char[]> input;
    std::size_t input_capacity = 0;
    std::size_t size = 0;
    std::int64_t start = 0;  // input offset of the first byte
    // From a regular file: the file offset of the first byte (the input may
    // start where the file's offset was when the run began).
    std::int64_t file_start = 0;
    std::int64_t index = 0;  // the piece's number, from 0
    bool read_by_worker = false;
    bool fresh_start = true;  // the scan starts afresh at its first byte
    bool fresh_end = true;    // and after its last one
    bool ends_input = false;  // the input ends after it
    bool read_failed = false; // a read error comes after it
    bool stops_run = false;   // the run ends after it (tallyout's -count)
    bool paused = false;      // the input had no more ready after it

    // Room of the converting thread's own (scratch_capacity bytes of the
    // plan), set as the piece is taken.
    char* scratch = nullptr;

    // The output of its conversion.
    std::unique_ptr<char[]> output;
    std::size_t output_capacity = 0;
    std::size_t output_size = 0;

    // What the conversion found, for the tool's main thread.
    std::int64_t values = 0;
    bool special = false;  // to be scanned again by the main thread
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::size_t leading_returns = 0;
    // With tallypack's -linelength: the numbers before the piece's first
    // line feed (all of them when it holds none), and those after its last.
    std::int64_t first_row_numbers = 0;
    std::int64_t last_row_numbers = 0;

    enum class stage { free, filled, converting, converted };
    stage state = stage::free;
};

// What a tool gives the pieces.
struct piece_plan {
    const tool_settings* settings = nullptr;
    int threads = 2;
    std::size_t input_capacity = 0;
    std::size_t output_capacity = 0;
    // Room for each thread of its own, which a conversion may use.
    std::size_t scratch_capacity = 0;
    // No input at or beyond this offset is read.
    std::int64_t input_limit = no_limit;
    // Whether the input is a regular file, read with pread by the workers.
    bool file_input = false;
    void* context = nullptr;
    // Of the bytes read so far, how many make the next piece (0: none yet);
    // sets fresh_end to whether the scan starts afresh after them.
    std::size_t (*cut)(void* context, const char* bytes, std::size_t size, bool& fresh_end) = nullptr;
    // From a file: the end of the piece that starts at p.start, at most
    // target; may read a few bytes before target with pread, p.file_start
    // being the file offset of p.start. Sets p.size and the flags.
    void (*cut_file)(void* context, int descriptor, piece& p, std::int64_t target) = nullptr;
    // Converts a piece, on any of the threads (the main thread too); one
    // read by its worker is read with read_piece_part, all of it before
    // the function returns.
    void (*convert)(void* context, piece& p) = nullptr;
};

struct piece_run;

// Whether the input is a regular file, which the workers may read with pread.
bool input_is_regular_file(const tool_settings& settings);

// Starts the threads beside the main one (and a pipe's reader); null when
// no thread or memory could be had, in which case the run goes on with one
// thread.
piece_run* start_pieces(const piece_plan& plan);

// The next piece in input order, once converted (on the main thread, which
// converts others meanwhile).
piece& next_piece(piece_run& run);

// Done with a piece: its slot is free again.
void release_piece(piece_run& run, piece& p);

// Ends the run's threads: the reader stops reading, even from a pipe whose
// writer stays open, and every thread is joined. A regular file's offset
// is left after the last piece taken, as reading it would leave it.
void stop_pieces(piece_run* run);

// Reads size bytes at offset with pread: fewer at the end of the file, -1
// on a read error.
std::int64_t read_at(int descriptor, char* bytes, std::size_t size, std::int64_t offset);

// The bytes a worker reads of its piece at a time, each part converted
// while it is still in the processor's cache.
constexpr std::size_t piece_part_bytes = std::size_t{1} << 17;

// For a piece read by its worker: reads its bytes from `from` up to `to`
// into p.input, and gives the end of what it holds now. A file that ends
// before `to` ends the piece there (ends_input set); a read error leaves
// the piece empty and read_failed set.
std::size_t read_piece_part(const tool_settings& settings, piece& p, std::size_t from, std::size_t to);

// Writes output in the blocks one thread writes (full ones, each once a
// byte after it is there), so that a write error comes at the same block.
// On a write error, failed_at is the byte of `bytes` whose coming made one
// thread write the block that failed.
bool write_in_blocks(output_buffer& out, const char* bytes, std::size_t size, std::size_t& failed_at);

}  // namespace tally
