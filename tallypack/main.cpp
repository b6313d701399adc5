// tallypack: picks every number out of a text and writes them as raw
// single- or double-precision records.
#include "pack.h"

namespace {

using namespace tally;

constexpr option_entry pack_options[] = {
    {"-single", false, "", set_float32},
    {"-double", false, "", set_float64},
    {"-silent", false, "", set_silent},
    {"-if", true, "Error: -if flag with no input file.", open_input},
    {"-of", true, "Error: -of flag with no output file.", open_output},
    {"-seek", true, "Error: -seek flag with no seek.", set_seek},
    {"-count", true, "Error: -count flag with no count.", set_count},
};

constexpr std::string_view pack_usage =
    "USAGE tallypack [-if infile] [-of outfile] [-single] [-double] [-help] [-seek N] [-count N]\n"
    "\n"
    "Reads from stdin (or infile), searches for any numbers, and writes them to \n"
    "stdout (or outfile). Starts a new number each time it hits a non numeric char. \n"
    "\n"
    "Default precision is single.\n"
    "\n";

}  // namespace

int main(int argc, char** argv) {
    tool_settings settings;
    const outcome scanned = scan_arguments(argc, argv, pack_options, pack_usage, settings);
    if (!scanned.go_on) return scanned.exit_status;

    run_counters counters = start_counters(settings);
    output_buffer out = make_output_buffer(settings);
    const outcome packed = pack_text(settings, counters, out);
    if (!packed.go_on) return packed.exit_status;

    return finish_run(settings, counters, out);
}
