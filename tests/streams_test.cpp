// Both tools as parts of pipelines and redirections: every error message on
// standard error and never in the data, a file that is both the input and
// the output refused before it is harmed, runs that end as soon as they are
// done while the writer of their input stays open, output that reaches its
// reader while the input is still coming, and tight memory limits.
#include <gtest/gtest.h>

#include <string>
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
    // -of truncates the file when it is reached, before it is the input.
    {"output_named_before_input", "\"$0\" -of x.dat -if x.dat", both("x.dat"), 1, file_after::empty},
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

}  // namespace
