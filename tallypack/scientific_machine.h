// The -scientific scanner's byte machine: the rules for signs, points,
// exponents and words, read one byte at a time. Its state between bytes is
// the scanner's and small, so a number, a sign, an e or a word cut by a
// block end is read exactly as if whole. Each byte either continues what is
// in progress, or finishes it (or drops it, when it was not a number after
// all) and is then looked at afresh.
#pragma once

#include "scientific.h"

namespace tally::scientific {

// What one byte did: nothing to take yet, a number finished (its value
// given), or a number that became too long.
enum class byte_outcome { more, value, too_long };

struct byte_result {
    byte_outcome outcome;
    double value;
    // For too_long: how many bytes before this one the 256th character is.
    unsigned back;
};

// One byte through the scanner. A byte that ends what is in progress is
// then looked at as if nothing were: it may begin a number itself.
byte_result feed_byte(scientific_scanner& s, unsigned char c);

// Where the scan of one block stands: the scanner and the report position.
struct block_scan {
    scientific_scanner& scanner;
    block_position position;
};

// Feeds the bytes from p on through the scanner, up to limit, or, when
// clean_from is before limit, up to the first byte at or after clean_from
// before which nothing is in progress and the byte before cannot continue
// a number (where the window scan may take over). With rows, the numbers of
// each line are counted for -linelength. Leaves p at the first byte not fed.
template <bool rows>
scan_end feed_bytes(block_scan& scan, const tool_settings& settings, run_counters& counters,
                    output_buffer& out, const char*& p, const char* limit, const char* clean_from);

}  // namespace tally::scientific
