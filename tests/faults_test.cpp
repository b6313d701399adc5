// Both tools under faults: streams that are closed, full, gone or cut short,
// files that cannot be opened, and odd argument values. After every fault the
// message, the exit status and the values written before it are checked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"

namespace {

using tally_test::done;
using tally_test::progress;
using tally_test::run_tool;
using tally_test::tool_call;
using tally_test::tool_run;

// What each tool reads and writes for the values first .. first + count - 1.
struct tool_kit {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;  // given before every case's own
    std::string (*input_of)(int first, int count);
    std::string (*output_of)(int first, int count);
};

void PrintTo(const tool_kit* kit, std::ostream* out) { *out << kit->name; }

std::string numbers_text(int first, int count) {
    std::string text;
    for (int value = first; value < first + count; ++value) text += std::to_string(value) + " ";
    return text + "\n";
}

std::string single_records(int first, int count) {
    std::string bytes;
    for (int value = first; value < first + count; ++value)
        bytes += tally_test::f32({static_cast<float>(value)});
    return bytes;
}

std::string numbers_printed(int first, int count) {
    std::string text;
    for (int value = first; value < first + count; ++value) text += std::to_string(value) + " ";
    return text;
}

const tool_kit pack_kit{"tallypack", TALLYPACK_PATH, {}, numbers_text, single_records};
const tool_kit print_kit{"tallyout", TALLYOUT_PATH, {"-format", "%g "}, single_records, numbers_printed};

enum class tools { both, tallypack_only, tallyout_only };

// How the run is set up around the tool.
enum class setup { plain, input_is_folder, input_closed, output_closed, error_closed, disk_fills_up };

// The values 1 .. values are the tool's standard input and also the file
// in.dat. The first expected_values of them must come out, on standard
// output or in out.dat when the arguments name it, cut after
// disk_limit bytes when the disk fills up; nothing else may come out there.
struct fault_case {
    const char* name;
    tools which;
    setup how;
    std::vector<std::string> arguments;
    int values;
    int expected_values;
    std::string expected_error;
    int expected_status;
};

constexpr long long disk_limit = 100000;
const std::string beyond_64_bits = "1" + std::string(40, '0');
const std::string below_64_bits = "-" + std::string(40, '9');
const std::string write_error = "Error: could not write standard output.\n";

// The warning for a number value that is not read wholly as written.
std::string read_as(const std::string& option, const std::string& value, const std::string& number) {
    return "Warning: " + option + " " + value + " is read as " + number + ".\n";
}
const std::string int64_max = "9223372036854775807";
const std::string int64_min = "-9223372036854775808";

const fault_case fault_cases[] = {
    // Closed and unusable standard streams.
    {"standard_input_is_a_folder", tools::both, setup::input_is_folder, {}, 0, 0,
     "Error: could not read standard input.\n", 1},
    {"standard_input_closed", tools::both, setup::input_closed, {}, 0, 0,
     "Error: could not read standard input.\n", 1},
    {"standard_output_closed", tools::both, setup::output_closed, {}, 3, 0, write_error, 1},
    {"standard_output_closed_output_file", tools::both, setup::output_closed, {"-of", "out.dat"}, 3,
     3, done(3), 0},
    {"standard_output_closed_message_on_standard_error", tools::both, setup::output_closed,
     {"-seek"}, 3, 0, "Error: -seek flag with no seek.\n", 2},
    // A file opened in place of a closed stream never gets the tool's messages.
    {"standard_error_closed_message_not_in_file", tools::both, setup::error_closed,
     {"-of", "out.dat", "-seek"}, 3, 0, "", 2},
    {"standard_error_closed_progress_not_in_file", tools::both, setup::error_closed,
     {"-of", "out.dat", "-if", "in.dat"}, 3, 3, "", 0},

    // Outputs that cannot be opened or fill up.
    {"output_in_a_missing_folder", tools::tallyout_only, setup::plain, {"-of", "no/such/out.dat"}, 3,
     0, "Error: could not open no/such/out.dat for writing.\n", 1},
    {"output_where_no_file_can_be_made", tools::both, setup::plain, {"-of", "/proc/tally-out.dat"}, 3,
     0, "Error: could not open /proc/tally-out.dat for writing.\n", 1},
    {"output_below_a_file", tools::both, setup::plain, {"-of", "in.dat/out.dat"}, 3, 0,
     "Error: could not open in.dat/out.dat for writing.\n", 1},
    {"disk_fills_up_output_file", tools::both, setup::disk_fills_up, {"-of", "out.dat", "-silent"},
     30000, 30000, "Error: could not write out.dat.\n", 1},
    {"disk_fills_up_standard_output", tools::both, setup::disk_fills_up, {"-silent"}, 30000, 30000,
     write_error, 1},

    // Empty arguments.
    {"input_named_empty", tools::both, setup::plain, {"-if", ""}, 3, 0,
     "Error: could not open  for reading.\n", 1},
    {"output_named_empty", tools::both, setup::plain, {"-of", ""}, 3, 0,
     "Error: could not open  for writing.\n", 1},
    {"empty_count_is_zero", tools::both, setup::plain, {"-count", ""}, 3, 0,
     read_as("-count", "", "0") + done(0), 0},
    {"empty_seek_is_zero", tools::both, setup::plain, {"-seek", ""}, 3, 3,
     read_as("-seek", "", "0") + done(3), 0},
    {"empty_line_length_is_off", tools::tallyout_only, setup::plain, {"-linelength", ""}, 3, 3,
     read_as("-linelength", "", "0") + done(3), 0},
    {"empty_arguments_ignored", tools::both, setup::plain, {"", "", "-silent", ""}, 3, 3,
     "Warning:  is not an option; it is ignored.\n"
     "Warning:  is not an option; it is ignored.\n"
     "Warning:  is not an option; it is ignored.\n", 0},

    // Numeric values far beyond 64 bits saturate, and are named.
    {"count_far_beyond_64_bits", tools::both, setup::plain, {"-count", beyond_64_bits}, 3, 3,
     read_as("-count", beyond_64_bits, int64_max) + done(3), 0},
    {"count_far_below_64_bits_is_off", tools::both, setup::plain, {"-count", below_64_bits}, 3, 3,
     read_as("-count", below_64_bits, int64_min) + done(3), 0},
    {"seek_far_below_64_bits_is_off", tools::both, setup::plain, {"-seek", below_64_bits}, 3, 3,
     read_as("-seek", below_64_bits, int64_min) + done(3), 0},
    {"seek_far_beyond_64_bits", tools::tallyout_only, setup::plain, {"-seek", beyond_64_bits}, 3, 0,
     read_as("-seek", beyond_64_bits, int64_max) + done(0), 0},
    {"line_length_far_beyond_64_bits", tools::tallyout_only, setup::plain,
     {"-linelength", beyond_64_bits}, 3, 3, read_as("-linelength", beyond_64_bits, int64_max) + done(3), 0},
    {"line_length_far_below_64_bits_is_off", tools::tallyout_only, setup::plain,
     {"-linelength", below_64_bits}, 3, 3, read_as("-linelength", below_64_bits, int64_min) + done(3), 0},
};

struct fault_run_param {
    const tool_kit* kit;
    const fault_case* fault;
};

std::vector<fault_run_param> fault_runs_for(const tool_kit& kit, tools only) {
    std::vector<fault_run_param> runs;
    for (const fault_case& fault : fault_cases)
        if (fault.which == tools::both || fault.which == only) runs.push_back({&kit, &fault});
    return runs;
}

void PrintTo(const fault_run_param& p, std::ostream* out) { *out << p.kit->name << " " << p.fault->name; }

std::string fault_run_name(const testing::TestParamInfo<fault_run_param>& info) {
    return std::string(info.param.kit->name) + "_" + info.param.fault->name;
}

bool names(const std::vector<std::string>& arguments, const std::string& name) {
    for (const std::string& argument : arguments)
        if (argument == name) return true;
    return false;
}

class fault_run : public testing::TestWithParam<fault_run_param> {};

TEST_P(fault_run, gives_message_status_and_values_before_the_fault) {
    const tool_kit& kit = *GetParam().kit;
    const fault_case& c = *GetParam().fault;
    const std::string folder = tally_test::make_scratch_folder();
    const std::string input = kit.input_of(1, c.values);
    tally_test::write_file(folder + "/in.dat", input);

    tool_call call{kit.program, kit.arguments, input, folder, ""};
    call.arguments.insert(call.arguments.end(), c.arguments.begin(), c.arguments.end());
    call.input_path = c.how == setup::input_is_folder ? folder : "";
    call.close_standard_input = c.how == setup::input_closed;
    call.close_standard_output = c.how == setup::output_closed;
    call.close_standard_error = c.how == setup::error_closed;
    call.file_size_limit = c.how == setup::disk_fills_up ? disk_limit : -1;
    const tool_run run = run_tool(call);

    std::string data = kit.output_of(1, c.expected_values);
    if (c.how == setup::disk_fills_up) {
        ASSERT_GT(data.size(), static_cast<std::size_t>(disk_limit));
        data.resize(disk_limit);
    }
    const bool to_file = names(c.arguments, "out.dat");
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(run.standard_output == (to_file ? "" : data))
        << run.standard_output.substr(0, 200);
    EXPECT_EQ(run.standard_error, c.expected_error);
    EXPECT_EQ(run.exit_status, c.expected_status);
    if (to_file) {
        EXPECT_TRUE(tally_test::read_file(folder + "/out.dat") == data)
            << tally_test::read_file(folder + "/out.dat").substr(0, 200);
    }
    tally_test::remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(tallypack, fault_run, testing::ValuesIn(fault_runs_for(pack_kit, tools::tallypack_only)),
                         fault_run_name);
INSTANTIATE_TEST_SUITE_P(tallyout, fault_run, testing::ValuesIn(fault_runs_for(print_kit, tools::tallyout_only)),
                         fault_run_name);

class tool_under_fault : public testing::TestWithParam<const tool_kit*> {};

// A reader that goes away, as `| head -c 10` does, on an endless input: the
// tool ends at once by SIGPIPE, and the reader got the first bytes.
TEST_P(tool_under_fault, ends_by_sigpipe_when_its_reader_goes_away) {
    const tool_kit& kit = *GetParam();
    tool_call call{kit.program, kit.arguments, "", "", ""};
    call.endless_input = kit.input_of(1, 9);
    call.output_limit = 10;
    call.time_limit_seconds = 20;
    const tool_run run = run_tool(call);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 128 + SIGPIPE);
    EXPECT_EQ(run.standard_output, kit.output_of(1, 9).substr(0, 10));
    EXPECT_EQ(run.standard_error, "");
}

// The same with SIGPIPE ignored by whoever started the tool: the failed
// write is reported and the tool ends with a failure, just as promptly.
TEST_P(tool_under_fault, reports_a_write_error_when_its_reader_goes_away_and_sigpipe_is_ignored) {
    const tool_kit& kit = *GetParam();
    tool_call call{kit.program, kit.arguments, "", "", ""};
    call.endless_input = kit.input_of(1, 9);
    call.output_limit = 10;
    call.ignore_broken_pipe = true;
    call.time_limit_seconds = 20;
    const tool_run run = run_tool(call);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, kit.output_of(1, 9).substr(0, 10));
    EXPECT_EQ(run.standard_error, write_error);
}

// True once the process has the given file open.
bool has_open(int process, const std::string& path) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", ignored))
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) return true;
    return false;
}

bool wait_until_open(int process, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!has_open(process, path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Everything the tool writes into a FIFO opened without waiting for it.
// Until the tool has connected, reading finds no writer and gives 0 as at
// the end; only after data or the tool's own open does 0 mean the end.
std::string read_until_closed(int fifo, int process, const std::string& path) {
    std::string bytes;
    bool connected = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fifo, POLLIN, 0};
        poll(&ready, 1, 10);
        char block[4096];
        const ssize_t got = read(fifo, block, sizeof block);
        if (got > 0) {
            bytes.append(block, static_cast<std::size_t>(got));
            connected = true;
        } else if (got == 0) {
            if (connected) break;
            connected = has_open(process, path);
        }
    }
    return bytes;
}

// The input file is measured, then cut to half its size before the first
// byte of it is read. The tool holds between the two: the scan opens each
// output named by -of in turn, and opening a FIFO for writing waits for a
// reader, so the test cuts the file while the tool waits at the second FIFO.
// The cut input ends the run as its end would: the values before the cut,
// the progress lines up to it, the summary and status 0. The file is larger
// than the stream's buffer, which measuring the size may have filled.
TEST_P(tool_under_fault, input_cut_short_after_it_was_measured) {
    const tool_kit& kit = *GetParam();
    const std::string folder = std::filesystem::canonical(tally_test::make_scratch_folder()).string();
    const std::string whole = kit.input_of(1, 20000);
    const std::string cut = whole.substr(0, whole.size() / 2 + 1);
    tally_test::write_file(folder + "/in.dat", whole);
    ASSERT_EQ(mkfifo((folder + "/hold.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder + "/go.fifo").c_str(), 0600), 0);

    // The reference: the cut input given as a whole.
    tool_call reference{kit.program, kit.arguments, cut, folder, ""};
    const tool_run expected = run_tool(reference);
    ASSERT_EQ(expected.exit_status, 0);

    std::string output;
    bool cut_in_time = false;
    tool_call call{kit.program, kit.arguments, "", folder, ""};
    call.arguments.insert(call.arguments.end(), {"-if", "in.dat", "-of", "hold.fifo", "-of", "go.fifo"});
    call.time_limit_seconds = 30;
    call.while_running = [&](int process) {
        const int hold = open((folder + "/hold.fifo").c_str(), O_RDONLY | O_NONBLOCK);
        // The tool has the first FIFO open: in.dat has been measured.
        if (wait_until_open(process, folder + "/hold.fifo")) {
            cut_in_time = truncate((folder + "/in.dat").c_str(), static_cast<off_t>(cut.size())) == 0;
            const int go = open((folder + "/go.fifo").c_str(), O_RDONLY | O_NONBLOCK);
            output = read_until_closed(go, process, folder + "/go.fifo");
            close(go);
        }
        close(hold);
    };
    const tool_run run = run_tool(call);
    ASSERT_TRUE(cut_in_time);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(output == expected.standard_output) << output.substr(0, 200);

    // Progress is against the measured size: the lines stop at the cut.
    const std::size_t record = kit.name == pack_kit.name ? 1 : 4;
    const std::size_t consumed = cut.size() / record * record;
    const int lines = static_cast<int>(consumed * 20 / whole.size());
    ASSERT_GT(lines, 1);
    EXPECT_EQ(run.standard_error, progress(0, (lines - 1) * 5) + expected.standard_error);
    tally_test::remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(both, tool_under_fault, testing::Values(&pack_kit, &print_kit),
                         tally_test::param_name<const tool_kit*>);

// A sparse file of 5 GiB holding the given bytes at the given places; false
// where the file system cannot hold it without writing it all.
bool make_sparse_file(const std::string& path, const std::vector<std::pair<long long, std::string>>& bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return false;
    bool made = ftruncate(file, static_cast<off_t>(5LL << 30)) == 0;
    for (const auto& [offset, text] : bytes)
        made = made && pwrite(file, text.data(), text.size(), static_cast<off_t>(offset)) ==
                           static_cast<ssize_t>(text.size());
    struct stat status {};
    made = made && fstat(file, &status) == 0 && status.st_blocks < 4096;
    close(file);
    return made;
}

// In a 5 GiB input the first progress line is due at 5 per cent, byte
// 268435456. Each tool reads just past it and stops: exactly one line shows
// the size was measured as 5 GiB (a size cut to 32 bits, 1 GiB, would have
// shown five lines by then, and no size none).
constexpr long long five_per_cent_of_5_gib = 268435456;

TEST(input_of_5_gib, tallypack_measures_it) {
    const std::string folder = tally_test::make_scratch_folder();
    if (!make_sparse_file(folder + "/big.txt", {{0, "1 "}, {five_per_cent_of_5_gib, "2 "}})) {
        tally_test::remove_folder(folder);
        GTEST_SKIP() << "no sparse files here";
    }
    const tool_run run = run_tool({TALLYPACK_PATH, {"-if", "big.txt", "-count", "1"}, "", folder, ""});
    tally_test::remove_folder(folder);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, tally_test::f32({1}));
    EXPECT_EQ(run.standard_error, progress(0, 0) + done(1));
}

TEST(input_of_5_gib, tallyout_measures_it) {
    const std::string folder = tally_test::make_scratch_folder();
    if (!make_sparse_file(folder + "/big.bin", {})) {
        tally_test::remove_folder(folder);
        GTEST_SKIP() << "no sparse files here";
    }
    // The record that ends at byte 268435456 is the one printed.
    const std::string seek = std::to_string(five_per_cent_of_5_gib / 4 - 1);
    const tool_run run =
        run_tool({TALLYOUT_PATH, {"-if", "big.bin", "-seek", seek, "-count", "1", "-format", "%g "}, "", folder, ""});
    tally_test::remove_folder(folder);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "0 ");
    EXPECT_EQ(run.standard_error, progress(0, 0) + done(1));
}

// tallyout's template at its limits.
const std::string long_literal(996, 'x');
const std::string many_flags(996, '+');

const tally_test::tool_case template_cases[] = {
    {"thousand_character_template", {"-format", long_literal + "%.1f"}, tally_test::f32({1, 2}),
     long_literal + "1.0" + long_literal + "2.0", done(2), 0},
    {"thousand_character_conversion", {"-format", "%" + many_flags + ".1f"}, tally_test::f32({1, -2}),
     "+1.0-2.0", done(2), 0},
    {"thousand_character_template_refused", {"-format", long_literal + "%%%"}, tally_test::f32({1}), "",
     "Error: -format " + long_literal + "%%% is not a valid format.\n"
     "Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and precision.\n",
     2},
    {"precision_2147483648_refused", {"-of", "out.txt", "-format", "%.2147483648f"}, tally_test::f32({1}), "",
     "Error: -format %.2147483648f is not a valid format.\n"
     "Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and precision.\n",
     2, {}, {{"out.txt", ""}}},
    {"width_far_beyond_64_bits_refused", {"-format", "%" + beyond_64_bits + "f"}, tally_test::f32({1}), "",
     "Error: -format %" + beyond_64_bits + "f is not a valid format.\n"
     "Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and precision.\n",
     2},
};

class tallyout_template : public testing::TestWithParam<tally_test::tool_case> {};

TEST_P(tallyout_template, gives_exact_bytes_and_status) { tally_test::expect_tool_case(TALLYOUT_PATH, GetParam()); }

INSTANTIATE_TEST_SUITE_P(limits, tallyout_template, testing::ValuesIn(template_cases), tally_test::case_name);

}  // namespace
