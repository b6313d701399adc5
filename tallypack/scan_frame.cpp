/*
 * Writes to stderr the two messages for a scan that ended badly, using positions and counts the
 * caller has already settled; neither function ends the run or changes a count.
 */
#include "scan_frame.h"

#include <cstdio>

namespace tally {

void report_number_too_long(std::int64_t line, std::int64_t column) {
    std::fprintf(stderr, "Float too big - can not fit in buffer at line %lld, char %lld.",
                 static_cast<long long>(line), static_cast<long long>(column));
}

void report_row_fault(const row_count& rows, std::int64_t length) {
    std::fprintf(stderr, "Error: line %lld holds %lld numbers, not %lld.\n", static_cast<long long>(rows.fault_line),
                 static_cast<long long>(rows.fault_numbers), static_cast<long long>(length));
}

}  // namespace tally
