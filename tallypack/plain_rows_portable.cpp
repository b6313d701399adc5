// The default scanner's window loops for the portable target, counting the
// numbers of each line for -linelength. A unit of its own, so that the loop
// without the option is compiled as it is without the other.
#include "targets.h"

#include "plain_unit_portable.h"

namespace tally::portable {

constinit const plain_loops plain_rows = plain_loops_of<true>();

}  // namespace tally::portable
