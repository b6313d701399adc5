/*
 * Runs a command-line program in a child process and hands back its standard output, standard
 * error and exit status. expect_tool_case writes a case's files into a fresh folder, has run_tool
 * start the program there and compares the results. run_tool keeps the streams as files in a
 * second folder of its own, but a nonzero output_limit puts pipes in place of standard input and
 * output, and run_pipeline then works both far ends. One deadline, set before the fork, bounds the
 * pipeline and the wait after it. Setup that fails in the parent throws; in the child it shows as
 * status 126, or 127 when execv fails.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tally_test {

// A file that can't be opened reads as an empty string, which is why expect_tool_case checks
// file_exists separately.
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
    // mkdtemp overwrites the six X's in place, so pattern must be writable and afterwards holds
    // the name of the folder created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void remove_folder(const std::string& path) {
    std::error_code ignored;
    // Owner rights come back first, so that a folder a test made read-only can still be emptied.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string f32(std::initializer_list<float> values) {
    std::string bytes;
    // Values go out in the machine's own byte order with nothing between them.
    for (float value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

std::string f64(std::initializer_list<double> values) {
    std::string bytes;
    for (double value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

std::string done(long long values) { return "Done! Wrote " + std::to_string(values) + " floats.\n"; }

// Both ends are included when they lie a multiple of 5 apart: progress(0, 25) gives six lines, 0%
// to 25%.
std::string progress(int first, int last) {
    std::string lines;
    for (int percent = first; percent <= last; percent += 5)
        lines += std::to_string(percent) + "% complete\n";
    return lines;
}

namespace {

// Feeds the tool's standard input and reads its standard output until the
// reader has had output_limit bytes and goes away.
std::string run_pipeline(const tool_call& call, int input_pipe, int output_pipe,
                         std::chrono::steady_clock::time_point deadline) {
    std::string output;
    std::size_t fed = 0;
    // One thread serves both pipes: a blocking write into a full input pipe could wait on a tool
    // that is itself waiting for its output to be read.
    fcntl(input_pipe, F_SETFL, O_NONBLOCK);
    while (output_pipe >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{output_pipe, POLLIN, 0}, {input_pipe, POLLOUT, 0}};
        if (poll(fds, input_pipe >= 0 ? 2 : 1, 10) < 0) break;
        if (fds[0].revents != 0) {
            char bytes[4096];
            // Capping each read makes the output stop at exactly output_limit: with a limit of
            // 5000, a full first read of 4096 leaves at most 904 for the next.
            const std::size_t wanted = std::min(sizeof bytes, call.output_limit - output.size());
            const ssize_t got = read(output_pipe, bytes, wanted);
            if (got > 0) output.append(bytes, static_cast<std::size_t>(got));
            // Closing the read end is what makes the tool's next write meet a broken pipe. End of
            // input and read errors close it too.
            if (got <= 0 || output.size() == call.output_limit) {
                close(output_pipe);
                output_pipe = -1;
            }
        }
        if (input_pipe >= 0 && fds[1].revents != 0) {
            const std::string& text = call.endless_input;
            const ssize_t put = write(input_pipe, text.data() + fed, text.size() - fed);
            if (put < 0 && errno != EAGAIN) {
                close(input_pipe);
                input_pipe = -1;
            } else if (put > 0) {
                // The text repeats without a seam: after a partial write the next one goes on from
                // fed, and reaching the end wraps to 0.
                fed = (fed + static_cast<std::size_t>(put)) % text.size();
            }
        }
    }
    if (output_pipe >= 0) close(output_pipe);
    // Keep feeding until the tool is gone, so that it never waits for input
    // after its reader went away.
    while (input_pipe >= 0 && std::chrono::steady_clock::now() < deadline) {
        const ssize_t put = write(input_pipe, call.endless_input.data(), call.endless_input.size());
        if (put < 0 && errno != EAGAIN) break;
        if (put < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (input_pipe >= 0) close(input_pipe);
    return output;
}

}  // namespace

tool_run run_tool(const tool_call& call) {
    const std::string folder = make_scratch_folder();
    const std::string input_path = folder + "/stdin";
    const std::string output_path = folder + "/stdout";
    const std::string error_path = folder + "/stderr";
    write_file(input_path, call.standard_input);
    const bool pipeline = call.output_limit != 0;
    // The test process must survive writing to the pipe of a tool that ended.
    std::signal(SIGPIPE, SIG_IGN);
    int input_pipe[2] = {-1, -1};
    int output_pipe[2] = {-1, -1};
    // Close-on-exec keeps the tool from inheriting the parent's ends. Holding the read end of its
    // own output, it would never see a broken pipe.
    if (pipeline && (pipe2(input_pipe, O_CLOEXEC) != 0 || pipe2(output_pipe, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(call.program.c_str()));
    for (const std::string& argument : call.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(call.time_limit_seconds);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const std::string& in = call.input_path.empty() ? input_path : call.input_path;
        const std::string& out = call.output_path.empty() ? output_path : call.output_path;
        // The streams are opened before the chdir below, so relative input_path and output_path
        // start from the test's working directory, not from call.folder.
        const int in_fd = pipeline ? input_pipe[0] : open(in.c_str(), O_RDONLY | O_CLOEXEC);
        const int out_fd = pipeline ? output_pipe[1]
                                    : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err_fd = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // _exit skips the exit handlers and stream buffers copied from the test process by fork.
        if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // dup2 onto itself keeps close-on-exec, as when the test itself was
        // started without one of its standard streams.
        for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_SETFD, 0);
        if (call.nonblocking_standard_streams)
            for (int fd = 0; fd <= 1; ++fd) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (call.close_standard_input) close(0);
        if (call.close_standard_output) close(1);
        if (call.close_standard_error) close(2);
        // An ignored signal stays ignored across exec, and the parent ignores SIGPIPE before
        // forking, so the default has to be restored here.
        std::signal(SIGPIPE, call.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
        if (call.file_size_limit >= 0) {
            // With the signal ignored, a write past the limit fails with EFBIG instead of killing
            // the tool.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = static_cast<rlim_t>(call.file_size_limit);
            const rlimit size_limit{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &size_limit) != 0) _exit(126);
        }
        if (call.address_space_limit >= 0) {
            const rlim_t limit = static_cast<rlim_t>(call.address_space_limit);
            const rlimit space_limit{limit, limit};
            if (setrlimit(RLIMIT_AS, &space_limit) != 0) _exit(126);
        }
        if (!call.folder.empty() && chdir(call.folder.c_str()) != 0) _exit(126);
        execv(call.program.c_str(), argv.data());
        _exit(127);
    }
    std::string piped_output;
    if (pipeline) {
        // While the parent held these copies, reading would never reach end of file and feeding
        // would never fail once the tool had gone.
        close(input_pipe[0]);
        close(output_pipe[1]);
        piped_output = run_pipeline(call, input_pipe[1], output_pipe[0], deadline);
    }
    // The child is not yet waited for, so its process id remains valid here even if it has already
    // ended.
    if (call.while_running) call.while_running(child);

    // A tool that hangs is killed at the deadline, and the run says so.
    int status = 0;
    bool timed_out = false;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The files are read only after the child has ended. Death by a signal gives 128 plus its
    // number, so a kill at the deadline gives 137. With call.output_path set, the folder has no
    // stdout file and standard_output is empty.
    tool_run run{pipeline ? piped_output : read_file(output_path), read_file(error_path),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), timed_out};
    remove_folder(folder);
    return run;
}

void PrintTo(const tool_case& c, std::ostream* out) { *out << c.name; }

std::string case_name(const testing::TestParamInfo<tool_case>& info) { return info.param.name; }

void expect_tool_case(const std::string& program, const tool_case& c) {
    const std::string folder = make_scratch_folder();
    for (const auto& [name, bytes] : c.files_before) write_file(folder + "/" + name, bytes);

    const tool_run run = run_tool({program, c.arguments, c.standard_input, folder, c.output_path});

    // EXPECT rather than ASSERT, which would return at the first mismatch and leave the folder
    // behind.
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
