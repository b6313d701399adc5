// Fuzz target: the argument scan over arbitrary argument lists.
//
// Input: the arguments, separated by zero bytes ('/' is replaced so that
// every file named is in the scratch folder the target works in). The table
// holds every entry of both tools. The scan must end exactly as a plain
// reference walk of the same rules says: the same settings, the usage text
// or the version line on standard output, the same warnings and error
// message on standard error, the same status; numeric values as strtoll
// reads them (saturating), files opened or refused as the folder allows, an
// input that is also the output refused.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "print.h"

namespace {

using namespace tally;

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

// A later -if or -of replaces the stream; the tools leave the earlier one
// open until they end, the target closes it so that descriptors do not run out.
bool open_input_closing_earlier(tool_settings& settings, const char* name) {
    std::FILE* const earlier = settings.input;
    if (!open_input(settings, name)) return false;
    if (earlier != stdin) std::fclose(earlier);
    return true;
}

std::FILE* captured_output = nullptr;

bool open_output_closing_earlier(tool_settings& settings, const char* name) {
    std::FILE* const earlier = settings.output;
    if (!open_output(settings, name)) return false;
    if (earlier != captured_output) std::fclose(earlier);
    return true;
}

constexpr option_entry options[] = {
    single_option,
    double_option,
    silent_option,
    {"-if", option_value::text, "Error: -if flag with no input file.", open_input_closing_earlier},
    {"-of", option_value::text, "Error: -of flag with no output file.", open_output_closing_earlier},
    format_option,
    line_length_option,
    seek_option,
    count_option,
    half_option,
    bfloat16_option,
    big_endian_option,
    little_endian_option,
};

constexpr std::string_view more_options[] = {"  -x  more"};
constexpr tool_description tool{"tool", options, "usage\n", more_options};
const std::string usage = "usage\nMore options:\n  -x  more\n";
const std::string version = std::string("tool ") + TALLY_VERSION + "\n";

struct expected_scan {
    run_end ended;  // the status, if the scan ends the tool
    std::string printed;  // on standard output
    std::string errors;   // on standard error
    tally::precision precision = tally::precision::float32;
    tally::byte_order byte_order = tally::byte_order::little;
    bool silent = false;
    std::string input_name = "standard input";
    std::string output_name = "standard output";
    std::int64_t seek = -1, count = -1, line_length = -1;
    std::string format = "%f ";
};

std::int64_t reference_number(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);  // saturates at the limits, as the tools must
}

// Digits up to the end, and no saturation.
bool reads_wholly(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && errno != ERANGE;
}

// What the warnings name: an unknown argument, or a number value not read wholly.
struct warned {
    std::string argument;
    std::string option;  // empty for an unknown argument
};

// The warnings as printed when the scan ends, with the files there by then.
std::string warnings_text(const std::vector<warned>& warnings, const std::set<std::string>& files) {
    std::string text;
    for (const warned& w : warnings) {
        if (!w.option.empty())
            text += "Warning: " + w.option + " " + w.argument + " is read as " +
                    std::to_string(reference_number(w.argument)) + ".\n";
        else if (files.count(w.argument) != 0)
            text += "Warning: " + w.argument + " is not an option; it is ignored (-if " + w.argument + " reads it).\n";
        else
            text += "Warning: " + w.argument + " is not an option; it is ignored.\n";
    }
    return text;
}

expected_scan reference_scan(const std::vector<std::string>& arguments) {
    expected_scan want;
    std::set<std::string> files;  // made by -of so far
    bool input_is_file = false;   // one of them, not standard input or a folder
    std::vector<warned> warnings;
    const std::string messages[] = {"", "", "", "Error: -if flag with no input file.",
                                    "Error: -of flag with no output file.", "Error: -format flag with no format.",
                                    "Error: -linelength flag with no linelength.", "Error: -seek flag with no seek.",
                                    "Error: -count flag with no count."};
    const std::string names[] = {"-single", "-double", "-silent", "-if", "-of", "-format", "-linelength", "-seek", "-count"};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "help" || argument == "-help" || argument == "-h" || argument == "--help") {
            want.ended = exit_success;
            want.printed = usage;
            return want;
        }
        if (argument == "-version" || argument == "--version") {
            want.ended = exit_success;
            want.printed = version;
            return want;
        }
        // The flags of the record format, after the value entries.
        if (argument == "-half" || argument == "-bfloat16") {
            want.precision = argument == "-half" ? precision::float16 : precision::bfloat16;
            continue;
        }
        if (argument == "-bigendian" || argument == "-littleendian") {
            want.byte_order = argument == "-bigendian" ? byte_order::big : byte_order::little;
            continue;
        }
        std::size_t entry = 0;
        while (entry < 9 && names[entry] != argument) ++entry;
        if (entry == 9) {
            warnings.push_back({argument, ""});
            continue;
        }
        if (entry < 3) {
            if (entry == 0) want.precision = precision::float32;
            if (entry == 1) want.precision = precision::float64;
            if (entry == 2) want.silent = true;
            continue;
        }
        if (i + 1 == arguments.size()) {
            want.ended = exit_usage;
            want.errors = warnings_text(warnings, files) + messages[entry] + "\n";
            return want;
        }
        const std::string& value = arguments[++i];
        if (entry >= 6 && !reads_wholly(value)) warnings.push_back({value, names[entry]});
        const bool name_fits = !value.empty() && value.size() <= 255;
        switch (entry) {
        case 3:  // the folder holds ".", ".." and the files made so far
            if (!name_fits || (value != "." && value != ".." && files.count(value) == 0)) {
                want.ended = exit_failure;
                want.errors = warnings_text(warnings, files) + "Error: could not open " + value + " for reading.\n";
                return want;
            }
            want.input_name = value;
            input_is_file = files.count(value) != 0;
            break;
        case 4:
            if (!name_fits || value == "." || value == "..") {
                want.ended = exit_failure;
                want.errors = warnings_text(warnings, files) + "Error: could not open " + value + " for writing.\n";
                return want;
            }
            if (input_is_file && value == want.input_name) {  // found before the input is truncated
                want.ended = exit_failure;
                want.errors = warnings_text(warnings, files) + "Error: " + value + " is both the input and the output.\n";
                return want;
            }
            files.insert(value);
            want.output_name = value;
            break;
        case 5: want.format = value; break;
        case 6: want.line_length = reference_number(value); break;
        case 7: want.seek = reference_number(value); break;
        case 8: want.count = reference_number(value); break;
        }
    }
    want.errors = warnings_text(warnings, files);
    if (input_is_file && want.input_name == want.output_name) {
        want.ended = exit_failure;
        want.errors += "Error: " + want.input_name + " is both the input and the output.\n";
    }
    return want;
}

void clear_folder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace

std::string scratch_folder;

void remove_scratch_folder() {
    std::error_code ignored;
    if (chdir("/") == 0) std::filesystem::remove_all(scratch_folder, ignored);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every file the scan makes is made in a scratch folder of its own.
    char folder[] = "/tmp/tally-fuzz-arguments-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0') arguments.emplace_back();
        else arguments.back().push_back(c == '/' ? '_' : c);
    }
    if (arguments.size() > 64) return 0;
    std::vector<const char*> argv{"tool"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());

    // Standard output and standard error are caught in memory for the messages.
    char* printed = nullptr;
    std::size_t printed_size = 0;
    char* errors = nullptr;
    std::size_t errors_size = 0;
    captured_output = open_memstream(&printed, &printed_size);
    std::FILE* const captured_errors = open_memstream(&errors, &errors_size);
    if (captured_output == nullptr || captured_errors == nullptr) std::abort();
    std::FILE* const standard_output = stdout;
    std::FILE* const standard_error = stderr;
    stdout = captured_output;
    stderr = captured_errors;
    tool_settings settings;
    const run_end scanned = scan_arguments(static_cast<int>(argv.size()), argv.data(), tool, settings);
    stdout = standard_output;
    stderr = standard_error;
    if (settings.input != stdin) std::fclose(settings.input);
    if (settings.output != captured_output) std::fclose(settings.output);
    std::fclose(captured_output);
    std::fclose(captured_errors);
    const std::string message(printed, printed_size);
    const std::string error_message(errors, errors_size);
    std::free(printed);
    std::free(errors);
    clear_folder();

    const expected_scan want = reference_scan(arguments);
    if (scanned.has_value() != want.ended.has_value()) mismatch("whether the scan goes on");
    if (scanned && *scanned != *want.ended) mismatch("exit status");
    if (message != want.printed) mismatch("text on standard output");
    if (error_message != want.errors) mismatch("message on standard error");
    if (want.ended) return 0;
    if (settings.precision != want.precision) mismatch("precision");
    if (settings.byte_order != want.byte_order) mismatch("byte order");
    if (settings.silent != want.silent) mismatch("silent");
    if (settings.input_name != want.input_name) mismatch("input");
    if (settings.output_name != want.output_name) mismatch("output");
    if (settings.seek != want.seek) mismatch("seek");
    if (settings.count != want.count) mismatch("count");
    if (settings.line_length != want.line_length) mismatch("line length");
    if (settings.format != want.format) mismatch("format");
    // A file made by -of and read back by -if is empty: its size is 0.
    if (want.input_name != "standard input" && want.input_name != "." && want.input_name != ".." &&
        settings.input_size != 0)
        mismatch("input size");
    return 0;
}
