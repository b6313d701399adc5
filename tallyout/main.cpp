// tallyout: prints raw records of single, double or half precision or
// bfloat16 as text through a printf template.
#include "pieces.h"
#include "print.h"

namespace {

using namespace tally;

// Tried in this order on each argument, after the help and version forms.
constexpr option_entry print_options[] = {
    single_option,
    double_option,
    silent_option,
    input_option,
    output_option,
    format_option,
    line_length_option,
    seek_option,
    count_option,
    half_option,
    bfloat16_option,
    big_endian_option,
    little_endian_option,
    jobs_option,
};

constexpr std::string_view print_usage =
    "USAGE tallyout [-format STR] [-linelength N] [-if infile] [-of outfile] \n"
    "               [-single] [-double] [-seek] [-count] [-help]\n"
    "\n"
    "Reads floating point data from stdin (or infile), formats it and writes it to \n"
    "stdout (or outfile). Formatting string can be specified. Default is \"%f \" \n"
    "\n"
    "If linelength is given, a \\n is added after that number of elements \n"
    "\n"
    "Default precision is single.\n"
    "\n";

// The usage text's "More options:", in this order: -silent, -half -bfloat16,
// -bigendian, -jobs N, -version. Each line comes with its option; none names
// an option the tool lacks.
constexpr std::string_view print_more_options[] = {
    "  -silent          no progress lines and no summary",
    "  -half -bfloat16  2-byte records (IEEE binary16, bfloat16)",
    "  -bigendian       records in big-endian byte order (-littleendian)",
    "  -jobs N          N threads; 0: one per processor",
    "  -version         the version",
};

constexpr tool_description print_tool{"tallyout", print_options, print_usage, print_more_options};

}  // namespace

int main(int argc, char** argv) {
    tool_settings settings;
    if (const run_end ended = scan_arguments(argc, argv, print_tool, settings)) return *ended;

    format_template parsed;
    if (!check_format_template(settings.format, parsed)) return report_refused_template(settings.format);

    run_counters counters = start_counters(settings);
    output_buffer out = make_output_buffer(settings);
    if (const run_end ended = print_records(settings, parsed, counters, out)) return *ended;

    return finish_run(settings, counters, out);
}
