// Runs a built program as a shell would, for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tally_test {

struct tool_run {
    std::string standard_output;
    std::string standard_error;
    int exit_status;  // 128 + the signal's number when a signal ended it
    bool timed_out = false;  // killed after the call's time limit
};

struct tool_call {
    std::string program;
    std::vector<std::string> arguments;
    std::string standard_input;
    std::string folder;  // the working folder of the run
    // Where standard output goes instead of being captured, e.g. /dev/full.
    std::string output_path;
    // Where standard input comes from instead of standard_input, e.g. a folder.
    std::string input_path = "";
    // Standard streams closed when the tool starts, as the shell's <&-, >&-
    // and 2>&- leave them.
    bool close_standard_input = false;
    bool close_standard_output = false;
    bool close_standard_error = false;
    // A pipeline: when output_limit is not 0, standard input is a pipe fed
    // with endless_input over and over, and standard output a pipe whose
    // reader goes away after output_limit bytes, as `| head -c N` does.
    std::string endless_input = "";
    std::size_t output_limit = 0;
    // Standard input and output put in non-blocking mode (O_NONBLOCK), as
    // some parents leave the pipes they hand on.
    bool nonblocking_standard_streams = false;
    // SIGPIPE ignored in the tool, as some callers leave it; otherwise the
    // tool starts with the default action whatever the test process has.
    bool ignore_broken_pipe = false;
    // A limit on the size of files the tool writes (SIGXFSZ ignored): a
    // write past it fails like a write to a full disk.
    long long file_size_limit = -1;
    // A limit on the tool's address space in bytes, as `ulimit -v` sets it.
    long long address_space_limit = -1;
    // Called with the tool's process id while it runs; the tool is waited
    // for once it returns.
    std::function<void(int process)> while_running = {};
    int time_limit_seconds = 60;
};

tool_run run_tool(const tool_call& call);

// A fresh empty folder, removed again by remove_folder.
std::string make_scratch_folder();
void remove_folder(const std::string& path);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// One row of a table of runs: what goes in, and the exact bytes that must
// come out.
struct tool_case {
    const char* name;
    std::vector<std::string> arguments;
    std::string standard_input;
    std::string expected_output;
    std::string expected_error;
    int expected_status;
    // Files laid in the working folder before the run, and files expected after it.
    std::vector<std::pair<std::string, std::string>> files_before = {};
    std::vector<std::pair<std::string, std::string>> files_after = {};
    std::string output_path = "";
};

void PrintTo(const tool_case& c, std::ostream* out);
std::string case_name(const testing::TestParamInfo<tool_case>& info);

// A parameterised test's name from its parameter's name, for parameters
// that are table rows or pointers to them (such as a tool's kit).
template <typename Param>
std::string param_name(const testing::TestParamInfo<Param>& info) {
    if constexpr (std::is_pointer_v<Param>)
        return info.param->name;
    else
        return info.param.name;
}

// Runs the program on the case in a scratch folder and checks every output.
void expect_tool_case(const std::string& program, const tool_case& c);

// The raw records of values, as the tools write and read them.
std::string f32(std::initializer_list<float> values);
std::string f64(std::initializer_list<double> values);

// The run summary, and the progress lines for first, first + 5, ... last per cent.
std::string done(long long values);
std::string progress(int first, int last);

}  // namespace tally_test
