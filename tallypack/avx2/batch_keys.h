// What the AVX2 batch conversion needs of a run, by its key: the shuffle
// that turns its bytes into digit values in place, and its divisor; and the
// listing of a window's runs by their keys.
#pragma once

namespace tally::TALLY_TARGET {

// What the vectors need of a run of at most 16 bytes, by its key: 17 *
// its length + the place of its point (its length for none). The shuffle
// turns the 16 bytes from the run's first byte into its digit values,
// right-aligned (digit d, byte d before the point and d + 1 from it on, to
// byte 16 - digits + d) and clears the bytes before them; the divisor is
// 10^(digits after the point). Key 0, a run of no bytes, clears all 16 and
// divides by 1.
constexpr unsigned key_row = 17;
constexpr unsigned key_count = key_row * key_row;

struct shuffle { alignas(16) std::array<unsigned char, 16> bytes; };

constexpr std::array<shuffle, key_count> digit_shuffles = [] {
    std::array<shuffle, key_count> table{};
    for (unsigned key = 0; key < key_count; ++key) {
        const unsigned length = key / key_row;
        const unsigned point = key % key_row;
        const unsigned digits = point < length ? length - 1 : length;
        for (unsigned j = 0; j < 16; ++j) {
            const unsigned lead = 16 - digits;
            const unsigned d = j - lead;
            const unsigned source = d + (d >= point ? 1 : 0);
            // Keys with a point past the run (point > length) are never made.
            table[key].bytes[j] = j < lead || source > 15 ? 0x80 : static_cast<unsigned char>(source);
        }
    }
    return table;
}();

constexpr std::array<double, key_count> key_divisors = [] {
    std::array<double, key_count> table{};
    for (unsigned key = 0; key < key_count; ++key) {
        const unsigned length = key / key_row;
        const unsigned point = key % key_row;
        table[key] = exact_powers_of_ten[point < length ? length - 1 - point : 0];
    }
    return table;
}();

// The multipliers for 2-byte records: minus the double nearest 1 / 10^(digits
// after the point), and 1 for the runs of at most 7 digits and no point, so
// that a value's sign tells an integer below 2^24, which is exact in a
// float32, from the others (see store_four_two_byte_records).
constexpr std::array<double, key_count> two_byte_key_multipliers = [] {
    std::array<double, key_count> table{};
    for (unsigned key = 0; key < key_count; ++key) table[key] = -1 / key_divisors[key];
    for (unsigned length = 0; length <= 7; ++length) table[key_row * length + length] = 1;
    return table;
}();

// What the vectors need of a run of up to 23 bytes (a window that holds a
// run of more than 16 bytes), by its key: 24 * its length + the place of
// its point (its length for none). The 32 bytes from the run's first byte
// are read as two lanes of 16, and the shuffle turns each lane's digits
// into digit values right-aligned in that lane and clears the rest, so
// that the first lane gives the integer of the digits among the run's
// first 16 bytes and the second that of the digits after them (at most 7);
// the run's integer is the first times 10^(digits in the second) plus the
// second. The divisor is 10^(digits after the point), as for short runs.
constexpr unsigned wide_key_row = 24;
constexpr unsigned wide_key_count = wide_key_row * wide_key_row;

struct wide_shuffle { alignas(32) std::array<unsigned char, 32> bytes; };

struct wide_key {
    std::array<wide_shuffle, wide_key_count> shuffles;
    std::array<double, wide_key_count> multipliers;
    std::array<double, wide_key_count> divisors;
    // For the large runs: the digits after the point, and the digits in
    // the second lane, which scale the first lane's integer.
    std::array<unsigned char, wide_key_count> fraction_digits;
    std::array<unsigned char, wide_key_count> second_lane_digits;
};

constexpr wide_key wide_keys = [] {
    wide_key table{};
    for (unsigned key = 0; key < wide_key_count; ++key) {
        const unsigned length = key / wide_key_row;
        // Keys with a point past the run (the one listed when no run is
        // left) are made as if the run had none; their records are not kept.
        const unsigned point = std::min(key % wide_key_row, length);
        const unsigned digits = point < length ? length - 1 : length;
        const auto source = [&](unsigned d) { return d + (d >= point ? 1 : 0); };
        unsigned first_lane_digits = 0;
        while (first_lane_digits < digits && source(first_lane_digits) < 16) ++first_lane_digits;
        const unsigned second_lane_digits = digits - first_lane_digits;
        for (unsigned j = 0; j < 16; ++j) {
            const unsigned lead = 16 - first_lane_digits;
            table.shuffles[key].bytes[j] = j < lead ? 0x80 : static_cast<unsigned char>(source(j - lead));
            const unsigned second_lead = 16 - second_lane_digits;
            table.shuffles[key].bytes[16 + j] =
                j < second_lead ? 0x80
                                : static_cast<unsigned char>(source(first_lane_digits + j - second_lead) - 16);
        }
        table.multipliers[key] = exact_powers_of_ten[second_lane_digits];
        table.divisors[key] = exact_powers_of_ten[point < length ? length - 1 - point : 0];
        table.fraction_digits[key] = static_cast<unsigned char>(point < length ? length - 1 - point : 0);
        table.second_lane_digits[key] = static_cast<unsigned char>(second_lane_digits);
    }
    return table;
}();

// The multipliers for the 2-byte records of wide windows, as
// two_byte_key_multipliers has them for short runs: the double nearest
// minus 1 / 10^(digits after the point), and 1 for the runs of at most 7
// digits and no point.
constexpr std::array<double, wide_key_count> two_byte_wide_multipliers = [] {
    std::array<double, wide_key_count> table{};
    for (unsigned key = 0; key < wide_key_count; ++key) table[key] = -1 / wide_keys.divisors[key];
    for (unsigned length = 0; length <= 7; ++length) table[wide_key_row * length + length] = 1;
    return table;
}();

// The most runs a window holds (a digit and a separator in turn), a whole
// number of groups of four.
constexpr std::size_t most_runs = chunk_size / 2;

// A listed run is its key times 64 plus the place of its first byte in the
// window, where the 16 bytes its digits are read from start.
constexpr unsigned read_bits = 64 - 1;

// The place of the lowest set bit, 64 for none.
inline unsigned lowest_bit_or_64(std::uint64_t w) {
    return static_cast<unsigned>(_tzcnt_u64(w));
}

// One run listed (as its key and read offset), the lowest of those left in
// starts and ends. When none is left it lists one at byte 64 of length 1,
// which reads only bytes the window may read, and whose record is not kept.
template <unsigned row>
inline unsigned list_run(std::uint64_t& starts, std::uint64_t& ends, std::uint64_t points) {
    const unsigned first = lowest_bit_or_64(starts);
    const unsigned length = lowest_bit_or_64(ends) + 1 - first;
    starts = _blsr_u64(starts);
    ends = _blsr_u64(ends);
    // The run's point, or a place past its end when it has none (the shift
    // takes its count modulo 64).
    const unsigned point = lowest_bit_or_64((points >> (first & 63)) | point_limit);
    return (row * length + std::min(point, length)) << 6 | first;
}

// Lists the runs four at a time, a whole group of them, and gives their
// count; row is that of the keys (key_row or wide_key_row).
template <unsigned row>
inline std::size_t list_runs(unsigned* list, std::uint64_t starts, std::uint64_t ends, std::uint64_t points) {
    const std::size_t count = static_cast<std::size_t>(_mm_popcnt_u64(ends));
    for (std::size_t i = 0; i < count; i += 4)
        for (std::size_t k = 0; k < 4; ++k) list[i + k] = list_run<row>(starts, ends, points);
    return count;
}

inline const unsigned char* shuffle_of(unsigned listed) { return digit_shuffles[listed >> 6].bytes.data(); }
inline unsigned read_of(unsigned listed) { return listed & read_bits; }

}  // namespace tally::TALLY_TARGET
