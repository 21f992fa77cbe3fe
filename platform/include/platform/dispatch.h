#pragma once
// libdispatch-shaped parallel loops and queues on our own thread pool.
//
// Global queues share one persistent pool of worker threads (one per core); the
// thread that calls dispatch_apply works on the iterations too, so a nested
// dispatch_apply never waits for a worker that is itself waiting.
//
// The main queue is drained by the thread that runs the editor's modal loop
// (dispatch_main_queue_drain). dispatch_sync to the main queue runs the block
// inline when called on that thread, or when no thread is draining the main
// queue at the moment of the call, so it can never deadlock inside a host (or a
// test host) that has no main loop of ours.

#include <cstddef>
#include <type_traits>
#include <utility>

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;

constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);
dispatch_queue_t dispatch_get_main_queue();

// Runs work(context, i) for i in [0, iterations) and returns when all are done.
// Threads claim iterations in chunks, so millions of tiny iterations stay cheap.
// If an iteration throws, the iterations not yet started are skipped and the
// first exception is rethrown on the caller once the running ones have ended;
// no exception ever leaves a worker thread. On the main queue the iterations
// run one after another on the calling thread.
void dispatch_apply_f(size_t iterations, dispatch_queue_t queue, void* context,
                      void (*work)(void* context, size_t index));

// Runs work(context) on the queue's thread and returns when it is done. Global
// queues run it on the caller. An exception thrown by a main-queue block is
// rethrown on the caller. Stopping the main loop runs the blocks still queued.
void dispatch_sync_f(dispatch_queue_t queue, void* context, void (*work)(void* context));

template <class Block>
void dispatch_apply(size_t iterations, dispatch_queue_t queue, Block&& block)
{
    using B = std::remove_reference_t<Block>;
    dispatch_apply_f(iterations, queue, const_cast<void*>(static_cast<const void*>(&block)),
                     [](void* c, size_t i) { (*static_cast<B*>(c))(i); });
}

template <class Block>
void dispatch_sync(dispatch_queue_t queue, Block&& block)
{
    using B = std::remove_reference_t<Block>;
    dispatch_sync_f(queue, const_cast<void*>(static_cast<const void*>(&block)),
                    [](void* c) { (*static_cast<B*>(c))(); });
}

namespace platform {

// Runs the blocks queued on the main queue by other threads; the calling
// thread counts as the main thread while it drains. Returns how many ran.
size_t dispatch_main_queue_drain();

// Marks the calling thread as the one that drains the main queue (the editor's
// modal loop does so for as long as it runs). Pass false to stop.
void dispatch_set_main_loop_running(bool running);

// Number of threads that take part in a dispatch_apply (workers + caller).
size_t dispatch_concurrency();

} // namespace platform
