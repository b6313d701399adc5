// The number of threads "-jobs N" takes.
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdint>
#include <limits>

#include "pieces.h"

namespace {

// Checks tally::thread_count against a table of fixed requests, held to 1 through 256, and then
// for 0 against the calling thread's affinity mask, which is narrowed and put back.
struct count_case {
    std::int64_t jobs;
    int threads;
};

TEST(thread_count, is_n_from_2_to_256_and_one_below) {
    const count_case cases[] = {
        {1, 1}, {-1, 1}, {-300, 1}, {std::numeric_limits<std::int64_t>::min(), 1}, {2, 2}, {7, 7},
        {256, 256}, {257, 256}, {std::numeric_limits<std::int64_t>::max(), 256},
    };
    for (const count_case& c : cases) EXPECT_EQ(tally::thread_count(c.jobs), c.threads) << c.jobs;
}

// 0 takes the processors the process may run on, not all the machine has.
TEST(thread_count, of_zero_follows_the_affinity_mask) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    // Stops at two processors; where the mask allows just one, taken stays 1 and the test still
    // holds.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int threads = tally::thread_count(0);
    // Restored before the comparisons, as the last one needs the full mask and the narrowing would
    // outlast this test.
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(threads, taken);
    // The cap holds for 0 too: 300 allowed processors give 256, 8 give 8.
    EXPECT_EQ(tally::thread_count(0), CPU_COUNT(&before) < 256 ? CPU_COUNT(&before) : 256);
}

}  // namespace
