// The -scientific window loops for every processor the build is for, counting
// the numbers of each line for -linelength. A unit of its own, so that the
// loop without the option is compiled as it is without the other.
#include "targets.h"

#include "scientific_unit_portable.h"

namespace tally::portable {

constinit const scientific_loops scientific_rows = scientific::portable::scientific_loops_of<true>();

}  // namespace tally::portable
