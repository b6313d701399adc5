// The working parts of the default scanner that its byte scan (scan.cpp)
// and its window loops (generic/) share: what a byte is to it, the scan of
// one block, the marks of a window and the shape of the runs in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "run_value.h"
#include "scan.h"
#include "scan_frame.h"
#include "tally.h"

namespace tally {

// What a byte means to the scanner. Digits and the point make up numbers;
// every other byte, the zero byte and bytes from 128 up included, separates
// them, and line feeds and carriage returns also move the report position.
enum byte_class : unsigned char { separator, number_byte, line_feed, carriage_return };

inline constexpr std::array<byte_class, 256> byte_classes = [] {
    std::array<byte_class, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = number_byte;
    table['.'] = number_byte;
    table['\n'] = line_feed;
    table['\r'] = carriage_return;
    return table;
}();

inline byte_class class_of(char c) { return byte_classes[static_cast<unsigned char>(c)]; }

inline const char* skip_number_bytes(const char* p, const char* end) {
    while (p < end && class_of(*p) == number_byte) ++p;
    return p;
}

// Where the scan of one block stands: the scanner, for its pending run, and
// the report position.
struct plain_block_scan {
    number_scanner& scanner;
    const char* const end;
    block_position position;
};

// A number just finished: converted, then as any value.
inline scan_end take_number(const char* digits, std::size_t length, const tool_settings& settings,
                            run_counters& counters, output_buffer& out) {
    return take_value(number_value(digits, length), settings, counters, out);
}

// The marks of a window of 64 bytes (mark_chunk of each instruction set).
struct chunk_marks {
    std::uint64_t numbers;    // digits and points
    std::uint64_t points;
    std::uint64_t line_ends;  // line feeds and carriage returns
};

// Whether every run marked in the window has at most 23 bytes and at most
// one point, so that all take the quick conversion; long_bytes is set to the
// number bytes with 16 number bytes before them (those of runs of 17 bytes
// and more). A point is a second one when the mark of an earlier point in
// its run reaches it: the marks spread forward through number bytes, twice
// as far at each step (31 bytes in all), and "through" marks the bytes with
// 2^k number bytes up to them.
inline bool plain_runs(std::uint64_t points, std::uint64_t numbers, std::uint64_t& long_bytes) {
    std::uint64_t seen = points;
    std::uint64_t through = numbers;
    for (unsigned step = 1; step < 16; step *= 2) {
        seen |= (seen << step) & through;
        through &= through << step;
    }
    long_bytes = through & (through << 1);
    const std::uint64_t long_runs = through & (through << 8);  // 24 number bytes up to here
    seen |= (seen << 16) & through;
    return ((points & (seen << 1)) | long_runs) == 0;
}

inline bool plain_runs(std::uint64_t points, std::uint64_t numbers) {
    std::uint64_t long_bytes;
    return plain_runs(points, numbers, long_bytes);
}

}  // namespace tally
