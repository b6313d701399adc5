// The benchmark's library reference for tallypack -scientific: a plain loop
// that hands each candidate (a byte that can begin a number: a digit, a
// point or a sign) to fast_float::from_chars, which reads signs, exponents,
// inf and nan, and writes each value it reads as a float32 record. It does
// not apply tallypack's rules for signs after letters or digits, or for
// words; on text of numbers and separators its output is tallypack's.
// The input is taken a block at a time up to its last line feed.
//
//   fast_float_scientific_loop < text > records
#include <fast_float/fast_float.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool may_begin_number(unsigned char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

}  // namespace

int main() {
    constexpr std::size_t block = std::size_t{1} << 17;
    std::vector<char> in(2 * block);
    std::vector<char> out(block * 2 + 64);
    std::size_t kept = 0;  // the bytes after the last line feed of the last block
    for (;;) {
        const std::size_t got = std::fread(in.data() + kept, 1, block, stdin);
        const char* const data_end = in.data() + kept + got;
        // Up to the last line feed, unless the input has ended.
        const char* end = data_end;
        if (got != 0) {
            while (end > in.data() && end[-1] != '\n') --end;
            if (end == in.data()) end = data_end;
        }
        const char* p = in.data();
        char* o = out.data();
        while (p < end) {
            if (!may_begin_number(static_cast<unsigned char>(*p))) {
                ++p;
                continue;
            }
            const char* const start = *p == '+' ? p + 1 : p;  // from_chars takes no plus
            double value;
            const fast_float::from_chars_result result = fast_float::from_chars(start, end, value);
            if (result.ec != std::errc()) {
                ++p;
                continue;
            }
            const float single = static_cast<float>(value);
            std::memcpy(o, &single, sizeof single);
            o += sizeof single;
            p = result.ptr;
        }
        const std::size_t size = static_cast<std::size_t>(o - out.data());
        if (std::fwrite(out.data(), 1, size, stdout) != size) return 1;
        if (got == 0) break;
        kept = static_cast<std::size_t>(data_end - end);
        std::memmove(in.data(), end, kept);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
