// Hosts that set the plug-in up on their render threads: every thread loads,
// describes, creates an instance, renders one frame and destroys it, many
// times and all at once, each with a host record of its own, as media
// frameworks that make a filter for every frame do.

#include "plugin_session.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace ofxtest;

const std::string tonvane_bundle = TONVANE_BUNDLE;

struct thread_result {
    int frames = 0;
    std::string failure;  // the first step that went wrong
};

// One frame the way such a host makes it; an empty answer when it matched.
std::string set_up_and_render(host& h, const rgba_image& frame, const rgba_image& expected)
{
    std::string error;
    if (!h.open(tonvane_bundle, error))
        return "open: " + error;
    if (h.load() != kOfxStatOK)
        return "load";
    if (h.describe() != kOfxStatOK)
        return "describe";
    if (h.describe_in_context() != kOfxStatOK)
        return "describe in context";
    auto inst = h.make_instance();
    inst->find_param("Gamma")->value = {1.4};
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    if (h.create_instance(*inst) != kOfxStatOK)
        return "create instance";
    const OfxStatus rendered = h.render(*inst, 0, src.bounds());
    const OfxStatus destroyed = h.destroy_instance(*inst);
    if (rendered != kOfxStatOK)
        return "render";
    if (destroyed != kOfxStatOK)
        return "destroy instance";
    if (dst.to_rgba().pixels != expected.pixels)
        return "pixels differ from the single-threaded render";
    return {};
}

TEST(OfxSetupThreads, LoadDescribeCreateRenderDestroyOnManyThreadsAtOnce)
{
    const rgba_image frame = test_frame(48, 27);
    render_request request;
    request.bundle = tonvane_bundle;
    request.input = frame;
    request.params = {{"Gamma", "1.4"}};
    rgba_image expected;
    std::string error;
    ASSERT_TRUE(render_through_plugin(request, expected, error)) << error;
    ASSERT_NE(expected.pixels, frame.pixels);

    constexpr int thread_count = 8;
    constexpr int frames_per_thread = 12;
    // A host may hand its record to the plug-in again at any time: every
    // record stays valid until all threads are done.
    std::vector<std::vector<std::unique_ptr<host>>> hosts(thread_count);
    std::vector<thread_result> results(thread_count);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int f = 0; f < frames_per_thread && results[t].failure.empty(); ++f) {
                hosts[t].push_back(std::make_unique<host>());
                results[t].failure = set_up_and_render(*hosts[t].back(), frame, expected);
                if (results[t].failure.empty())
                    ++results[t].frames;
            }
        });
    go = true;
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < thread_count; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(results[t].failure, "");
        EXPECT_EQ(results[t].frames, frames_per_thread);
    }
}

} // namespace
