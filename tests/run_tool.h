// Runs a built program as a shell would, for the end-to-end tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace tally_test {

struct tool_run {
    std::string standard_output;
    std::string standard_error;
    int exit_status;  // 128 + the signal's number when a signal ended it
};

struct tool_call {
    std::string program;
    std::vector<std::string> arguments;
    std::string standard_input;
    std::string folder;  // the working folder of the run
    // Where standard output goes instead of being captured, e.g. /dev/full.
    std::string output_path;
};

tool_run run_tool(const tool_call& call);

// A fresh empty folder, removed again by remove_folder.
std::string make_scratch_folder();
void remove_folder(const std::string& path);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// The raw records of values, as the tools write and read them.
std::string f32(std::initializer_list<float> values);
std::string f64(std::initializer_list<double> values);

// The run summary, and the progress lines for first, first + 5, ... last per cent.
std::string done(long long values);
std::string progress(int first, int last);

}  // namespace tally_test
