// The default scanner's window loops for the portable target, without
// -linelength. A unit of its own, so that the loop without the option is
// compiled as it is without the other.
#include "targets.h"

#include "plain_unit_portable.h"

namespace tally::portable {

constinit const plain_loops plain_windows = plain_loops_of<false>();

}  // namespace tally::portable
