// tallypack's run loop: every number in the text, as raw records.
#pragma once

#include "tally.h"

namespace tally {

// The scanning loop over the whole input, up to the end of the run: empty
// when the run goes on to its normal end, else the exit status.
run_end pack_text(const tool_settings& settings, run_counters& counters, output_buffer& out);

// The same loop on several threads for "-jobs N"; false, having read
// nothing, when the run takes one thread (N of 1 or less, or no threads to
// be had). Sets ended as pack_text gives it.
bool pack_text_jobs(const tool_settings& settings, run_counters& counters, output_buffer& out, run_end& ended);

}  // namespace tally
