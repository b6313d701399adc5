// The integer of a usual -scientific token's mantissa in plain C++.
// Included by a target unit inside its region, after powers_of_ten.h.

namespace tally::scientific::TALLY_TARGET {

// The digit values of the first 13 of each mantissa's 32 places, or-ed
// together as the mantissas are framed.
using mantissa_high_places = unsigned;

inline mantissa_high_places no_high_places() { return 0; }

// Whether no value is in the first 13 places: there it is a 20th
// significant digit, or (in the first place, for any digit) a 32nd digit,
// when the 32 bytes may not hold them all.
inline bool mantissas_fit(mantissa_high_places high_places) { return high_places == 0; }

// The integer of the digits of a mantissa of at most 19 significant digits,
// whose last byte is at last, taken from the 32 bytes that end there: the
// bytes before its point move one place up to close the gap (point_gap is
// 32 less the number of digits after the point, or 0 for no point; every
// byte below it moves), the bytes before the mantissa are cleared (digits is
// how many it has, leading zeros counted), and the 32 digit values are
// summed into four 8-digit groups, of which the last three hold every digit
// that is not a leading zero. The values of the first 13 places are or-ed
// into high_places, for mantissas_fit. The 32 bytes before last must be
// readable.
inline std::uint64_t framed_mantissa_integer(const char* last, int point_gap, int digits,
                                             mantissa_high_places& high_places) {
    const char* const first = last - 31;
    std::uint32_t groups[4] = {0, 0, 0, 0};
    for (int place = 0; place < 32; ++place) {
        const auto byte = static_cast<unsigned char>(place < point_gap ? first[place - 1] : first[place]);
        // Digits xor '0' are their values, but in the first place, whose
        // group is not used, where any digit gives one that is not 0.
        const unsigned offset = place == 0 ? 0xb0 : '0';
        const unsigned value = place > 31 - digits ? (byte ^ offset) & 0xff : 0;
        if (place < 13) high_places |= value;
        groups[place / 8] = groups[place / 8] * 10 + value;
    }
    return groups[1] * integer_powers_of_ten[16] + groups[2] * integer_powers_of_ten[8] + groups[3];
}

}  // namespace tally::scientific::TALLY_TARGET
