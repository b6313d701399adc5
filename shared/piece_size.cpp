// The input bytes of a piece of "-jobs N". The installed tools take pieces
// large enough that handing them on costs little beside converting them;
// the test builds of the tools are compiled with TALLY_SMALL_PIECES, so
// that a few bytes of input are cut in every place the tools allow.
#include "pieces.h"

namespace tally {

#if defined(TALLY_SMALL_PIECES)
extern const std::size_t piece_input_bytes = 8;
#else
extern const std::size_t piece_input_bytes = std::size_t{512} << 10;
#endif

}  // namespace tally
