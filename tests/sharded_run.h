// The harness of the differential tests: a fixed seed and a size for CI, and
// a size from the environment for longer runs, which are spread over the
// machine's cores with a seed and a share of the cases for each thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace sharded_run {

// The number of cases: the environment variable's value, else the CI size.
inline std::uint64_t case_count(const char* variable, std::uint64_t ci_count) {
    const char* text = std::getenv(variable);
    return text != nullptr ? std::strtoull(text, nullptr, 10) : ci_count;
}

// Calls compare(random, share, result) for every share of count cases: on
// one thread for CI sizes, on one thread per core beyond ten million. Gives
// the results of all shares, in order.
template <typename Result, typename Compare>
std::vector<Result> run(std::uint64_t count, Compare compare) {
    const unsigned threads = count > 10'000'000 ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    std::vector<Result> results(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937_64 random(20261222 + t);
            compare(random, count / threads + (t < count % threads ? 1 : 0), results[t]);
        });
    }
    for (std::thread& worker : workers) worker.join();
    return results;
}

}  // namespace sharded_run
