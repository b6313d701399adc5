#include "scan_frame.h"

#include <cstdio>

namespace tally {

void report_number_too_long(std::int64_t line, std::int64_t column) {
    std::fprintf(stderr, "Float too big - can not fit in buffer at line %lld, char %lld.",
                 static_cast<long long>(line), static_cast<long long>(column));
}

}  // namespace tally
