// The -scientific window loops for every processor the build is for, without
// -linelength. A unit of its own, so that the loop without the option is
// compiled as it is without the other.
#include "targets.h"

#include "scientific_unit_portable.h"

namespace tally::portable {

constinit const scientific_loops scientific_windows = scientific::portable::scientific_loops_of<false>();

}  // namespace tally::portable
