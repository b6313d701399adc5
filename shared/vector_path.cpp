#include "vector_path.h"

#include <cstdint>

#if TALLY_HAS_AVX2
#include <cpuid.h>
#endif

namespace tally {

namespace {

#if TALLY_HAS_AVX2
// The register state the operating system saves (XCR0): AVX needs the SSE
// and AVX halves of the vector registers, bits 1 and 2.
std::uint64_t saved_register_state() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

// Asked of the processor itself with cpuid, not through the compiler's
// library of processor models, whose tables and code a run would otherwise
// map into memory.
bool processor_has_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool os_saves_avx = ((c >> 27) & 1) != 0 && ((c >> 28) & 1) != 0 && (saved_register_state() & 6) == 6;
    const bool f16c = ((c >> 29) & 1) != 0;
    if (!os_saves_avx || !f16c || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    const bool avx2 = ((b >> 5) & 1) != 0;
    const bool bmi = ((b >> 3) & 1) != 0;
    const bool bmi2 = ((b >> 8) & 1) != 0;
    return avx2 && bmi && bmi2;
}
#endif

}  // namespace

bool runs_vector_path(vector_path path) {
    switch (path) {
    case vector_path::portable:
        return true;
    case vector_path::avx2:
#if TALLY_HAS_AVX2
        static const bool avx2 = processor_has_avx2();
        return avx2;
#else
        return false;
#endif
    }
    return false;
}

vector_path chosen_vector_path() {
    static const vector_path chosen = [] {
        for (const vector_path path : best_first_paths)
            if (path <= widest_allowed_path && runs_vector_path(path)) return path;
        return vector_path::portable;
    }();
    return chosen;
}

}  // namespace tally
