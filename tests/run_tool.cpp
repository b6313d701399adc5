#include "run_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tally_test {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string make_scratch_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tally-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void remove_folder(const std::string& path) {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string f32(std::initializer_list<float> values) {
    std::string bytes;
    for (float value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

std::string f64(std::initializer_list<double> values) {
    std::string bytes;
    for (double value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

std::string done(long long values) { return "Done! Wrote " + std::to_string(values) + " floats.\n"; }

std::string progress(int first, int last) {
    std::string lines;
    for (int percent = first; percent <= last; percent += 5)
        lines += std::to_string(percent) + "% complete\n";
    return lines;
}

tool_run run_tool(const tool_call& call) {
    const std::string folder = make_scratch_folder();
    const std::string input_path = folder + "/stdin";
    const std::string output_path = folder + "/stdout";
    const std::string error_path = folder + "/stderr";
    write_file(input_path, call.standard_input);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(call.program.c_str()));
    for (const std::string& argument : call.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const std::string& out = call.output_path.empty() ? output_path : call.output_path;
        const int in_fd = open(input_path.c_str(), O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (!call.folder.empty() && chdir(call.folder.c_str()) != 0) _exit(126);
        execv(call.program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    tool_run run{read_file(output_path), read_file(error_path),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    remove_folder(folder);
    return run;
}

void PrintTo(const tool_case& c, std::ostream* out) { *out << c.name; }

std::string case_name(const testing::TestParamInfo<tool_case>& info) { return info.param.name; }

void expect_tool_case(const std::string& program, const tool_case& c) {
    const std::string folder = make_scratch_folder();
    for (const auto& [name, bytes] : c.files_before) write_file(folder + "/" + name, bytes);

    const tool_run run = run_tool({program, c.arguments, c.standard_input, folder, c.output_path});

    EXPECT_EQ(run.standard_output, c.expected_output);
    EXPECT_EQ(run.standard_error, c.expected_error);
    EXPECT_EQ(run.exit_status, c.expected_status);
    for (const auto& [name, bytes] : c.files_after) {
        EXPECT_TRUE(file_exists(folder + "/" + name)) << name;
        EXPECT_EQ(read_file(folder + "/" + name), bytes) << name;
    }
    remove_folder(folder);
}

}  // namespace tally_test
