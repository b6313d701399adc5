// The byte-range digit test in plain C++, eight bytes in a 64-bit word.
#pragma once

namespace tally::TALLY_TARGET {

// The high bit of each byte of the word that is a digit.
inline std::uint64_t digit_bytes(std::uint64_t bytes) { return word::digits(bytes); }

}  // namespace tally::TALLY_TARGET
