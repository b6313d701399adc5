// The benchmark's library reference for tallypack's default mode: a byte
// loop that finds each run of digits and points and hands it to
// fast_float::from_chars, as a filter built on that library would. It reads
// runs as tallypack does (the value is the run's leading decimal part, up to
// a second point; a run of points alone is 0), rounds to double and then to
// float32, and writes the raw records, so its output is byte for byte
// tallypack's for text without over-long runs.
//
//   fast_float_loop < text > records
#include <fast_float/fast_float.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool is_number_byte(unsigned char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Appends the float32 record of one run.
char* put_value(char* out, const char* run, const char* end) {
    double value = 0;
    const fast_float::from_chars_result result =
        fast_float::from_chars(run, end, value, fast_float::chars_format::fixed);
    if (result.ec != std::errc()) value = 0;  // points only
    const float single = static_cast<float>(value);
    std::memcpy(out, &single, sizeof single);
    return out + sizeof single;
}

}  // namespace

int main() {
    constexpr std::size_t block = std::size_t{1} << 17;
    constexpr std::size_t longest_run = 256;
    std::vector<char> in(block + longest_run);
    std::vector<char> out(block * 2 + 64);
    std::size_t kept = 0;  // a run cut by the end of the last block
    for (;;) {
        const std::size_t got = std::fread(in.data() + kept, 1, block, stdin);
        const char* p = in.data();
        const char* const end = in.data() + kept + got;
        char* o = out.data();
        for (;;) {
            while (p < end && !is_number_byte(static_cast<unsigned char>(*p))) ++p;
            const char* const run = p;
            while (p < end && is_number_byte(static_cast<unsigned char>(*p))) ++p;
            if (p == end && got != 0) {  // may go on in the next block
                kept = static_cast<std::size_t>(end - run);
                if (kept > longest_run) return 1;
                std::memmove(in.data(), run, kept);
                break;
            }
            if (run == p) {
                kept = 0;
                break;
            }
            o = put_value(o, run, p);
        }
        const std::size_t size = static_cast<std::size_t>(o - out.data());
        if (std::fwrite(out.data(), 1, size, stdout) != size) return 1;
        if (got == 0) break;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
