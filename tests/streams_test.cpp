// Both tools as parts of pipelines and redirections: every error message on
// standard error and never in the data, a file that is both the input and
// the output refused before it is harmed, runs that end as soon as they are
// done while the writer of their input stays open, output that reaches its
// reader while the input is still coming, and tight memory limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"

namespace {

using tally_test::done;
using tally_test::run_tool;
using tally_test::tool_call;
using tally_test::tool_run;

struct tool_kit {
    const char* name;
    std::string program;
    std::string values;  // what the tool reads for the values 1, 2 and 3
};

const tool_kit pack_kit{"tallypack", TALLYPACK_PATH, "1 2 3\n"};
const tool_kit print_kit{"tallyout", TALLYOUT_PATH, tally_test::f32({1, 2, 3})};

void PrintTo(const tool_kit* kit, std::ostream* out) { *out << kit->name; }

// A shell command line run in a scratch folder, with $0 the tool.
tool_run run_shell(const tool_kit& kit, const std::string& command, const std::string& folder) {
    return run_tool({"/bin/sh", {"-c", command, kit.program}, "", folder, ""});
}

// ---- Messages on standard error ---------------------------------------------

enum class tools { both, tallyout_only };

// The tool reads the values 1 to 3 on standard input; nothing at all may
// come out on standard output, and out.dat, where named, stays empty.
struct message_case {
    const char* name;
    tools which;
    std::vector<std::string> arguments;
    std::string expected_error;
    int expected_status;
};

std::string refused(const std::string& text) {
    return "Error: -format " + text + " is not a valid format.\n"
           "Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and precision.\n";
}

const message_case message_cases[] = {
    {"missing_input", tools::both, {"-if"}, "Error: -if flag with no input file.\n", 2},
    {"missing_output", tools::both, {"-of"}, "Error: -of flag with no output file.\n", 2},
    {"missing_seek_with_output_file", tools::both, {"-of", "out.dat", "-seek"},
     "Error: -seek flag with no seek.\n", 2},
    {"missing_count_silent", tools::both, {"-silent", "-count"}, "Error: -count flag with no count.\n", 2},
    {"missing_jobs", tools::both, {"-of", "out.dat", "-jobs"}, "Error: -jobs flag with no jobs.\n", 2},
    {"missing_format", tools::tallyout_only, {"-of", "out.dat", "-format"},
     "Error: -format flag with no format.\n", 2},
    {"missing_line_length", tools::tallyout_only, {"-silent", "-linelength"},
     "Error: -linelength flag with no linelength.\n", 2},
    {"input_cannot_be_opened", tools::both, {"-if", "missing.txt"},
     "Error: could not open missing.txt for reading.\n", 1},
    {"input_cannot_be_opened_silent_with_output_file", tools::both,
     {"-silent", "-of", "out.dat", "-if", "missing.txt"}, "Error: could not open missing.txt for reading.\n", 1},
    {"output_cannot_be_opened", tools::both, {"-silent", "-of", "no/such/out.dat"},
     "Error: could not open no/such/out.dat for writing.\n", 1},
    {"refused_template", tools::tallyout_only, {"-format", "%d"}, refused("%d"), 2},
    {"refused_template_with_output_file", tools::tallyout_only, {"-of", "out.dat", "-format", "%s"},
     refused("%s"), 2},
    {"refused_template_silent", tools::tallyout_only, {"-silent", "-format", "%.*f"}, refused("%.*f"), 2},
};

struct message_run_param {
    const tool_kit* kit;
    const message_case* message;
};

std::vector<message_run_param> message_runs() {
    std::vector<message_run_param> runs;
    for (const tool_kit* kit : {&pack_kit, &print_kit})
        for (const message_case& c : message_cases)
            if (c.which == tools::both || kit == &print_kit) runs.push_back({kit, &c});
    return runs;
}

void PrintTo(const message_run_param& p, std::ostream* out) { *out << p.kit->name << " " << p.message->name; }

class message_run : public testing::TestWithParam<message_run_param> {};

TEST_P(message_run, goes_to_standard_error_and_never_into_the_data) {
    const tool_kit& kit = *GetParam().kit;
    const message_case& c = *GetParam().message;
    const std::string folder = tally_test::make_scratch_folder();
    const tool_run run = run_tool({kit.program, c.arguments, kit.values, folder, ""});
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, c.expected_error);
    EXPECT_EQ(run.exit_status, c.expected_status);
    for (const std::string& argument : c.arguments)
        if (argument == "out.dat") {
            EXPECT_EQ(tally_test::read_file(folder + "/out.dat"), "");
        }
    tally_test::remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(both, message_run, testing::ValuesIn(message_runs()),
                         [](const testing::TestParamInfo<message_run_param>& info) {
                             return std::string(info.param.kit->name) + "_" + info.param.message->name;
                         });

// The reader of a failed tool's output gets no bytes of its message: it
// reads nothing, and a file meant for the data stays empty.
TEST(message_in_a_pipeline, never_reaches_the_reader) {
    const std::string folder = tally_test::make_scratch_folder();
    const tool_run pipeline = run_tool(
        {"/bin/sh",
         {"-c", "\"$0\" -if missing.txt | \"$1\" -format '%g '; \"$1\" -format %d | \"$0\" > data.f32",
          TALLYPACK_PATH, TALLYOUT_PATH},
         "", folder, ""});
    EXPECT_EQ(pipeline.standard_output, "");
    EXPECT_EQ(pipeline.standard_error,
              "Error: could not open missing.txt for reading.\n" + done(0) + refused("%d") + done(0));
    EXPECT_EQ(pipeline.exit_status, 0);  // the status of the last tool, which read nothing
    EXPECT_EQ(tally_test::read_file(folder + "/data.f32"), "");
    tally_test::remove_folder(folder);
}

// ---- One file as input and output -------------------------------------------

// x.dat holds the tool's values; each command must leave it as said.
enum class file_after { unchanged, empty, written };

struct same_file_case {
    const char* name;
    const char* command;  // $0 is the tool
    std::string expected_error;
    int expected_status;
    file_after after;
};

std::string both(const std::string& name) { return "Error: " + name + " is both the input and the output.\n"; }

const same_file_case same_file_cases[] = {
    {"same_name", "\"$0\" -if x.dat -of x.dat", both("x.dat"), 1, file_after::unchanged},
    {"dot_slash_and_plain", "\"$0\" -if ./x.dat -of x.dat", both("./x.dat"), 1, file_after::unchanged},
    {"silent_still_refused", "\"$0\" -silent -if x.dat -of ./x.dat", both("x.dat"), 1, file_after::unchanged},
    {"hard_link", "ln x.dat y.dat && \"$0\" -if y.dat -of x.dat", both("y.dat"), 1, file_after::unchanged},
    {"symbolic_link", "ln -s x.dat y.dat && \"$0\" -if x.dat -of y.dat", both("x.dat"), 1,
     file_after::unchanged},
    {"standard_output_appends_to_input", "\"$0\" -if x.dat >> x.dat", both("x.dat"), 1, file_after::unchanged},
    // The shell truncates the file before the tool starts.
    {"standard_output_truncates_input", "\"$0\" -if x.dat > x.dat", both("x.dat"), 1, file_after::empty},
    {"standard_streams", "\"$0\" < x.dat >> x.dat", both("standard input"), 1, file_after::unchanged},
    {"output_file_is_standard_input", "\"$0\" -of x.dat < x.dat", both("standard input"), 1,
     file_after::unchanged},
    // An output file is emptied when the argument scan ends, unless it is the
    // input by then; a scan that ends early still leaves it created or emptied.
    {"output_named_before_input", "\"$0\" -of x.dat -if x.dat", both("x.dat"), 1, file_after::unchanged},
    {"output_named_before_input_then_failed_open", "\"$0\" -of x.dat -if x.dat -if none.dat",
     "Error: could not open none.dat for reading.\n", 1, file_after::unchanged},
    {"output_named_before_input_then_replaced", "\"$0\" -silent -of x.dat -if x.dat -of y.dat", "", 0,
     file_after::unchanged},
    {"output_then_help", "\"$0\" -of x.dat help > /dev/null", "", 0, file_after::empty},
    {"output_then_failed_open", "\"$0\" -of x.dat -if none.dat", "Error: could not open none.dat for reading.\n",
     1, file_after::empty},
    {"output_then_missing_value", "\"$0\" -of x.dat -count", "Error: -count flag with no count.\n", 2,
     file_after::empty},
    {"output_replaced_by_later_output", "\"$0\" -silent -of x.dat -of y.dat < /dev/null", "", 0,
     file_after::empty},
    // Only the last input and output count.
    {"later_input_replaces", "cp x.dat y.dat && \"$0\" -silent -if x.dat -if y.dat -of x.dat",
     "", 0, file_after::written},
    {"dev_null_both", "\"$0\" -if /dev/null -of /dev/null", done(0), 0, file_after::unchanged},
    {"dev_null_standard_streams", "\"$0\" < /dev/null > /dev/null", done(0), 0, file_after::unchanged},
    {"pipe_in_and_out", "cat x.dat | \"$0\" -silent | cat > /dev/null", "", 0, file_after::unchanged},
};

struct same_file_param {
    const tool_kit* kit;
    const same_file_case* same;
};

std::vector<same_file_param> same_file_runs() {
    std::vector<same_file_param> runs;
    for (const tool_kit* kit : {&pack_kit, &print_kit})
        for (const same_file_case& c : same_file_cases) runs.push_back({kit, &c});
    return runs;
}

void PrintTo(const same_file_param& p, std::ostream* out) { *out << p.kit->name << " " << p.same->name; }

class same_file_run : public testing::TestWithParam<same_file_param> {};

TEST_P(same_file_run, is_refused_before_the_file_is_harmed) {
    const tool_kit& kit = *GetParam().kit;
    const same_file_case& c = *GetParam().same;
    const std::string folder = tally_test::make_scratch_folder();
    tally_test::write_file(folder + "/x.dat", kit.values);
    const tool_run run = run_shell(kit, c.command, folder);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, c.expected_error);
    EXPECT_EQ(run.exit_status, c.expected_status);
    const std::string after = tally_test::read_file(folder + "/x.dat");
    switch (c.after) {
    case file_after::unchanged: EXPECT_TRUE(after == kit.values); break;
    case file_after::empty: EXPECT_EQ(after, ""); break;
    case file_after::written: EXPECT_FALSE(after.empty() || after == kit.values); break;
    }
    tally_test::remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(both, same_file_run, testing::ValuesIn(same_file_runs()),
                         [](const testing::TestParamInfo<same_file_param>& info) {
                             return std::string(info.param.kit->name) + "_" + info.param.same->name;
                         });

// ---- Input whose writer stays open -----------------------------------------

// A loaded machine may be slow, but a run that waits for the writer waits
// until the writer goes: the limits only tell the two apart.
constexpr auto patience = std::chrono::seconds(30);

// True once the process has ended (it stays a zombie until run_tool reaps it).
bool has_ended(int process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() || text[name_end + 2] == 'Z';
}

bool ended_within(int process, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!has_ended(process)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool write_all(int descriptor, const std::string& bytes) {
    return write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The tool reads a FIFO whose writer puts the bytes in and then stays, as
// `tail -f` does. The run must end on what it was given, while the writer
// is still there.
struct held_case {
    const char* name;
    const tool_kit* kit;
    std::vector<std::string> arguments;
    std::string written;
    std::string expected_output;  // on standard output, or in out.dat when named
    std::string expected_error;
    int expected_status;
};

const std::string digits_256(256, '7');

const held_case held_cases[] = {
    {"tallypack_count_stop", &pack_kit, {"-count", "2"}, "1 2 3 4\n", tally_test::f32({1, 2}), done(2), 0},
    {"tallypack_count_stop_to_file", &pack_kit, {"-count", "2", "-of", "out.dat"}, "1 2 3 4\n",
     tally_test::f32({1, 2}), done(2), 0},
    {"tallypack_seek_and_count_stop", &pack_kit, {"-seek", "1", "-count", "1"}, "1 2 3 ", tally_test::f32({2}),
     done(1), 0},
    {"tallypack_scientific_count_stop", &pack_kit, {"-scientific", "-count", "2"}, "1e3 -2 3 ",
     tally_test::f32({1000, -2}), done(2), 0},
    {"tallypack_number_too_long", &pack_kit, {}, "1 2\n" + digits_256, tally_test::f32({1, 2}),
     "Float too big - can not fit in buffer at line 1, char 256.", 1},
    {"tallyout_count_stop", &print_kit, {"-count", "2", "-format", "%g "}, tally_test::f32({1, 2, 3}), "1 2 ",
     done(2), 0},
    {"tallyout_count_stop_to_file", &print_kit, {"-count", "2", "-of", "out.dat"}, tally_test::f32({1, 2, 3}),
     "1.000000 2.000000 ", done(2), 0},
};

class held_open_input : public testing::TestWithParam<held_case> {};

TEST_P(held_open_input, ends_the_run_while_the_writer_stays) {
    const held_case& c = GetParam();
    const std::string folder = tally_test::make_scratch_folder();
    ASSERT_EQ(mkfifo((folder + "/in.fifo").c_str(), 0600), 0);
    tool_call call{c.kit->program, c.arguments, "", folder, ""};
    call.input_path = folder + "/in.fifo";
    bool ended_while_writing = false;
    call.while_running = [&](int process) {
        // Opening waits for the tool's end, which the tool opens before it starts.
        const int writer = open((folder + "/in.fifo").c_str(), O_WRONLY);
        if (writer < 0) return;
        if (write_all(writer, c.written)) ended_while_writing = ended_within(process, patience);
        close(writer);
    };
    const tool_run run = run_tool(call);
    EXPECT_TRUE(ended_while_writing);
    bool to_file = false;
    for (const std::string& argument : c.arguments) to_file = to_file || argument == "out.dat";
    const std::string output = to_file ? tally_test::read_file(folder + "/out.dat") : run.standard_output;
    EXPECT_TRUE(output == c.expected_output) << output;
    if (to_file) {
        EXPECT_EQ(run.standard_output, "");
    }
    EXPECT_EQ(run.standard_error, c.expected_error);
    EXPECT_EQ(run.exit_status, c.expected_status);
    tally_test::remove_folder(folder);
}

void PrintTo(const held_case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(both, held_open_input, testing::ValuesIn(held_cases),
                         tally_test::param_name<held_case>);

// Bytes from a reader opened without waiting, until there are `size` of
// them or the limit has passed.
std::string read_some(int reader, std::size_t size, std::chrono::seconds limit) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (bytes.size() < size && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{reader, POLLIN, 0};
        poll(&ready, 1, 10);
        char block[4096];
        const ssize_t got = read(reader, block, sizeof block);
        if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no writer yet, or none ready
    }
    return bytes;
}

class slow_producer : public testing::TestWithParam<const tool_kit*> {};

// The values of the first part of the input reach the reader of the output
// while the producer is still at work, and the rest follow at its end.
TEST_P(slow_producer, values_reach_the_reader_before_the_producer_ends) {
    const tool_kit& kit = *GetParam();
    const bool packing = &kit == &pack_kit;
    const std::string first = packing ? "1 2 " : tally_test::f32({1, 2});
    const std::string rest = packing ? "3\n" : tally_test::f32({3});
    const std::string first_out = packing ? tally_test::f32({1, 2}) : "1 2 ";
    const std::string rest_out = packing ? tally_test::f32({3}) : "3 ";

    const std::string folder = tally_test::make_scratch_folder();
    ASSERT_EQ(mkfifo((folder + "/in.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder + "/out.fifo").c_str(), 0600), 0);
    tool_call call{kit.program, {"-of", "out.fifo"}, "", folder, ""};
    if (!packing) call.arguments.insert(call.arguments.end(), {"-format", "%g "});
    call.input_path = folder + "/in.fifo";
    std::string seen_early, seen_later;
    bool running_when_seen = false;
    call.while_running = [&](int process) {
        const int writer = open((folder + "/in.fifo").c_str(), O_WRONLY);
        const int reader = open((folder + "/out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
        if (writer >= 0 && reader >= 0 && write_all(writer, first)) {
            seen_early = read_some(reader, first_out.size(), patience);
            running_when_seen = !has_ended(process);
            write_all(writer, rest);
        }
        if (writer >= 0) close(writer);
        if (reader >= 0) {
            if (ended_within(process, patience)) seen_later = read_some(reader, rest_out.size(), patience);
            close(reader);
        }
    };
    const tool_run run = run_tool(call);
    EXPECT_TRUE(seen_early == first_out) << seen_early;
    EXPECT_TRUE(running_when_seen);
    EXPECT_TRUE(seen_later == rest_out) << seen_later;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, done(3));
    EXPECT_EQ(run.exit_status, 0);
    tally_test::remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(both, slow_producer, testing::Values(&pack_kit, &print_kit),
                         tally_test::param_name<const tool_kit*>);

// ---- Standard streams in non-blocking mode ----------------------------------

class nonblocking_streams : public testing::TestWithParam<const tool_kit*> {};

// A pause of the writer is not the end of the input: the tool waits for the
// rest instead of reporting a read error.
TEST_P(nonblocking_streams, wait_for_a_writer_that_pauses) {
    const tool_kit& kit = *GetParam();
    const bool packing = &kit == &pack_kit;
    const std::string folder = tally_test::make_scratch_folder();
    ASSERT_EQ(mkfifo((folder + "/in.fifo").c_str(), 0600), 0);
    tool_call call{kit.program, {}, "", folder, ""};
    call.input_path = folder + "/in.fifo";
    call.nonblocking_standard_streams = true;
    call.while_running = [&](int) {
        const int writer = open((folder + "/in.fifo").c_str(), O_WRONLY);
        if (writer < 0) return;
        write_all(writer, packing ? "1 2 " : tally_test::f32({1, 2}));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        write_all(writer, packing ? "3 " : tally_test::f32({3}));
        close(writer);
    };
    const tool_run run = run_tool(call);
    EXPECT_EQ(run.standard_error, done(3));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(run.standard_output == (packing ? tally_test::f32({1, 2, 3}) : "1.000000 2.000000 3.000000 "));
    tally_test::remove_folder(folder);
}

// A reader that takes the output slowly gets all of it: the tool waits
// whenever the pipe is full instead of reporting a write error.
TEST_P(nonblocking_streams, wait_for_a_slow_reader) {
    const tool_kit& kit = *GetParam();
    const bool packing = &kit == &pack_kit;
    constexpr int values = 200000;
    std::string input, expected;
    for (int i = 0; i < values; ++i) {
        input += packing ? "7 " : tally_test::f32({7});
        expected += packing ? tally_test::f32({7}) : "7.000000 ";
    }
    const std::string folder = tally_test::make_scratch_folder();
    ASSERT_EQ(mkfifo((folder + "/out.fifo").c_str(), 0600), 0);
    tool_call call{kit.program, {"-silent"}, input, folder, folder + "/out.fifo"};
    call.nonblocking_standard_streams = true;
    std::string seen;
    call.while_running = [&](int) {
        const int reader = open((folder + "/out.fifo").c_str(), O_RDONLY);
        if (reader < 0) return;
        char block[8192];
        for (ssize_t got; (got = read(reader, block, sizeof block)) > 0;) {
            seen.append(block, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        close(reader);
    };
    const tool_run run = run_tool(call);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(seen == expected);
    tally_test::remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(both, nonblocking_streams, testing::Values(&pack_kit, &print_kit),
                         tally_test::param_name<const tool_kit*>);

// ---- Tight memory limits ----------------------------------------------------

struct memory_case {
    const char* name;
    const tool_kit* kit;
    std::vector<std::string> arguments;
    std::string expected_output;
};

const memory_case memory_cases[] = {
    {"tallypack", &pack_kit, {"-silent"}, tally_test::f32({1, 2, 3})},
    {"tallyout", &print_kit, {"-silent", "-format", "%g "}, "1 2 3 "},
    // A template longer than a short string takes memory from the heap.
    {"tallyout_long_template", &print_kit, {"-silent", "-format", "the value %g of the readings\n"},
     "the value 1 of the readings\nthe value 2 of the readings\nthe value 3 of the readings\n"},
};

void PrintTo(const memory_case& c, std::ostream* out) { *out << c.name; }

class memory_limit : public testing::TestWithParam<memory_case> {};

// From limits too tight to start a program at all up to limits where the
// run is normal, in steps of 16 KiB. Below some limit the kernel cannot
// even map the program and ends it by a signal, and above it for a while
// the dynamic loader cannot map the C library (status 127, its own
// message): the tool's code never runs there. Once anything runs, every
// run either ends with status 1 and the out-of-memory message, having
// written nothing, or is a normal run; none ends by a signal.
TEST_P(memory_limit, ends_with_a_message_or_a_normal_run_never_by_a_signal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here";
#endif
#if defined(TALLY_EMULATED)
    GTEST_SKIP() << "the emulator does not pass an address space limit on to the tool, and needs more than any limit here";
#endif
    const memory_case& c = GetParam();
    constexpr long long step = 16 << 10;
    bool started = false;
    int normal_runs = 0;
    int messages = 0;
    for (long long limit = 256 << 10; limit <= 64 << 20 && normal_runs < 32; limit += step) {
        tool_call call{c.kit->program, c.arguments, c.kit->values, "", ""};
        call.address_space_limit = limit;
        call.time_limit_seconds = 20;
        const tool_run run = run_tool(call);
        const std::string where = std::to_string(limit >> 10) + " KiB: status " +
                                  std::to_string(run.exit_status) + ", " + run.standard_error;
        ASSERT_FALSE(run.timed_out) << where;
        if (run.exit_status > 128) {
            ASSERT_FALSE(started) << where;
            continue;
        }
        started = true;
        if (run.exit_status == 127 && run.standard_error.find("Error:") == std::string::npos &&
            run.standard_output.empty())
            continue;  // the loader, not the tool
        if (run.exit_status == 1 && run.standard_error == "Error: out of memory.\n" &&
            run.standard_output.empty()) {
            messages += 1;
            continue;
        }
        ASSERT_EQ(run.exit_status, 0) << where;
        ASSERT_EQ(run.standard_error, "") << where;
        ASSERT_TRUE(run.standard_output == c.expected_output) << where;
        normal_runs += 1;
    }
    EXPECT_EQ(normal_runs, 32);
    RecordProperty("out_of_memory_messages", messages);
}

INSTANTIATE_TEST_SUITE_P(both, memory_limit, testing::ValuesIn(memory_cases),
                         tally_test::param_name<memory_case>);

}  // namespace
