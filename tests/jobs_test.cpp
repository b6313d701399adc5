// "-jobs N" against one thread: random texts and record streams, from files
// and from pipes fed in chunks of random sizes, to files and to pipes, must
// give byte for byte the standard output, standard error and status of
// "-jobs 1". The tools are the test builds whose pieces are a few bytes, so
// the cuts fall everywhere. And the runs that end early, as table rows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"
#include "sharded_run.h"

namespace {

using tally_test::run_tool;
using tally_test::tool_call;
using tally_test::tool_run;

std::size_t below(std::mt19937_64& random, std::size_t n) { return static_cast<std::size_t>(random() % n); }

bool chance(std::mt19937_64& random, int percent) { return below(random, 100) < static_cast<std::size_t>(percent); }

// ---- Random inputs -------------------------------------------------------------

std::string digits(std::mt19937_64& random, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + below(random, 10));
    return text;
}

// A text of numbers, signs, exponents, words and separators, with line
// ends of every kind and now and then a long stretch with none, or a number
// near or over the 255-character limit.
std::string random_text(std::mt19937_64& random) {
    static const char* const words[] = {"inf", "-inf", "+nan", "NaN", "infinity", "INFO", "Nancy", "e", "E5", "x",
                                        "abc", "-", "+", "--", "..", ".", "(", ")", ",", "=", "\t", "\xe9", "\x80"};
    static const char* const line_ends[] = {"\n", "\r\n", "\r", "\n\r", "\r\r\n", "\n\n"};
    std::string text;
    const std::size_t length = 1 + below(random, chance(random, 20) ? 3000 : 400);
    const bool long_lines = chance(random, 20);
    while (text.size() < length) {
        switch (below(random, 12)) {
        case 0:
        case 1:
        case 2:
            text += digits(random, 1 + below(random, 12));
            break;
        case 3:
            text += digits(random, below(random, 4)) + "." + digits(random, below(random, 6));
            break;
        case 4:
            text += (chance(random, 50) ? "-" : "+") + digits(random, 1 + below(random, 5));
            break;
        case 5:
            text += digits(random, 1 + below(random, 4)) + (chance(random, 50) ? "e" : "E") +
                    (chance(random, 50) ? "-" : "") + digits(random, below(random, 3));
            break;
        case 6:
            text += words[below(random, std::size(words))];
            break;
        case 7:
            if (chance(random, 3)) {
                // Near the limit, or over it, maybe with a point or an exponent.
                const std::size_t run = 250 + below(random, 10);
                std::string number = digits(random, run);
                if (chance(random, 30)) number[below(random, run)] = '.';
                if (chance(random, 30)) number += "e+" + digits(random, 2);
                text += number;
            } else {
                text += std::string(1 + below(random, 6), chance(random, 50) ? 'q' : '.');
            }
            break;
        case 8:
            text += std::string(1, static_cast<char>(below(random, 256)));
            break;
        default:
            if (long_lines || chance(random, 40))
                text += chance(random, 50) ? " " : ", ";
            else
                text += line_ends[below(random, std::size(line_ends))];
            break;
        }
    }
    return text;
}

// Rows of `length` numbers, with blank lines, lines of words and line ends
// of every kind between them, now and then a row of another count (which a
// lone carriage return also makes, as it ends no line), and maybe no line
// end after the last row.
std::string random_rows(std::mt19937_64& random, std::size_t length) {
    static const char* const separators[] = {" ", ", ", "\t", "  ", ";"};
    static const char* const line_ends[] = {"\n", "\r\n", "\n\r", "\r", "\n\n"};
    static const char* const other_lines[] = {"", "# name x y", "  ", "abc", "\r"};
    const std::size_t rows = below(random, chance(random, 20) ? 400 : 40);
    const int faults = chance(random, 60) ? 2 : 0;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        if (chance(random, 8)) text += std::string(other_lines[below(random, std::size(other_lines))]) + "\n";
        std::size_t numbers = length;
        // The last row, which may end the input with no line end, more often.
        if (chance(random, row + 1 == rows ? 15 * faults : faults)) numbers = chance(random, 50) ? numbers + 1 + below(random, 2) : below(random, length);
        if (chance(random, 10)) text += " ";
        for (std::size_t i = 0; i < numbers; ++i) {
            if (i > 0) text += separators[below(random, std::size(separators))];
            if (chance(random, 20)) text += "-";
            text += digits(random, 1 + below(random, chance(random, 50) ? 2 : 8));
            if (chance(random, 20)) text += "." + digits(random, below(random, 4));
            if (chance(random, 10)) text += "e" + digits(random, 1);
        }
        if (row + 1 < rows || chance(random, 50))
            text += chance(random, 90) ? "\n" : line_ends[below(random, std::size(line_ends))];
    }
    return text;
}

// The record formats a run may take: the option that picks it (none for
// single precision) and its record size.
struct record_format {
    const char* option;
    std::size_t size;
};
constexpr record_format record_formats[] = {{nullptr, 4}, {"-double", 8}, {"-half", 2}, {"-bfloat16", 2}};

record_format random_format(std::mt19937_64& random) {
    if (chance(random, 70)) return record_formats[chance(random, 50) ? 1 : 0];
    return record_formats[2 + below(random, 2)];
}

// The precision and byte order of a run's records, as arguments.
std::vector<std::string> format_arguments(std::mt19937_64& random, const record_format& format) {
    std::vector<std::string> arguments;
    if (format.option != nullptr) arguments.push_back(format.option);
    if (chance(random, 25)) arguments.push_back(chance(random, 80) ? "-bigendian" : "-littleendian");
    return arguments;
}

// Records of random bits, ordinary values and specials, and now and then a
// last record cut short. The 2-byte records are the high halves of single
// values, or random bits; byte order is left to the reader, as any bytes
// are records in either order.
std::string random_records(std::mt19937_64& random, std::size_t record) {
    const std::size_t count = below(random, chance(random, 20) ? 600 : 60);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const double value = chance(random, 30)   ? static_cast<double>(random()) / 1e9
                             : chance(random, 10) ? -0.0
                                                  : std::ldexp(static_cast<double>(below(random, 2000)) - 1000,
                                                               static_cast<int>(below(random, 80)) - 40);
        if (record == 8) {
            std::uint64_t bits = chance(random, 10) ? random() : 0;
            if (bits == 0) std::memcpy(&bits, &value, sizeof bits);
            bytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        } else {
            auto single = static_cast<float>(value);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &single, sizeof bits);
            if (chance(random, 10)) bits = static_cast<std::uint32_t>(random());
            if (record == 4) {
                bytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            } else {
                const auto half = static_cast<std::uint16_t>(bits >> 16);
                bytes.append(reinterpret_cast<const char*>(&half), sizeof half);
            }
        }
    }
    if (chance(random, 25)) bytes += std::string(1 + below(random, record - 1), '\x7f');
    return bytes;
}

std::vector<std::string> random_window(std::mt19937_64& random) {
    std::vector<std::string> arguments;
    if (chance(random, 40)) arguments.insert(arguments.end(), {"-seek", std::to_string(below(random, 40))});
    if (chance(random, 40)) arguments.insert(arguments.end(), {"-count", std::to_string(below(random, 60))});
    if (chance(random, 30)) arguments.push_back("-silent");
    return arguments;
}

std::vector<std::string> pack_arguments(std::mt19937_64& random) {
    std::vector<std::string> arguments = random_window(random);
    if (chance(random, 50)) arguments.push_back("-scientific");
    const std::vector<std::string> format = format_arguments(random, random_format(random));
    arguments.insert(arguments.end(), format.begin(), format.end());
    if (chance(random, 15))
        arguments.insert(arguments.end(), {"-linelength", std::to_string(static_cast<int>(below(random, 5)) - 1)});
    return arguments;
}

std::vector<std::string> print_arguments(std::mt19937_64& random, const record_format& record) {
    static const char* const templates[] = {"%f ", "%g,", "%.3e\n", "%10.2f|", "%a ", "x", "%.17g ", "%-8.1F;"};
    std::vector<std::string> arguments = random_window(random);
    const std::vector<std::string> format = format_arguments(random, record);
    arguments.insert(arguments.end(), format.begin(), format.end());
    if (chance(random, 70)) arguments.insert(arguments.end(), {"-format", templates[below(random, std::size(templates))]});
    if (chance(random, 50))
        arguments.insert(arguments.end(), {"-linelength", std::to_string(static_cast<int>(below(random, 9)) - 1)});
    return arguments;
}

// ---- Runs from files and pipes -------------------------------------------------

enum class source { file, pipe };
enum class sink { file, pipe };

bool has_ended(int process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() || text[name_end + 2] == 'Z';
}

// Writes the bytes into a FIFO in chunks of random sizes, with a pause now
// and then, and closes it. The FIFO is opened once the tool opens it, and
// not at all if the tool ends first (a run that fails to start), so that
// the test fails rather than waits for ever.
void feed(const std::string& path, const std::string& bytes, std::uint64_t seed, int process) {
    int writer = -1;
    while ((writer = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (errno != ENXIO || has_ended(process)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) & ~O_NONBLOCK);
    std::mt19937_64 random(seed);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = std::min(bytes.size() - at, 1 + below(random, chance(random, 50) ? 8 : 700));
        const ssize_t put = write(writer, bytes.data() + at, size);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
        if (chance(random, 3)) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    close(writer);
}

std::string drain(const std::string& path) {
    const int reader = open(path.c_str(), O_RDONLY);
    std::string bytes;
    if (reader < 0) return bytes;
    char block[4096];
    for (ssize_t got; (got = read(reader, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(got));
    close(reader);
    return bytes;
}

// The tool reads `input` through -if, from a regular file or a FIFO, and
// writes its standard output to a regular file or a FIFO.
tool_run run_on(const std::string& program, std::vector<std::string> arguments, const std::string& input, source from,
                sink to, std::uint64_t seed) {
    const std::string folder = tally_test::make_scratch_folder();
    const std::string in = folder + "/in", out = folder + "/out";
    if (from == source::file) {
        tally_test::write_file(in, input);
    } else {
        mkfifo(in.c_str(), 0600);
    }
    if (to == sink::pipe) mkfifo(out.c_str(), 0600);
    arguments.insert(arguments.begin(), {"-if", in});
    tool_call call{program, arguments, "", folder, to == sink::pipe ? out : ""};
    std::string piped;
    call.while_running = [&](int process) {
        std::thread feeder;
        if (from == source::pipe) feeder = std::thread(feed, in, input, seed, process);
        if (to == sink::pipe) piped = drain(out);
        if (feeder.joinable()) feeder.join();
    };
    tool_run run = run_tool(call);
    if (to == sink::pipe) run.standard_output = piped;
    tally_test::remove_folder(folder);
    return run;
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += " '" + argument + "'";
    return text;
}

// One input through -jobs 1 and through -jobs N for a few N from 2 to 8,
// each with a source and a sink of its own; false at the first difference.
bool same_as_one_thread(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& input, std::mt19937_64& random) {
    const source from = chance(random, 50) ? source::file : source::pipe;
    std::vector<std::string> one = arguments;
    one.insert(one.end(), {"-jobs", "1"});
    const tool_run expected = run_on(program, one, input, from, sink::file, random());
    // 126 and 127 are the statuses of a tool that could not be started:
    // runs that all fail that way would compare equal and prove nothing.
    if (expected.exit_status == 126 || expected.exit_status == 127) {
        ADD_FAILURE() << program << " could not be started (status " << expected.exit_status << ")";
        return false;
    }
    for (int round = 0; round < 2; ++round) {
        const std::string jobs = std::to_string(2 + below(random, 7));
        const sink to = chance(random, 50) ? sink::file : sink::pipe;
        std::vector<std::string> many = arguments;
        many.insert(many.end(), {"-jobs", jobs});
        const tool_run run = run_on(program, many, input, from, to, random());
        const bool same = run.standard_output == expected.standard_output &&
                          run.standard_error == expected.standard_error && run.exit_status == expected.exit_status;
        EXPECT_TRUE(same) << program << shown(many) << (from == source::pipe ? " from a pipe" : " from a file")
                          << (to == sink::pipe ? " to a pipe" : " to a file") << "\ninput (" << input.size()
                          << " bytes): " << testing::PrintToString(input.substr(0, 3000))
                          << "\nstatus " << run.exit_status << " against " << expected.exit_status
                          << "\nstandard error:\n" << run.standard_error << "\nagainst:\n" << expected.standard_error
                          << "\noutput sizes " << run.standard_output.size() << " against "
                          << expected.standard_output.size();
        if (!same) return false;
    }
    return true;
}

std::uint64_t case_count(std::uint64_t ci_count) {
    return sharded_run::case_count("TALLY_JOBS_CASES", ci_count);
}

// A long run: TALLY_JOBS_CASES=5000 build/tests/jobs_tests
TEST(jobs_differential, tallypack_texts_give_the_bytes_of_one_thread) {
    std::mt19937_64 random(20270101);
    const std::uint64_t cases = case_count(120);
    for (std::uint64_t i = 0; i < cases; ++i)
        if (!same_as_one_thread(TALLYPACK_PIECES_PATH, pack_arguments(random), random_text(random), random)) break;
}

TEST(jobs_differential, tallypack_rows_give_the_bytes_of_one_thread) {
    std::mt19937_64 random(20270103);
    const std::uint64_t cases = case_count(120);
    for (std::uint64_t i = 0; i < cases; ++i) {
        const std::size_t length = 1 + below(random, 5);
        std::vector<std::string> arguments = pack_arguments(random);
        const auto given = std::find(arguments.begin(), arguments.end(), "-linelength");
        if (given != arguments.end()) arguments.erase(given, given + 2);
        arguments.insert(arguments.end(), {"-linelength", std::to_string(length)});
        if (!same_as_one_thread(TALLYPACK_PIECES_PATH, arguments, random_rows(random, length), random)) break;
    }
}

TEST(jobs_differential, tallyout_records_give_the_bytes_of_one_thread) {
    std::mt19937_64 random(20270102);
    const std::uint64_t cases = case_count(120);
    for (std::uint64_t i = 0; i < cases; ++i) {
        const record_format record = random_format(random);
        if (!same_as_one_thread(TALLYOUT_PIECES_PATH, print_arguments(random, record),
                                random_records(random, record.size), random))
            break;
    }
}

// A run that ends without opening its input FIFO (a tool that fails to
// start) ends the comparison instead of leaving the feeder waiting.
TEST(jobs_differential, a_run_that_never_opens_its_input_pipe_ends) {
    const tool_run run = run_on("/bin/true", {}, "1 2 3\n", source::pipe, sink::file, 1);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(run.timed_out);
}

// ---- Runs that end early -------------------------------------------------------

enum class setup {
    file,            // -if in.dat, a regular file (progress lines)
    pipe,            // -if in.fifo, fed and closed
    held_open,       // -if in.fifo, whose writer stays open until the tool has ended
    folder,          // -if names a folder: a read error
    full_device,     // standard output is /dev/full
    disk_fills_up,   // standard output a file that cannot grow past 3000 bytes
    closed_reader,   // standard output a pipe whose reader goes away, endless input
};

struct early_case {
    const char* name;
    bool packing;
    std::vector<std::string> arguments;
    std::string input;
    setup how;
};

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

std::string records_of(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += tally_test::f32({static_cast<float>(i) / 8});
    return bytes;
}

const std::string long_number = "1 2\r\n\r3 4.5 " + std::string(300, '7') + " 6\n";

const early_case early_cases[] = {
    {"tallypack_count_stop_held_open", true, {"-count", "2"}, "1 2 3 4\n", setup::held_open},
    {"tallypack_seek_count_stop_held_open", true, {"-seek", "3", "-count", "2"}, "1 2 3 4 5 6 7\n", setup::held_open},
    {"tallypack_scientific_count_stop_held_open", true, {"-scientific", "-count", "2"}, "1e3 -2 inf ", setup::held_open},
    {"tallypack_count_zero_held_open", true, {"-count", "0"}, "5 ", setup::held_open},
    {"tallyout_count_stop_held_open", false, {"-count", "2", "-format", "%g "}, records_of(5), setup::held_open},
    {"tallyout_seek_count_stop_held_open", false, {"-seek", "2", "-count", "1", "-linelength", "1"}, records_of(5),
     setup::held_open},
    {"tallypack_count_stop_in_a_file", true, {"-seek", "5", "-count", "300"}, repeated("1 22 333\n", 400), setup::file},
    {"tallypack_row_fault_in_a_file", true, {"-linelength", "3"},
     repeated("1 22 333\n", 400) + "4 5\n" + repeated("1 2 3\n", 50), setup::file},
    {"tallypack_short_last_row_in_a_file", true, {"-linelength", "3"}, repeated("1 2 3\n", 400) + "4 5",
     setup::file},
    {"tallypack_long_row_across_pieces_from_a_pipe", true, {"-linelength", "2", "-count", "900"},
     repeated("1 22\n", 300) + repeated("3 ", 900) + "\n", setup::pipe},
    {"tallyout_count_stop_in_a_file", false, {"-seek", "5", "-count", "300", "-linelength", "7"}, records_of(900),
     setup::file},
    {"tallyout_half_big_endian_count_stop_held_open", false, {"-half", "-bigendian", "-seek", "3", "-count", "4"},
     records_of(5), setup::held_open},
    {"tallyout_bfloat16_count_stop_in_a_file", false, {"-bfloat16", "-seek", "5", "-count", "301", "-linelength", "7"},
     records_of(900), setup::file},
    {"tallypack_number_too_long_from_a_pipe", true, {}, repeated("12 34\n", 50) + long_number, setup::pipe},
    {"tallypack_number_too_long_in_a_file", true, {}, repeated("12 34 ", 50) + long_number, setup::file},
    {"tallypack_scientific_number_too_long", true, {"-scientific", "-double"},
     repeated("-1e5,", 40) + "\r" + std::string(254, '9') + "e+5 ", setup::file},
    {"tallypack_number_too_long_past_the_count", true, {"-count", "3"}, long_number, setup::file},
    {"tallypack_read_error", true, {}, "", setup::folder},
    {"tallyout_read_error", false, {}, "", setup::folder},
    {"tallypack_full_device", true, {}, repeated("1 2 3\n", 300), setup::full_device},
    {"tallyout_full_device", false, {}, records_of(300), setup::full_device},
    {"tallypack_full_device_after_progress_lines", true, {}, repeated("1 2 3\n", 20000), setup::full_device},
    {"tallypack_scientific_full_device_after_progress_lines", true, {"-scientific", "-double"},
     repeated("-1 2e1 3\n", 10000), setup::full_device},
    {"tallyout_full_device_after_progress_lines", false, {}, records_of(40000), setup::full_device},
    {"tallyout_full_device_after_progress_lines_with_line_ends", false, {"-seek", "7", "-linelength", "3"},
     records_of(40000), setup::full_device},
    {"tallypack_full_device_silent_large", true, {"-silent"}, repeated("1 2 3\n", 100000), setup::full_device},
    {"tallyout_full_device_silent_large", false, {"-silent"}, records_of(100000), setup::full_device},
    {"tallypack_disk_fills_up", true, {"-double"}, repeated("1 2 3\n", 3000), setup::disk_fills_up},
    {"tallyout_disk_fills_up", false, {}, records_of(3000), setup::disk_fills_up},
    {"tallypack_closed_reader", true, {}, "1 2 3 4 5 6 7 8 9\n", setup::closed_reader},
    {"tallyout_closed_reader", false, {}, records_of(9), setup::closed_reader},
};

void PrintTo(const early_case& c, std::ostream* out) { *out << c.name; }

// A loaded machine may be slow, but a run that waits for the writer waits
// until the writer goes: the limit only tells the two apart.
constexpr auto patience = std::chrono::seconds(30);

struct early_run {
    tool_run run;
    std::string file;         // what the file of disk_fills_up holds
    bool ended_while_held = true;
};

early_run run_early(const early_case& c, const std::string& jobs) {
    const std::string folder = tally_test::make_scratch_folder();
    const std::string program = c.packing ? TALLYPACK_PIECES_PATH : TALLYOUT_PIECES_PATH;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-jobs", jobs});
    tool_call call{program, {}, "", folder, ""};
    early_run result;
    const std::string fifo = folder + "/in.fifo";
    switch (c.how) {
    case setup::file:
    case setup::full_device:
        tally_test::write_file(folder + "/in.dat", c.input);
        call.arguments = {"-if", "in.dat"};
        call.output_path = c.how == setup::full_device ? "/dev/full" : "";
        break;
    case setup::pipe:
    case setup::held_open:
        mkfifo(fifo.c_str(), 0600);
        call.arguments = {"-if", "in.fifo"};
        call.while_running = [&](int process) {
            const int writer = open(fifo.c_str(), O_WRONLY);
            if (writer < 0) return;
            const bool written = write(writer, c.input.data(), c.input.size()) == static_cast<ssize_t>(c.input.size());
            if (c.how == setup::held_open) {
                const auto deadline = std::chrono::steady_clock::now() + patience;
                while (written && !has_ended(process) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                result.ended_while_held = written && has_ended(process);
            }
            close(writer);
        };
        break;
    case setup::folder:
        call.arguments = {"-if", "."};
        break;
    case setup::disk_fills_up:
        call.standard_input = c.input;
        call.file_size_limit = 3000;
        break;
    case setup::closed_reader:
        call.endless_input = c.input;
        call.output_limit = 10;
        call.time_limit_seconds = 20;
        break;
    }
    call.arguments.insert(call.arguments.end(), arguments.begin(), arguments.end());
    result.run = run_tool(call);
    tally_test::remove_folder(folder);
    return result;
}

class early_end : public testing::TestWithParam<early_case> {};

// Each run ends as one thread ends it: the same output before the end, the
// same messages and status, and as soon as one thread does.
TEST_P(early_end, is_that_of_one_thread) {
    const early_case& c = GetParam();
    const early_run one = run_early(c, "1");
    ASSERT_TRUE(one.run.exit_status != 126 && one.run.exit_status != 127) << "the tool could not be started";
    EXPECT_TRUE(one.ended_while_held);
    EXPECT_FALSE(one.run.timed_out);
    if (c.how == setup::closed_reader) {
        EXPECT_EQ(one.run.exit_status, 128 + SIGPIPE);
    }
    for (const char* jobs : {"2", "4", "0"}) {
        const early_run many = run_early(c, jobs);
        EXPECT_TRUE(many.ended_while_held) << jobs;
        EXPECT_FALSE(many.run.timed_out) << jobs;
        EXPECT_TRUE(many.run.standard_output == one.run.standard_output)
            << jobs << ": " << many.run.standard_output.size() << " bytes against " << one.run.standard_output.size();
        EXPECT_EQ(many.run.standard_error, one.run.standard_error) << jobs;
        EXPECT_EQ(many.run.exit_status, one.run.exit_status) << jobs;
    }
}

INSTANTIATE_TEST_SUITE_P(both, early_end, testing::ValuesIn(early_cases), tally_test::param_name<early_case>);

// Standard input a regular file whose offset is past its first line, as
// after the shell's `read` of a header: the run starts there, as one
// thread's does, and leaves the offset after what it read.
TEST(jobs_input_offset, is_where_the_run_starts_and_ends) {
    std::string text = "header 1 2 3\n";
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " " + std::to_string(i * 7) + "\n";
    for (const char* jobs : {"1", "3"}) {
        const tool_run run = run_tool({"/bin/sh",
                                       {"-c", "read -r header; \"$0\" -silent -jobs \"$1\"; cat | wc -c", TALLYPACK_PIECES_PATH, jobs},
                                       text, "", ""});
        const tool_run plain = run_tool({TALLYPACK_PIECES_PATH, {"-silent"}, text.substr(text.find('\n') + 1), "", ""});
        EXPECT_EQ(run.exit_status, 0) << jobs;
        EXPECT_TRUE(run.standard_output == plain.standard_output + "0\n") << jobs;
    }
}

}  // namespace
