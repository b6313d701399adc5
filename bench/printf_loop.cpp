// The benchmark's reference for printing: reads float32 or float64 records
// from standard input and prints each through a printf template with
// snprintf into a large buffer, written in large blocks, as a filter that
// leaves formatting to the C library would.
//
//   printf_loop single|double FORMAT < records > text
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: printf_loop single|double FORMAT\n", stderr);
        return 2;
    }
    const bool single = std::string_view(argv[1]) == "single";
    const char* format = argv[2];
    const std::size_t size = single ? 4 : 8;
    std::vector<char> in(std::size_t{1} << 17);
    std::vector<char> out(std::size_t{1} << 16);
    std::size_t used = 0;
    std::size_t kept = 0;
    for (;;) {
        const std::size_t got = std::fread(in.data() + kept, 1, in.size() - kept, stdin);
        const std::size_t available = kept + got;
        const std::size_t whole = available - available % size;
        for (std::size_t at = 0; at < whole; at += size) {
            double value;
            if (single) {
                float f;
                std::memcpy(&f, in.data() + at, 4);
                value = f;
            } else {
                std::memcpy(&value, in.data() + at, 8);
            }
            if (out.size() - used < 1024) {
                if (std::fwrite(out.data(), 1, used, stdout) != used) return 1;
                used = 0;
            }
            int length = std::snprintf(out.data() + used, out.size() - used, format, value);
            if (length >= 0 && static_cast<std::size_t>(length) >= out.size() - used) {
                // A wide field: the buffer written out and made large enough.
                if (std::fwrite(out.data(), 1, used, stdout) != used) return 1;
                used = 0;
                if (static_cast<std::size_t>(length) >= out.size()) out.resize(static_cast<std::size_t>(length) + 1);
                length = std::snprintf(out.data(), out.size(), format, value);
            }
            if (length < 0) return 1;
            used += static_cast<std::size_t>(length);
        }
        kept = available - whole;
        std::memmove(in.data(), in.data() + whole, kept);
        if (got == 0) break;
    }
    return std::fwrite(out.data(), 1, used, stdout) == used && std::fflush(stdout) == 0 ? 0 : 1;
}
