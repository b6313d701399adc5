// The exponents of the usual -scientific tokens with SSE2: read from their
// bytes, as in plain C++.
#include "../portable/exponent_fields.h"
