// The plain runs of one 64-byte window converted several at a time: first
// every run's place, length and divisor are listed, then the digits of four
// runs are read with one set of vector instructions, and their divisions,
// roundings and stores go together. There is no branch on a run's length;
// the few runs the vectors do not take are converted one by one after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan.h"
#include "tally.h"

namespace tally {

// Whether the build can have the AVX2 window conversion (64-bit x86 only; it
// runs only where the processor has AVX2, BMI1 and BMI2).
#if defined(__x86_64__)
inline constexpr bool has_avx2_window = true;
#else
inline constexpr bool has_avx2_window = false;
#endif

// Scans the windows of 64 bytes from p on (a byte that does not continue a
// number) as scan_block does, as long as each holds plain runs only (at most
// 23 bytes, one point at most), the block holds 32 bytes beyond it, and
// room (the values the output window is sure to take and the buffer can
// hold) is 32 or more. Writes the records at out, moves the position past
// the line ends scanned, and gives the number of records (written) and the
// first byte not scanned: the start of a window it left to the scan of
// scan_block, or of the block's last bytes.
#if defined(__x86_64__)
template <precision record_precision>
__attribute__((target("avx2,bmi,bmi2"))) const char*
scan_plain_windows_avx2(const char* p, const char* end, block_position& position, char* out,
                        std::int64_t room, std::size_t& written);
#else
template <precision record_precision>
const char* scan_plain_windows_avx2(const char* p, const char* end, block_position& position, char* out,
                                    std::int64_t room, std::size_t& written);
#endif

}  // namespace tally
