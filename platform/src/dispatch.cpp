#include "platform/dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct dispatch_queue_s {
    long priority;
    bool is_main;
};

namespace {

// One dispatch_apply call. Threads claim chunks of iterations from `next`; the
// caller returns once `completed` reaches `iterations`.
struct apply_job {
    size_t iterations = 0;
    size_t chunk = 1;
    void* context = nullptr;
    void (*work)(void*, size_t) = nullptr;

    std::atomic<size_t> next{0};
    std::atomic<size_t> completed{0};

    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr error;  // the first exception thrown by an iteration

    bool has_unclaimed() const { return next.load(std::memory_order_relaxed) < iterations; }

    // Claims and runs chunks until none is left. After an iteration throws,
    // the remaining unclaimed iterations are skipped (claimed without running).
    void run_chunks()
    {
        for (;;) {
            size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= iterations)
                return;
            size_t end = std::min(iterations, begin + chunk);
            try {
                for (size_t i = begin; i < end; ++i)
                    work(context, i);
            } catch (...) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!error)
                        error = std::current_exception();
                }
                size_t skipped = next.exchange(iterations, std::memory_order_relaxed);
                if (skipped < iterations)
                    finish(iterations - skipped);
            }
            finish(end - begin);
        }
    }

    void finish(size_t count)
    {
        if (completed.fetch_add(count, std::memory_order_acq_rel) + count == iterations) {
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_all();
        }
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return completed.load(std::memory_order_acquire) == iterations; });
    }
};

// Persistent workers shared by every global queue. A thread that waits for its
// own job never takes new work, and a job's chunks are only ever claimed by
// threads that then run them to the end, so nested loops cannot deadlock.
class worker_pool {
public:
    worker_pool()
    {
        unsigned cores = std::thread::hardware_concurrency();
        size_t workers = cores > 1 ? cores - 1 : 0;
        threads.reserve(workers);
        for (size_t i = 0; i < workers; ++i)
            threads.emplace_back([this] { worker_loop(); });
    }

    ~worker_pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads)
            t.join();
    }

    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    size_t concurrency() const { return threads.size() + 1; }

    void run(const std::shared_ptr<apply_job>& job)
    {
        if (!threads.empty() && job->iterations > job->chunk) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                jobs.push_back(job);
            }
            wake.notify_all();
        }
        job->run_chunks();
        {
            std::lock_guard<std::mutex> lock(mutex);
            erase(job);
        }
        job->wait();
    }

private:
    // The caller holds `mutex`.
    void erase(const std::shared_ptr<apply_job>& job)
    {
        auto it = std::find(jobs.begin(), jobs.end(), job);
        if (it != jobs.end())
            jobs.erase(it);
    }

    void worker_loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            std::shared_ptr<apply_job> job = jobs.front();
            if (!job->has_unclaimed()) {
                jobs.pop_front();
                continue;
            }
            lock.unlock();
            job->run_chunks();
            lock.lock();
            erase(job);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<apply_job>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

// Made on the first parallel loop, so no thread starts at load.
worker_pool& pool()
{
    static worker_pool instance;
    return instance;
}

dispatch_queue_s global_high{DISPATCH_QUEUE_PRIORITY_HIGH, false};
dispatch_queue_s global_default{DISPATCH_QUEUE_PRIORITY_DEFAULT, false};
dispatch_queue_s global_low{DISPATCH_QUEUE_PRIORITY_LOW, false};
dispatch_queue_s global_background{DISPATCH_QUEUE_PRIORITY_BACKGROUND, false};
dispatch_queue_s main_queue{0, true};

// Main queue: blocks waiting for the thread that runs the main loop.
struct main_queue_state {
    struct pending {
        void* context;
        void (*work)(void*);
        bool done = false;
        std::exception_ptr error;
    };
    std::mutex mutex;
    std::condition_variable done;
    std::deque<pending*> blocks;
    bool loop_running = false;
    std::thread::id loop_thread;
};

main_queue_state& main_state()
{
    static main_queue_state state;
    return state;
}

thread_local int draining_depth = 0;

} // namespace

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long)
{
    if (priority >= DISPATCH_QUEUE_PRIORITY_HIGH)
        return &global_high;
    if (priority >= DISPATCH_QUEUE_PRIORITY_DEFAULT)
        return &global_default;
    if (priority >= DISPATCH_QUEUE_PRIORITY_LOW)
        return &global_low;
    return &global_background;
}

dispatch_queue_t dispatch_get_main_queue()
{
    return &main_queue;
}

void dispatch_apply_f(size_t iterations, dispatch_queue_t queue, void* context,
                      void (*work)(void* context, size_t index))
{
    if (iterations == 0 || work == nullptr)
        return;
    // The main queue is serial: its iterations run one after another on the caller.
    if (queue != nullptr && queue->is_main) {
        for (size_t i = 0; i < iterations; ++i)
            work(context, i);
        return;
    }
    worker_pool& p = pool();
    auto job = std::make_shared<apply_job>();
    job->iterations = iterations;
    job->context = context;
    job->work = work;
    // A few chunks per thread balance uneven rows without paying a claim per iteration.
    job->chunk = std::max<size_t>(1, iterations / (p.concurrency() * 4));
    p.run(job);
    if (job->error)
        std::rethrow_exception(job->error);
}

void dispatch_sync_f(dispatch_queue_t queue, void* context, void (*work)(void* context))
{
    if (work == nullptr)
        return;
    if (queue == nullptr || !queue->is_main || draining_depth > 0) {
        work(context);
        return;
    }
    main_queue_state& s = main_state();
    main_queue_state::pending block{context, work, false, nullptr};
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.loop_running || s.loop_thread == std::this_thread::get_id()) {
            lock.unlock();
            work(context);
            return;
        }
        s.blocks.push_back(&block);
        s.done.notify_all();
        s.done.wait(lock, [&] { return block.done; });
    }
    if (block.error)
        std::rethrow_exception(block.error);
}

namespace platform {

size_t dispatch_main_queue_drain()
{
    main_queue_state& s = main_state();
    size_t count = 0;
    ++draining_depth;
    for (;;) {
        main_queue_state::pending* block = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.blocks.empty())
                break;
            block = s.blocks.front();
            s.blocks.pop_front();
        }
        try {
            block->work(block->context);
        } catch (...) {
            block->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            block->done = true;
        }
        s.done.notify_all();
        ++count;
    }
    --draining_depth;
    return count;
}

void dispatch_set_main_loop_running(bool running)
{
    main_queue_state& s = main_state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (running) {
            s.loop_running = true;
            s.loop_thread = std::this_thread::get_id();
            return;
        }
        if (s.loop_thread != std::this_thread::get_id())
            return;
        // From here on new blocks run inline on their callers.
        s.loop_running = false;
        s.loop_thread = std::thread::id();
    }
    // Blocks queued before the loop stopped still have waiting callers.
    dispatch_main_queue_drain();
}

size_t dispatch_concurrency()
{
    return pool().concurrency();
}

} // namespace platform
