#include "vector_path.h"

#include <cstdlib>
#include <string_view>

namespace tally {

vector_path widest_vector_path() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2"))
        return vector_path::avx2;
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
