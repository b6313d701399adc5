// tallypack: picks every number out of a text and writes them as raw
// records of single, double or half precision or bfloat16.
#include "pack.h"
#include "pieces.h"
#include "scientific.h"

namespace {

using namespace tally;

constexpr option_entry scientific_option{"-scientific", option_value::none, "", set_scientific};

// Tried in this order on each argument, after the help and version forms.
// The options added to the first ones come after them: -jobs, -half and
// -bfloat16, -bigendian and -littleendian, then -linelength.
constexpr option_entry pack_options[] = {
    single_option, double_option, silent_option, scientific_option,
    input_option,  output_option, seek_option,   count_option,
    half_option,   bfloat16_option, big_endian_option, little_endian_option,
    line_length_option,
    jobs_option,
};

constexpr std::string_view pack_usage =
    "USAGE tallypack [-if infile] [-of outfile] [-single] [-double] [-help] [-seek N] [-count N]\n"
    "\n"
    "Reads from stdin (or infile), searches for any numbers, and writes them to \n"
    "stdout (or outfile). Starts a new number each time it hits a non numeric char. \n"
    "\n"
    "Default precision is single.\n"
    "\n";

// The usage text's "More options:", in this order: -silent, -scientific,
// -linelength N, -half -bfloat16, -bigendian, -jobs N, -version. Each line
// comes with its option; none names an option the tool lacks.
constexpr std::string_view pack_more_options[] = {
    "  -silent          no progress lines and no summary",
    "  -scientific      read signs, exponents, inf and nan: -1.5, 6.02e23",
    "  -linelength N    every line that holds numbers holds N of them",
    "  -half -bfloat16  2-byte records (IEEE binary16, bfloat16)",
    "  -bigendian       records in big-endian byte order (-littleendian)",
    "  -jobs N          N threads; 0: one per processor",
    "  -version         the version",
};

constexpr tool_description pack_tool{"tallypack", pack_options, pack_usage, pack_more_options};

}  // namespace

int main(int argc, char** argv) {
    tool_settings settings;
    if (const run_end ended = scan_arguments(argc, argv, pack_tool, settings)) return *ended;

    run_counters counters = start_counters(settings);
    output_buffer out = make_output_buffer(settings);
    if (const run_end ended = pack_text(settings, counters, out)) return *ended;

    return finish_run(settings, counters, out);
}
