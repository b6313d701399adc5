#include "vector_path.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tally {

#if defined(__x86_64__) || defined(__i386__)
namespace {

// The register state the operating system saves (XCR0): AVX needs the SSE
// and AVX halves of the vector registers, bits 1 and 2.
std::uint64_t saved_register_state() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

}  // namespace
#endif

// Asked of the processor itself with cpuid, not through the compiler's
// library of processor models, whose tables and code a run would otherwise
// map into memory.
vector_path widest_vector_path() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return vector_path::sse2;
    const bool os_saves_avx = ((c >> 27) & 1) != 0 && ((c >> 28) & 1) != 0 && (saved_register_state() & 6) == 6;
    if (!os_saves_avx || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return vector_path::sse2;
    const bool avx2 = ((b >> 5) & 1) != 0;
    const bool bmi = ((b >> 3) & 1) != 0;
    const bool bmi2 = ((b >> 8) & 1) != 0;
    if (avx2 && bmi && bmi2) return vector_path::avx2;
#endif
    return vector_path::sse2;
}

vector_path chosen_vector_path() {
    static const vector_path chosen = [] {
        const vector_path widest = widest_vector_path();
        const char* setting = std::getenv("TALLY_VECTOR_PATH");
        if (setting != nullptr && std::string_view(setting) == "sse2") return vector_path::sse2;
        return widest;
    }();
    return chosen;
}

}  // namespace tally
