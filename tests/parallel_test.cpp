#include "util/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// What one plain loop gives: every index once, its result in its place.
std::vector<size_t> Squares(size_t n, size_t least) {
    std::vector<size_t> out(n, 0);
    ParallelFor(
        n, [&](size_t i) { out[i] += i * i; }, least);
    return out;
}

TEST(ParallelFor, EveryIndexOnceAsAPlainLoop) {
    // Around the thresholds, and many calls in a row on the same threads.
    for (int round = 0; round < 50; ++round)
        for (size_t n : {0, 1, 15, 16, 17, 63, 64, 128, 1000, 4099}) {
            const std::vector<size_t> got = Squares(n, 1 + size_t(round % 3) * 31);
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], i * i) << n << " " << i;
        }
}

TEST(ParallelFor, AnExceptionComesBackAfterTheOthersStop) {
    std::atomic<int> running{0};
    EXPECT_THROW(ParallelFor(
                     10000,
                     [&](size_t i) {
                         ++running;
                         if (i == 5000) throw std::runtime_error("one");
                         --running;
                     },
                     1),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 1);                  // only the throwing call did not return
    EXPECT_EQ(Squares(300, 1)[299], 299u * 299u);  // and the threads still work
}

TEST(RunOnThreads, WhatAWorkerThrowsComesBackAndTheThreadsGoOn) {
    for (size_t thrower : {0, 1, 3}) {
        std::atomic<int> calls{0};
        EXPECT_THROW(mivo::RunOnThreads(4,
                                        [&](size_t t) {
                                            ++calls;
                                            if (t == thrower) throw std::runtime_error("t");
                                        }),
                     std::runtime_error);
        EXPECT_EQ(calls.load(), 4);
    }
    EXPECT_EQ(Squares(300, 1)[299], 299u * 299u);
}

// Every t once, whatever the count: fewer than the pool has, more, and more
// than it ever starts (the rest run on the calling thread).
TEST(RunOnThreads, EveryThreadIndexOnce) {
    for (size_t threads : {0, 1, 2, 5, 13, 100}) {
        std::vector<std::atomic<int>> calls(threads);
        mivo::RunOnThreads(threads, [&](size_t t) { ++calls[t]; });
        for (size_t t = 0; t < threads; ++t) EXPECT_EQ(calls[t].load(), 1) << threads << " " << t;
    }
}

// Started ahead, the threads settle (each running and waiting for work),
// again and again, and the loops find them after.
TEST(StartThreads, SettleReturnsOnceEveryThreadWaits) {
    for (int round = 0; round < 20; ++round) {
        mivo::StartThreads(size_t(2 + round % 5));
        mivo::SettleThreads();
        EXPECT_EQ(Squares(300, 1)[299], 299u * 299u);
        mivo::SettleThreads();
    }
}

TEST(ParallelFor, InsideItselfAndFromTwoThreadsAtOnce) {
    std::vector<size_t> sums(64, 0);
    ParallelFor(
        sums.size(),
        [&](size_t i) {
            std::vector<size_t> inner(200, 0);
            ParallelFor(
                inner.size(), [&](size_t k) { inner[k] = k + i; }, 1);
            sums[i] = std::accumulate(inner.begin(), inner.end(), size_t(0));
        },
        1);
    for (size_t i = 0; i < sums.size(); ++i) EXPECT_EQ(sums[i], 199 * 200 / 2 + 200 * i);

    std::vector<size_t> a, b;
    std::thread other([&] { a = Squares(5000, 1); });
    b = Squares(5000, 1);
    other.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[4999], 4999u * 4999u);
}

}  // namespace
