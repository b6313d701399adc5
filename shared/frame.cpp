// The run frame: argument scan, opening of streams, progress, block I/O and
// the end of a run.
#include "tally.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace tally {

namespace {

// The run itself takes nothing from the heap, but a template's text does.
// When even that fails, the tool ends with a message and a failure, before
// anything is read, instead of an exception that nothing is meant to catch.
[[noreturn]] void out_of_memory() {
    constexpr std::string_view message = "Error: out of memory.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
    std::_Exit(exit_failure);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A standard stream that the caller closed (as the shell's 2>&- does) must
// not be taken over by a file the tool opens: progress lines or messages
// would then land in that file. Each closed one is held by /dev/null opened
// the other way round, so that using it still fails as using a closed
// stream does.
void hold_closed_standard_streams() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one: all below it are open.
        const int held = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != descriptor) close(held);
    }
}

// Whether two descriptors lead to one regular file, whatever names, links
// or redirections lead there. Terminals, devices such as /dev/null and pipes
// are never the same file in this sense: reading and writing them at once
// loses nothing.
bool same_regular_file(int first, int second) {
    struct stat a {};
    struct stat b {};
    return fstat(first, &a) == 0 && fstat(second, &b) == 0 && S_ISREG(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Leaves a failure in the settings for the scan to print; always false.
bool note_failure(tool_settings& settings, const char* message, const char* name) {
    settings.failure_message = message;
    settings.failure_name = name;
    return false;
}

void print_failure(const tool_settings& settings) {
    std::fprintf(stderr, settings.failure_message, settings.failure_name);
}

bool refuse_same_file(tool_settings& settings) {
    return note_failure(settings, "Error: %s is both the input and the output.\n", settings.input_name);
}

// Empties the output file that "-of" opened, unless it is the input by now
// (as after -of x -if x): its data is kept for the refusal that follows.
bool truncate_output(tool_settings& settings) {
    const int descriptor = settings.output_to_truncate;
    settings.output_to_truncate = -1;
    if (descriptor < 0 || same_regular_file(fileno(settings.input), descriptor) || ftruncate(descriptor, 0) == 0)
        return true;
    return note_failure(settings, "Error: could not open %s for writing.\n", settings.output_name);
}

// The scan's end, however it ends: an output file named before it has been
// created or truncated by then, as if it had been emptied when it was named.
run_end end_scan(tool_settings& settings, run_end end) {
    if (!truncate_output(settings)) {
        print_failure(settings);
        return exit_failure;
    }
    return end;
}

// The project's one version, set where the build is described.
constexpr std::string_view project_version = TALLY_VERSION;

constexpr std::string_view help_forms[] = {"help", "-help", "-h", "--help"};
constexpr std::string_view version_forms[] = {"-version", "--version"};

bool is_one_of(std::string_view argument, std::span<const std::string_view> forms) {
    return std::find(forms.begin(), forms.end(), argument) != forms.end();
}

// What one step of the scan finds at an argument. The help and version
// forms are looked for before the table's entries; a value is only a value,
// never tried on the forms or on the entries after its option.
enum class step_kind { help, version, option, missing_value, unknown };

struct scan_step {
    step_kind kind;
    const option_entry* entry;  // for an option and a missing value
    const char* value;          // the option's value; null for a flag
    int next;                   // the argument the scan goes on with
};

scan_step step_at(int argc, const char* const* argv, int at, option_table options) {
    const std::string_view argument = argv[at];
    if (is_one_of(argument, help_forms)) return {step_kind::help, nullptr, nullptr, at + 1};
    if (is_one_of(argument, version_forms)) return {step_kind::version, nullptr, nullptr, at + 1};
    for (const option_entry& entry : options) {
        if (argument != entry.text) continue;
        if (entry.takes == option_value::none) return {step_kind::option, &entry, nullptr, at + 1};
        if (at + 1 >= argc) return {step_kind::missing_value, &entry, nullptr, argc};
        return {step_kind::option, &entry, argv[at + 1], at + 2};
    }
    return {step_kind::unknown, nullptr, nullptr, at + 1};
}

bool names_regular_file(const char* name) {
    struct stat status {};
    return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

// Names what the scan ignored or read otherwise than written, in argument
// order, for the arguments before end. The steps are walked again instead of
// kept, so that any number of arguments needs no memory.
void print_warnings(int argc, const char* const* argv, option_table options, int end) {
    for (int at = 1; at < end;) {
        const scan_step step = step_at(argc, argv, at, options);
        if (step.kind == step_kind::unknown) {
            // A file name alone is the likeliest slip: the input stays standard input.
            if (names_regular_file(argv[at]))
                std::fprintf(stderr, "Warning: %s is not an option; it is ignored (-if %s reads it).\n", argv[at],
                             argv[at]);
            else
                std::fprintf(stderr, "Warning: %s is not an option; it is ignored.\n", argv[at]);
        } else if (step.kind == step_kind::option && step.entry->takes == option_value::number) {
            const numeric_reading reading = read_numeric_value(step.value);
            if (!reading.whole)
                std::fprintf(stderr, "Warning: %.*s %s is read as %lld.\n", static_cast<int>(step.entry->text.size()),
                             step.entry->text.data(), step.value, static_cast<long long>(reading.value));
        }
        at = step.next;
    }
}

void print_usage(const tool_description& tool) {
    std::fwrite(tool.usage_text.data(), 1, tool.usage_text.size(), stdout);
    if (tool.more_options.empty()) return;
    std::fputs("More options:\n", stdout);
    for (const std::string_view line : tool.more_options) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

}  // namespace

// The usage text shares standard output with the data; a usage text that
// could not be written is a failure like any other write.
int end_after_message(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("Error: could not write standard output.\n", stderr);
        return exit_failure;
    }
    return status;
}

numeric_reading read_numeric_value(const char* text) {
    while (is_space(*text)) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    const char* const digits = text;
    // Accumulate towards the sign so that the most negative value is reachable.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (negative) {
            if (value < (lowest + digit) / 10) return {lowest, false};
            value = value * 10 - digit;
        } else {
            if (value > (no_limit - digit) / 10) return {no_limit, false};
            value = value * 10 + digit;
        }
    }
    return {value, text != digits && *text == '\0'};
}

std::int64_t parse_numeric_value(const char* text) { return read_numeric_value(text).value; }

run_end scan_arguments(int argc, const char* const* argv, const tool_description& tool,
                       tool_settings& settings) {
    hold_closed_standard_streams();
    std::set_new_handler(out_of_memory);
    // Each step's effect takes place before the next step is looked at. The
    // warnings of the arguments passed come out when the scan ends, before
    // its error if an error ends it, and never after a help or version form.
    for (int at = 1; at < argc;) {
        const scan_step step = step_at(argc, argv, at, tool.options);
        switch (step.kind) {
        case step_kind::help:
            print_usage(tool);
            return end_scan(settings, end_after_message(exit_success));
        case step_kind::version:
            std::fprintf(stdout, "%.*s %.*s\n", static_cast<int>(tool.name.size()), tool.name.data(),
                         static_cast<int>(project_version.size()), project_version.data());
            return end_scan(settings, end_after_message(exit_success));
        case step_kind::missing_value:
            print_warnings(argc, argv, tool.options, at);
            std::fprintf(stderr, "%.*s\n", static_cast<int>(step.entry->missing_value_message.size()),
                         step.entry->missing_value_message.data());
            return end_scan(settings, exit_usage);
        case step_kind::option:
            if (!step.entry->apply(settings, step.value)) {
                print_warnings(argc, argv, tool.options, at);
                print_failure(settings);
                return end_scan(settings, exit_failure);
            }
            break;
        case step_kind::unknown:
            break;
        }
        at = step.next;
    }
    print_warnings(argc, argv, tool.options, argc);
    // Reading a file while writing it would lose its data or, when the
    // output appends to it, never end.
    if (same_regular_file(fileno(settings.input), fileno(settings.output))) {
        refuse_same_file(settings);
        print_failure(settings);
        return end_scan(settings, exit_failure);
    }
    return end_scan(settings, std::nullopt);
}

bool set_float32(tool_settings& settings, const char*) {
    settings.precision = precision::float32;
    return true;
}

bool set_float64(tool_settings& settings, const char*) {
    settings.precision = precision::float64;
    return true;
}

bool set_float16(tool_settings& settings, const char*) {
    settings.precision = precision::float16;
    return true;
}

bool set_bfloat16(tool_settings& settings, const char*) {
    settings.precision = precision::bfloat16;
    return true;
}

bool set_big_endian(tool_settings& settings, const char*) {
    settings.byte_order = byte_order::big;
    return true;
}

bool set_little_endian(tool_settings& settings, const char*) {
    settings.byte_order = byte_order::little;
    return true;
}

bool set_silent(tool_settings& settings, const char*) {
    settings.silent = true;
    return true;
}

bool set_seek(tool_settings& settings, const char* value) {
    settings.seek = parse_numeric_value(value);
    return true;
}

bool set_count(tool_settings& settings, const char* value) {
    settings.count = parse_numeric_value(value);
    return true;
}

bool set_line_length(tool_settings& settings, const char* value) {
    settings.line_length = parse_numeric_value(value);
    return true;
}

// An earlier input or output replaced by a later option is left open: it is
// released when the process ends.
bool open_input(tool_settings& settings, const char* file_name) {
    std::FILE* file = std::fopen(file_name, "rb");
    if (file == nullptr) return note_failure(settings, "Error: could not open %s for reading.\n", file_name);
    // Measured on the descriptor, which the run reads directly: the stream's
    // own seeks could read ahead into a buffer that the run never looks at.
    const int descriptor = fileno(file);
    off_t size = lseek(descriptor, 0, SEEK_END);
    if (size >= 0 && lseek(descriptor, 0, SEEK_SET) != 0) size = -1;
    settings.input = file;
    settings.input_name = file_name;
    settings.input_size = size < 0 ? -1 : size;
    return true;
}

bool open_output(tool_settings& settings, const char* file_name) {
    // The output this one replaces is emptied now, as it was named first.
    if (!truncate_output(settings)) return false;
    // Opened without truncating, so that a file that is the input, or
    // becomes it by a later "-if", is found before its data is lost.
    const int descriptor = open(file_name, O_WRONLY | O_CREAT, 0666);
    if (descriptor >= 0 && same_regular_file(fileno(settings.input), descriptor)) {
        close(descriptor);
        return refuse_same_file(settings);
    }
    struct stat status {};
    const bool regular = descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    std::FILE* const file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0) close(descriptor);
        return note_failure(settings, "Error: could not open %s for writing.\n", file_name);
    }
    settings.output = file;
    settings.output_name = file_name;
    settings.output_to_truncate = regular ? descriptor : -1;
    return true;
}

std::int64_t progress_due_at(std::int64_t input_size, std::int64_t steps_shown) {
    // b * 20 / size > k  <=>  b >= ceil((k + 1) * size / 20); with
    // size = 20q + r that is (k + 1) q + ceil((k + 1) r / 20).
    const std::int64_t step = steps_shown + 1;
    const std::int64_t quotient = input_size / 20;
    const std::int64_t remainder = input_size % 20;
    if (step > no_limit / 20) return no_limit;
    const std::int64_t rest = (step * remainder + 19) / 20;
    if (quotient != 0 && step > (no_limit - rest) / quotient) return no_limit;
    return step * quotient + rest;
}

run_counters start_counters(const tool_settings& settings) {
    run_counters counters;
    if (!settings.silent && settings.input_size > 0)
        counters.next_progress_at = progress_due_at(settings.input_size, 0);
    return counters;
}

void print_due_progress(const tool_settings& settings, run_counters& counters) {
    while (counters.bytes_consumed >= counters.next_progress_at) {
        std::fprintf(stderr, "%lld%% complete\n", static_cast<long long>(counters.steps_shown) * 5);
        counters.steps_shown += 1;
        counters.next_progress_at = progress_due_at(settings.input_size, counters.steps_shown);
    }
}

output_buffer make_output_buffer(const tool_settings& settings) {
    // The tool does its own buffering; the stream's would only copy again.
    std::setvbuf(settings.output, nullptr, _IONBF, 0);
    static char bytes[output_block_size];
    return output_buffer{settings.output, bytes, 0, false};
}

std::span<char> input_block() {
    static char bytes[input_block_size];
    return bytes;
}

namespace {

// A descriptor that a parent left in non-blocking mode is still an ordinary
// pipe or terminal: a read or write that would block waits until it is
// ready instead of failing. False when even waiting fails.
bool wait_until_ready(int descriptor, short events) {
    pollfd ready{descriptor, events, 0};
    for (;;) {
        if (poll(&ready, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

bool write_all(std::FILE* stream, const char* data, std::size_t size) {
    // The stream is unbuffered (make_output_buffer), so its descriptor is
    // written directly, with no bytes of the stream's own left behind.
    const int descriptor = fileno(stream);
    while (size != 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written >= 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (would_block(errno)) {
            if (!wait_until_ready(descriptor, POLLOUT)) return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool flush_output(output_buffer& out) {
    if (out.failed) return false;
    if (out.used != 0 && !write_all(out.stream, out.bytes.data(), out.used)) out.failed = true;
    out.used = 0;
    return !out.failed;
}

read_result read_block(const tool_settings& settings, char* block, std::size_t capacity) {
    const int descriptor = fileno(settings.input);
    for (;;) {
        const ssize_t size = read(descriptor, block, capacity);
        if (size >= 0) return {static_cast<std::size_t>(size), false};
        if (would_block(errno)) {
            if (!wait_until_ready(descriptor, POLLIN)) return {0, true};
        } else if (errno != EINTR) {
            return {0, true};
        }
    }
}

int report_read_error(const tool_settings& settings) {
    std::fprintf(stderr, "Error: could not read %s.\n", settings.input_name);
    return exit_failure;
}

int report_write_error(const tool_settings& settings) {
    std::fprintf(stderr, "Error: could not write %s.\n", settings.output_name);
    return exit_failure;
}

int end_after_read_failure(const tool_settings& settings, output_buffer& out) {
    report_read_error(settings);
    if (!flush_output(out)) report_write_error(settings);
    return exit_failure;
}

int finish_run(const tool_settings& settings, const run_counters& counters, output_buffer& out) {
    if (!flush_output(out)) return report_write_error(settings);
    if (settings.input != stdin) std::fclose(settings.input);
    const bool written = settings.output == stdout
                             ? std::fflush(stdout) == 0 && std::ferror(stdout) == 0
                             : std::fclose(settings.output) == 0;
    if (!written) return report_write_error(settings);
    if (!settings.silent)
        std::fprintf(stderr, "Done! Wrote %lld floats.\n",
                     static_cast<long long>(counters.values_written));
    return exit_success;
}

}  // namespace tally
