// The benchmark's library reference for tallyout's two main jobs: {fmt}
// with compiled format strings, as a filter built on that library would
// print float32 records as "%f " and float64 records as "%.17g ". Its
// output is byte for byte tallyout's for finite values.
//
//   fmt_loop f|g17 < records > text
#define FMT_HEADER_ONLY
#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

template <typename Record, typename Print>
int print_all(Print print) {
    std::vector<char> in(std::size_t{1} << 17);
    std::vector<char> out(std::size_t{1} << 17);
    std::size_t used = 0;
    std::size_t kept = 0;
    for (;;) {
        const std::size_t got = std::fread(in.data() + kept, 1, in.size() - kept, stdin);
        const std::size_t available = kept + got;
        const std::size_t whole = available - available % sizeof(Record);
        for (std::size_t at = 0; at < whole; at += sizeof(Record)) {
            Record value;
            std::memcpy(&value, in.data() + at, sizeof value);
            if (out.size() - used < 1024) {
                if (std::fwrite(out.data(), 1, used, stdout) != used) return 1;
                used = 0;
            }
            used = static_cast<std::size_t>(print(out.data() + used, value) - out.data());
        }
        kept = available - whole;
        std::memmove(in.data(), in.data() + whole, kept);
        if (got == 0) break;
    }
    return std::fwrite(out.data(), 1, used, stdout) == used && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view job = argc == 2 ? argv[1] : "";
    if (job == "f")
        return print_all<float>([](char* p, float v) { return fmt::format_to(p, FMT_COMPILE("{:f} "), v); });
    if (job == "g17")
        return print_all<double>([](char* p, double v) { return fmt::format_to(p, FMT_COMPILE("{:.17g} "), v); });
    std::fputs("usage: fmt_loop f|g17\n", stderr);
    return 2;
}
