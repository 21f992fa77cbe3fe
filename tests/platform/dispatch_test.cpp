/*
 * Checks the dispatch_apply and dispatch_sync calls declared in platform/dispatch.h. For
 * dispatch_apply, the tests check that every index runs exactly once across many sizes,
 * priorities, concurrent callers and nested loops, and that an exception reaches the caller while
 * the pool keeps working. The dispatch_sync tests switch the main loop on with
 * dispatch_set_main_loop_running and play the loop themselves by calling
 * dispatch_main_queue_drain. Each test that turns the loop on turns it off again, so tests that
 * follow see the inline behaviour.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch.h"

namespace {

// Most tests use the high-priority global queue; the second argument is the flags word, passed as
// 0.
dispatch_queue_t high()
{
    return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0);
}

} // namespace

TEST(DispatchApply, RunsEveryIterationOnce)
{
    // Zero expects no calls at all, and 100003 is prime, so it cannot be split into equal parts
    // for small worker counts.
    const std::size_t sizes[] = {0, 1, 2, 7, 1000, 100003, 3000000};
    for (std::size_t n : sizes) {
        // One byte per index: a skipped index stays 0 and a repeated one reads 2. Counting the
        // wrong entries gives one failure line per size instead of one per index.
        std::vector<std::atomic<unsigned char>> seen(n);
        dispatch_apply(n, high(), [&](std::size_t i) { seen[i].fetch_add(1, std::memory_order_relaxed); });
        std::size_t wrong = 0;
        for (auto& s : seen)
            wrong += s.load() != 1 ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << n;
    }
}

TEST(DispatchApply, EveryQueuePriorityWorks)
{
    const long priorities[] = {DISPATCH_QUEUE_PRIORITY_HIGH, DISPATCH_QUEUE_PRIORITY_DEFAULT,
                               DISPATCH_QUEUE_PRIORITY_LOW, DISPATCH_QUEUE_PRIORITY_BACKGROUND};
    for (long p : priorities) {
        std::atomic<std::size_t> sum{0};
        dispatch_apply(500, dispatch_get_global_queue(p, 0), [&](std::size_t i) { sum += i; });
        // The expected value is the sum of 0 to 499, 500 * 499 / 2 = 124750.
        EXPECT_EQ(sum.load(), 500u * 499u / 2u);
    }
}

TEST(DispatchApply, SharedCounterUnderAMutex)
{
    std::mutex m;
    std::size_t counter = 0;
    std::set<std::thread::id> threads;
    dispatch_apply(200000, high(), [&](std::size_t) {
        std::lock_guard<std::mutex> lock(m);
        ++counter;
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(counter, 200000u);
    // The body records each thread id under the lock, and the test expects no more distinct
    // threads than dispatch_concurrency reports.
    EXPECT_LE(threads.size(), platform::dispatch_concurrency());
}

TEST(DispatchApply, ManyCallersAtOnce)
{
    std::vector<std::thread> callers;
    std::atomic<std::size_t> total{0};
    // 8 threads times 20 rounds times 5000 iterations gives 800000, so any lost or shared
    // iteration among concurrent callers changes the total.
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                dispatch_apply(5000, high(), [&](std::size_t) { total.fetch_add(1, std::memory_order_relaxed); });
        });
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(total.load(), 8u * 20u * 5000u);
}

TEST(DispatchApply, NestedLoopsFinish)
{
    std::atomic<std::size_t> inner{0};
    // The test finishes only if inner loops complete while outer iterations occupy the workers; it
    // expects 32 * 32 * 8 = 8192 innermost calls.
    dispatch_apply(32, high(), [&](std::size_t) {
        dispatch_apply(32, high(), [&](std::size_t) {
            dispatch_apply(8, high(), [&](std::size_t) { inner.fetch_add(1); });
        });
    });
    EXPECT_EQ(inner.load(), 32u * 32u * 8u);
}

TEST(DispatchApply, SlowIterationsAreSharedOut)
{
    if (platform::dispatch_concurrency() < 2)
        GTEST_SKIP() << "one core";
    std::mutex m;
    std::set<std::thread::id> threads;
    dispatch_apply(64, high(), [&](std::size_t) {
        // Run serially, 64 iterations of 2 ms would take about 128 ms on one thread. The test
        // expects this slow work to reach more than one thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);
}

TEST(DispatchApply, ExceptionReachesTheCallerAndThePoolLivesOn)
{
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(dispatch_apply(10000, high(),
                                [&](std::size_t i) {
                                    ran.fetch_add(1);
                                    if (i == 4321)
                                        throw std::runtime_error("bad row");
                                }),
                 std::runtime_error);
    // Only the throwing iteration is sure to have run, so the test demands at least one iteration
    // rather than all 10000.
    EXPECT_GE(ran.load(), 1u);
    std::atomic<std::size_t> after{0};
    dispatch_apply(10000, high(), [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10000u);
}

TEST(DispatchApply, MainQueueRunsSeriallyOnTheCaller)
{
    std::vector<std::size_t> order;
    const auto caller = std::this_thread::get_id();
    bool same_thread = true;
    // With the main queue, iterations are expected in index order on the calling thread.
    dispatch_apply(5, dispatch_get_main_queue(), [&](std::size_t i) {
        order.push_back(i);
        same_thread = same_thread && std::this_thread::get_id() == caller;
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(same_thread);
}

TEST(DispatchSync, WithoutMainLoopRunsInline)
{
    std::thread::id ran_on;
    // With no main loop running, a main-queue block is expected to run on the thread that called
    // dispatch_sync.
    std::thread worker([&] { dispatch_sync(dispatch_get_main_queue(), [&] { ran_on = std::this_thread::get_id(); }); });
    const auto worker_id = worker.get_id();
    worker.join();
    EXPECT_EQ(ran_on, worker_id);

    dispatch_sync(high(), [&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(DispatchSync, RunsOnTheThreadThatDrainsTheMainQueue)
{
    // After this call, the test thread counts as the loop's thread, so its own dispatch_sync runs
    // at once.
    platform::dispatch_set_main_loop_running(true);
    // On the loop's own thread a block runs at once.
    bool inline_ran = false;
    dispatch_sync(dispatch_get_main_queue(), [&] { inline_ran = true; });
    EXPECT_TRUE(inline_ran);

    std::atomic<bool> finished{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] {
            ran_on = std::this_thread::get_id();
            // Nested on the draining thread: inline, no deadlock.
            dispatch_sync(dispatch_get_main_queue(), [] {});
        });
        finished = true;
    });
    std::size_t drained = 0;
    while (!finished) {
        drained += platform::dispatch_main_queue_drain();
        std::this_thread::yield();
    }
    worker.join();
    platform::dispatch_set_main_loop_running(false);
    // The nested dispatch_sync runs inline on the draining thread rather than being queued, so
    // exactly one block is drained.
    EXPECT_EQ(drained, 1u);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(DispatchSync, StoppingTheLoopRunsWhatIsQueued)
{
    platform::dispatch_set_main_loop_running(true);
    std::atomic<bool> ran{false};
    std::thread worker([&] { dispatch_sync(dispatch_get_main_queue(), [&] { ran = true; }); });
    // Queued while the loop ran (or run inline after it stopped): never left waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The 20 ms wait usually lets the worker queue its block first. Stopping the loop must then
    // run that block, or the join below would hang.
    platform::dispatch_set_main_loop_running(false);
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(DispatchSync, ExceptionOfAMainQueueBlockReachesItsCaller)
{
    platform::dispatch_set_main_loop_running(true);
    std::atomic<bool> caught{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            dispatch_sync(dispatch_get_main_queue(), [] { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
    });
    while (!finished)
        platform::dispatch_main_queue_drain();
    worker.join();
    platform::dispatch_set_main_loop_running(false);
    EXPECT_TRUE(caught);
}
