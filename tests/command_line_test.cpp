// Both tools' command lines as a user types them: the help and version forms
// wherever they stand, and the warnings that name what the scan ignored or
// read otherwise than written, with the exact bytes and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using tally_test::done;
using tally_test::progress;
using tally_test::tool_case;

// What each tool reads, and what it writes for the first values of it.
struct tool_kit {
    const char* name;
    std::string program;
    std::string input;  // the values 1, 2 and 3
    std::string (*output_of)(int count);
};

std::string single_records(int count) {
    std::string bytes;
    for (int value = 1; value <= count; ++value) bytes += tally_test::f32({static_cast<float>(value)});
    return bytes;
}

std::string default_template(int count) {
    std::string text;
    for (int value = 1; value <= count; ++value) text += std::to_string(value) + ".000000 ";
    return text;
}

const tool_kit pack_kit{"tallypack", TALLYPACK_PATH, "1 2 3\n", single_records};
const tool_kit print_kit{"tallyout", TALLYOUT_PATH, tally_test::f32({1, 2, 3}), default_template};

enum class shows { values, usage, version };

// A run on the kit's input, given on standard input and also as the files
// data.in and -h. Standard output (or output_file, when the arguments name
// one) shows the first `values` values, or else the usage text or the
// version line; output_file is then left empty.
struct command_case {
    std::string name;
    std::vector<std::string> arguments;
    shows output;
    int values;
    std::string expected_error;
    int expected_status;
    std::string output_file = "";
};

std::string unknown(const std::string& argument) {
    return "Warning: " + argument + " is not an option; it is ignored.\n";
}

std::string unknown_file(const std::string& argument) {
    return "Warning: " + argument + " is not an option; it is ignored (-if " + argument + " reads it).\n";
}

std::string read_as(const std::string& option, const std::string& value, const std::string& number) {
    return "Warning: " + option + " " + value + " is read as " + number + ".\n";
}

const std::string int64_max = "9223372036854775807";
const std::string int64_min = "-9223372036854775808";

// Every form first, after options (which a warning would otherwise name), and
// after file options: it ends the tool at once, with no warning and nothing read.
std::vector<command_case> form_cases() {
    const struct {
        const char* name;
        const char* form;
        shows output;
    } forms[] = {
        {"help", "help", shows::usage},         {"dash_help", "-help", shows::usage},
        {"dash_h", "-h", shows::usage},         {"dash_dash_help", "--help", shows::usage},
        {"dash_version", "-version", shows::version}, {"dash_dash_version", "--version", shows::version},
    };
    std::vector<command_case> cases;
    for (const auto& f : forms) {
        cases.push_back({std::string(f.name) + "_alone", {f.form}, f.output, 0, "", 0});
        cases.push_back({std::string(f.name) + "_after_options",
                         {"-double", "junk", "-count", "x", f.form, "more", "-if"}, f.output, 0, "", 0});
        cases.push_back({std::string(f.name) + "_after_file_options",
                         {"-if", "data.in", "-of", "out.dat", "data.in", f.form}, f.output, 0, "", 0, "out.dat"});
    }
    return cases;
}

const std::vector<command_case> form_case_list = form_cases();

const std::vector<command_case> warning_cases = {
    // Arguments no option takes, each named; a file that -if would read says so.
    {"unknown_arguments", {"data.in", "junk", ".", "", "-DOUBLE", "--if"}, shows::values, 3,
     unknown_file("data.in") + unknown("junk") + unknown(".") + unknown("") + unknown("-DOUBLE") +
         unknown("--if") + done(3),
     0},
    {"forms_are_whole_arguments", {"--HELP", "-H", "-Version", "help "}, shows::values, 3,
     unknown("--HELP") + unknown("-H") + unknown("-Version") + unknown("help ") + done(3), 0},

    // Number values are read as before; those not read wholly are named.
    {"count_without_digits", {"-count", "abc"}, shows::values, 0, read_as("-count", "abc", "0") + done(0), 0},
    {"count_with_letters_after", {"-count", "1x"}, shows::values, 1, read_as("-count", "1x", "1") + done(1), 0},
    {"count_with_blank_after", {"-count", "2 "}, shows::values, 2, read_as("-count", "2 ", "2") + done(2), 0},
    {"count_empty", {"-count", ""}, shows::values, 0, read_as("-count", "", "0") + done(0), 0},
    {"count_with_blank_before", {"-count", " 5"}, shows::values, 3, done(3), 0},
    {"count_with_plus", {"-count", "+5"}, shows::values, 3, done(3), 0},
    {"count_at_the_64_bit_limit", {"-count", int64_max}, shows::values, 3, done(3), 0},
    {"count_beyond_64_bits", {"-count", "99999999999999999999"}, shows::values, 3,
     read_as("-count", "99999999999999999999", int64_max) + done(3), 0},
    {"seek_beyond_64_bits", {"-seek", "99999999999999999999"}, shows::values, 0,
     read_as("-seek", "99999999999999999999", int64_max) + done(0), 0},
    {"seek_below_64_bits", {"-seek", "-99999999999999999999"}, shows::values, 3,
     read_as("-seek", "-99999999999999999999", int64_min) + done(3), 0},
    {"seek_at_the_64_bit_limit", {"-seek", int64_min}, shows::values, 3, done(3), 0},

    // In argument order, not silenced, before progress lines.
    {"warnings_in_argument_order", {"-count", "2kb", "junk", "-seek", "0x1"}, shows::values, 2,
     read_as("-count", "2kb", "2") + unknown("junk") + read_as("-seek", "0x1", "0") + done(2), 0},
    {"warnings_not_silenced", {"-silent", "junk"}, shows::values, 3, unknown("junk"), 0},
    {"warnings_before_progress", {"junk", "-if", "data.in"}, shows::values, 3,
     unknown("junk") + progress(0, 95) + done(3), 0},

    // The error that ends the scan comes after the warnings of the arguments
    // before it; the arguments after it are never looked at.
    {"warnings_before_missing_value", {"junk", "-count", "x", "-seek"}, shows::values, 0,
     unknown("junk") + read_as("-count", "x", "0") + "Error: -seek flag with no seek.\n", 2},
    {"warnings_before_input_open_failure", {"junk", "-if", "missing.in", "later", "-count", "x"},
     shows::values, 0, unknown("junk") + "Error: could not open missing.in for reading.\n", 1},
    {"warnings_before_output_open_failure", {"-count", "1x", "-of", "no/such/out.dat", "later"},
     shows::values, 0, read_as("-count", "1x", "1") + "Error: could not open no/such/out.dat for writing.\n",
     1},
    {"warnings_before_same_file_at_output", {"-if", "data.in", "junk", "-of", "data.in", "later"},
     shows::values, 0, unknown("junk") + "Error: data.in is both the input and the output.\n", 1},
    {"warnings_before_same_file_at_end", {"-of", "data.in", "-if", "data.in", "junk"}, shows::values, 0,
     unknown("junk") + "Error: data.in is both the input and the output.\n", 1},

    // A value is only a value, never a form.
    {"input_named_like_help", {"-if", "-h"}, shows::values, 3, progress(0, 95) + done(3), 0},
    {"output_named_like_version", {"-of", "--version"}, shows::values, 3, done(3), 0, "--version"},
    {"count_like_version", {"-count", "-version"}, shows::values, 0, read_as("-count", "-version", "0") + done(0),
     0},
};

struct command_param {
    const tool_kit* kit;
    const command_case* command;
};

std::vector<command_param> command_params(const std::vector<command_case>& cases) {
    std::vector<command_param> params;
    for (const tool_kit* kit : {&pack_kit, &print_kit})
        for (const command_case& c : cases) params.push_back({kit, &c});
    return params;
}

void PrintTo(const command_param& p, std::ostream* out) { *out << p.kit->name << " " << p.command->name; }

std::string command_param_name(const testing::TestParamInfo<command_param>& info) {
    return std::string(info.param.kit->name) + "_" + info.param.command->name;
}

class command_line : public testing::TestWithParam<command_param> {};

TEST_P(command_line, gives_exact_output_messages_and_status) {
    const tool_kit& kit = *GetParam().kit;
    const command_case& c = *GetParam().command;
    // The usage text is pinned in each tool's own tests; every help form gives its bytes.
    const std::string usage = tally_test::run_tool({kit.program, {"help"}, "", "", ""}).standard_output;
    ASSERT_NE(usage, "");
    std::string shown;
    if (c.output == shows::values) shown = kit.output_of(c.values);
    if (c.output == shows::usage) shown = usage;
    if (c.output == shows::version) shown = std::string(kit.name) + " " + TALLY_VERSION + "\n";

    tool_case run{c.name.c_str(), c.arguments, kit.input, shown, c.expected_error, c.expected_status,
                  {{"data.in", kit.input}, {"-h", kit.input}}, {{"data.in", kit.input}}};
    if (!c.output_file.empty()) {
        run.files_after.push_back({c.output_file, c.output == shows::values ? shown : ""});
        if (c.output == shows::values) run.expected_output = "";
    }
    tally_test::expect_tool_case(kit.program, run);
}

INSTANTIATE_TEST_SUITE_P(forms, command_line, testing::ValuesIn(command_params(form_case_list)), command_param_name);
INSTANTIATE_TEST_SUITE_P(warnings, command_line, testing::ValuesIn(command_params(warning_cases)),
                         command_param_name);

}  // namespace
