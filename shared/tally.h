// The frame both tools share: settings, counters, the option scan, the value
// window, the progress meter, block input and output; the raw records are in
// records.h. Each tool supplies its option table, usage text and main loop.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "records.h"

namespace tally {

// The scanner and the printer read and write eight bytes of text as one word
// with its first byte in the lowest bits, as on the little-endian hosts the
// tools are built for.
static_assert(std::endian::native == std::endian::little, "the tools are built for little-endian hosts");

// Exit statuses: a normal end or help, a failure, a wrong command line.
constexpr int exit_success = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

constexpr std::int64_t no_limit = std::numeric_limits<std::int64_t>::max();

// The texts are the program's own or its arguments, which last as long as
// the process: nothing here takes memory from the heap.
struct tool_settings {
    tally::precision precision = tally::precision::float32;
    tally::byte_order byte_order = tally::byte_order::little;
    bool silent = false;
    std::FILE* input = stdin;
    const char* input_name = "standard input";
    std::int64_t input_size = -1;  // -1: no size known, so no progress
    std::FILE* output = stdout;
    const char* output_name = "standard output";
    // An output file that "-of" opened and that is still to be emptied: that
    // is done when the argument scan ends, unless the file is then the input.
    int output_to_truncate = -1;
    std::int64_t seek = -1;  // any negative value means off
    std::int64_t count = -1;
    const char* format = "%f ";
    // tallyout: a line feed after every line_length values; tallypack:
    // every line that holds numbers holds line_length of them. 0 or less: off.
    std::int64_t line_length = -1;
    bool scientific = false;  // tallypack: signs, exponents, inf and nan
    std::int64_t jobs = 1;    // threads asked for by "-jobs"; 1 or less: one
    // Why an option's effect failed: a message with a name in place of %s.
    // The scan prints it after the warnings of the arguments before it.
    const char* failure_message = nullptr;
    const char* failure_name = nullptr;
};

struct run_counters {
    std::int64_t bytes_consumed = 0;
    std::int64_t values_taken = 0;
    std::int64_t values_written = 0;
    std::int64_t steps_shown = 0;
    // The byte count at which the next progress line is due, worked out once
    // per line so that the loops only compare.
    std::int64_t next_progress_at = no_limit;
};

// ---- Command line ---------------------------------------------------------

// An option's effect on the settings; value is null for a flag. Returns false
// when the effect failed (a file that cannot be opened), with the failure's
// message and name left in the settings for the scan to print.
using option_effect = bool (*)(tool_settings& settings, const char* value);

// What an option takes: nothing, a text (a file name, a template), or a
// number read by parse_numeric_value, which the scan names in a warning when
// the value does not read wholly as a number.
enum class option_value { none, text, number };

struct option_entry {
    std::string_view text;
    option_value takes;
    std::string_view missing_value_message;
    option_effect apply;
};

using option_table = std::span<const option_entry>;

// What the scan needs of a tool: its name for the version line, its option
// table, and its usage text followed by the lines of "More options:", one
// line for each option (or pair of options) the usage text does not show.
struct tool_description {
    std::string_view name;
    option_table options;
    std::string_view usage_text;
    std::span<const std::string_view> more_options;
};

// Where a step of a run leaves it: empty to go on to the next step, or the
// exit status to end the tool with at once.
using run_end = std::optional<int>;

// Fills the settings from the arguments; ends the tool after a help or
// version form, a missing value, a file that cannot be opened, or an input
// that is also the output (one regular file, checked before an output that
// is the input is truncated). The usage text and the version go to standard
// output; the warnings of the arguments the scan has passed (unknown
// arguments, numbers that do not read wholly), then any error, to standard
// error.
run_end scan_arguments(int argc, const char* const* argv, const tool_description& tool,
                       tool_settings& settings);

// The status to end with after the usage text printed on standard output:
// the given one, or a failure if standard output could not take it.
int end_after_message(int status);

// A signed decimal integer as option values are read: leading white space,
// an optional sign, digits up to the first other character; 0 when there are
// no digits; saturated at the 64-bit limits.
std::int64_t parse_numeric_value(const char* text);

struct numeric_reading {
    std::int64_t value;  // as parse_numeric_value reads it
    bool whole;          // digits up to the end, within the 64-bit range
};

numeric_reading read_numeric_value(const char* text);

// Effects shared by both tools' option tables.
bool set_float32(tool_settings& settings, const char* value);
bool set_float64(tool_settings& settings, const char* value);
bool set_float16(tool_settings& settings, const char* value);
bool set_bfloat16(tool_settings& settings, const char* value);
bool set_big_endian(tool_settings& settings, const char* value);
bool set_little_endian(tool_settings& settings, const char* value);
bool set_silent(tool_settings& settings, const char* value);
bool open_input(tool_settings& settings, const char* file_name);
bool open_output(tool_settings& settings, const char* file_name);
bool set_seek(tool_settings& settings, const char* value);
bool set_count(tool_settings& settings, const char* value);
bool set_line_length(tool_settings& settings, const char* value);

// The entries both tools' option tables hold.
constexpr option_entry single_option{"-single", option_value::none, "", set_float32};
constexpr option_entry double_option{"-double", option_value::none, "", set_float64};
constexpr option_entry silent_option{"-silent", option_value::none, "", set_silent};
constexpr option_entry input_option{"-if", option_value::text, "Error: -if flag with no input file.", open_input};
constexpr option_entry output_option{"-of", option_value::text, "Error: -of flag with no output file.",
                                     open_output};
constexpr option_entry seek_option{"-seek", option_value::number, "Error: -seek flag with no seek.", set_seek};
constexpr option_entry count_option{"-count", option_value::number, "Error: -count flag with no count.",
                                    set_count};
constexpr option_entry half_option{"-half", option_value::none, "", set_float16};
constexpr option_entry bfloat16_option{"-bfloat16", option_value::none, "", set_bfloat16};
constexpr option_entry big_endian_option{"-bigendian", option_value::none, "", set_big_endian};
constexpr option_entry little_endian_option{"-littleendian", option_value::none, "", set_little_endian};
// tallyout's line breaks, and tallypack's numbers a line.
constexpr option_entry line_length_option{"-linelength", option_value::number,
                                          "Error: -linelength flag with no linelength.", set_line_length};

// ---- Value window and progress --------------------------------------------

enum class verdict { take, skip, stop };

// For the value just obtained (values_taken already increased).
inline verdict window_verdict(const tool_settings& settings, const run_counters& counters) {
    if (settings.count >= 0 && counters.values_written >= settings.count) return verdict::stop;
    if (settings.seek >= 0 && counters.values_taken <= settings.seek) return verdict::skip;
    return verdict::take;
}

// How many of the next values the window is sure to take: none while values
// are still being passed over, else those left before the count is reached.
inline std::int64_t sure_takes(const tool_settings& settings, const run_counters& counters) {
    if (settings.seek >= 0 && counters.values_taken < settings.seek) return 0;
    if (settings.count < 0) return no_limit;
    return std::max<std::int64_t>(0, settings.count - counters.values_written);
}

// The least byte count b with b * 20 / input_size > steps_shown, computed
// without forming the product, so it holds for any 64-bit size; no_limit if
// no such count fits in 64 bits.
std::int64_t progress_due_at(std::int64_t input_size, std::int64_t steps_shown);

// Sets next_progress_at for a run that starts with counters at zero.
run_counters start_counters(const tool_settings& settings);

// Prints the progress lines due at the current byte count.
void print_due_progress(const tool_settings& settings, run_counters& counters);

// Called after every increase of bytes_consumed.
inline void advance_progress(const tool_settings& settings, run_counters& counters) {
    if (counters.bytes_consumed >= counters.next_progress_at) print_due_progress(settings, counters);
}

// ---- Block input and output -----------------------------------------------

constexpr std::size_t input_block_size = std::size_t{1} << 17;
constexpr std::size_t output_block_size = std::size_t{1} << 16;

// Output gathered in memory and handed to the stream in large blocks.
struct output_buffer {
    std::FILE* stream;
    std::span<char> bytes;
    std::size_t used = 0;
    bool failed = false;
};

// The run's blocks are fixed in size and held in static storage, so that a
// run needs no memory from the heap and a tight memory limit cannot fail it
// half way. There is one of each per process: every call hands out the same
// bytes.
output_buffer make_output_buffer(const tool_settings& settings);
std::span<char> input_block();

// Writes out what the buffer holds; false (and failed set) on a write error.
bool flush_output(output_buffer& out);

// Writes all the bytes to the stream's descriptor, waiting whenever it is
// not ready; false on a write error.
bool write_all(std::FILE* stream, const char* data, std::size_t size);

// Appends bytes, flushing first when they do not fit; false on a write error.
inline bool append_output(output_buffer& out, const char* data, std::size_t size) {
    if (size > out.bytes.size() - out.used) {
        if (!flush_output(out)) return false;
        if (size > out.bytes.size()) {
            out.failed = !write_all(out.stream, data, size);
            return !out.failed;
        }
    }
    std::memcpy(out.bytes.data() + out.used, data, size);
    out.used += size;
    return true;
}

// The in-buffer output position of a hot loop. Text and records are stored
// through a char pointer, which would make the compiler reload anything kept
// in memory after each store; a loop keeps this copy in a local instead, and
// hands it back to the buffer (store) before anything else writes there and
// takes it up again (load) after.
struct output_cursor {
    char* const bytes;
    const std::size_t capacity;
    std::size_t used;

    char* at() const { return bytes + used; }
    std::size_t room() const { return capacity - used; }
    void move_to(const char* p) { used = static_cast<std::size_t>(p - bytes); }
    void store(output_buffer& out) const { out.used = used; }
    void load(const output_buffer& out) { used = out.used; }
};

inline output_cursor cursor_of(output_buffer& out) {
    return {out.bytes.data(), out.bytes.size(), out.used};
}

struct read_result {
    std::size_t size;  // bytes delivered into the block
    bool failed;       // a read error, not the end of the input
};

// Reads what the input has ready, at most capacity bytes: the bytes of one
// read, which waits only while the input has none. From a pipe or a terminal
// that is what the writer has written so far, so the run acts on each piece
// as it comes and reads no further once it is done. A size of 0 without
// failure is the end of input.
read_result read_block(const tool_settings& settings, char* block, std::size_t capacity);

// ---- Ends of a run --------------------------------------------------------

// Prints the read or write failure on standard error and gives the status.
int report_read_error(const tool_settings& settings);
int report_write_error(const tool_settings& settings);

// The end of a run after a read failure: the failure is reported, and the
// values written before it are flushed so that they stay in the output (a
// failed flush is reported too). Gives the exit status.
int end_after_read_failure(const tool_settings& settings, output_buffer& out);

// The normal end of a run: flushes and closes the streams, prints the summary
// unless silent, and gives the exit status (a failed flush or close is a
// write error and prints no summary).
int finish_run(const tool_settings& settings, const run_counters& counters, output_buffer& out);

}  // namespace tally
