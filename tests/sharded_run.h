// The harness of the differential tests: a fixed seed and a size for CI, and
// a size from the environment for longer runs, which are spread over the
// machine's cores with a seed and a share of the cases for each thread; and
// what the tests draw and compare with: numbers below a bound from a share's
// generator, and the bits of a double.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace sharded_run {

// A random number from 0 to n - 1.
inline std::size_t below(std::mt19937_64& random, std::size_t n) { return static_cast<std::size_t>(random() % n); }

// The bits of a double, so that results compare bit for bit (zero's sign
// included).
inline std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The number of cases: the environment variable's value, else the CI size.
// The value is read as a number of any form, so that 1e8 is 10^8 cases and
// not 1 (exact up to 2^53).
inline std::uint64_t case_count(const char* variable, std::uint64_t ci_count) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return ci_count;
    const double count = std::strtod(text, nullptr);
    return count >= 1 ? static_cast<std::uint64_t>(std::min(count, 1e19)) : 0;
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

// As run, with each share compared in batches of up to batch_size cases by
// compare_batch(random, cases, result); a share stops once its result holds
// 20 differences, which are enough to show a fault.
template <typename Result, typename CompareBatch>
std::vector<Result> run_in_batches(std::uint64_t count, std::uint64_t batch_size, CompareBatch compare_batch) {
    return run<Result>(count, [&](std::mt19937_64& random, std::uint64_t share, Result& result) {
        for (std::uint64_t done = 0; done < share && result.differences.size() < 20;) {
            const std::size_t cases = static_cast<std::size_t>(std::min(batch_size, share - done));
            compare_batch(random, cases, result);
            done += cases;
        }
    });
}

}  // namespace sharded_run
