// The digits 0 of a -scientific window with AVX2: the SSE2 marks serve, as
// only the windows taken token by token need them.
#include "../sse2/zero_marks.h"
