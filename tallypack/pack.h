// tallypack's run loop: every number in the text, as raw records.
#pragma once

#include "tally.h"

namespace tally {

// The scanning loop over the whole input, up to the end of the run: empty
// when the run goes on to its normal end, else the exit status.
run_end pack_text(const tool_settings& settings, run_counters& counters, output_buffer& out);

}  // namespace tally
