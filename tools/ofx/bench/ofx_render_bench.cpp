// Speed of a 3840 x 2160 frame (float, 16 and 8 bits) through the whole host path (entry point,
// suites, parameter pull, images, rows) beside the engine's own whole-frame
// transform over the same rows: the difference is the adapter's overhead.
// Compare medians of repetitions taken in one run (--benchmark_repetitions).

#include "ofxhost/host.h"
#include "sample_state.h"

#include "platform/dispatch.h"
#include "tonvane/tonvane.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int frame_width = 3840;
constexpr int frame_height = 2160;

const ofxhost::rgba_image& frame()
{
    static const ofxhost::rgba_image f = ofxsample::sample_frame(frame_width, frame_height);
    return f;
}

const std::vector<std::uint8_t>& state()
{
    static const std::vector<std::uint8_t> s = ofxsample::analysed_state(ofxsample::sample_frame(640, 360));
    return s;
}

void megapixels(benchmark::State& st)
{
    st.counters["MP/s"] = benchmark::Counter(frame_width * double(frame_height) / 1e6,
                                             benchmark::Counter::kIsIterationInvariantRate);
}

// The engine alone, ARGB float in and out, rows on the same queue as the
// plug-in's: process_pixel per pixel, or the row call once per row (the
// engine's fastest whole-frame transform) after a frame set-up per frame, the
// table rebuild every render does.
void BM_EngineProcessPixel(benchmark::State& st)
{
    auto effect = ofxsample::effect_with_state(state());
    effect->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id});
    const std::vector<qv1::argb_float> in = ofxsample::argb_pixels(frame());
    std::vector<qv1::argb_float> out(in.size());
    qv1::icomponent_v1& component = *effect;
    for (auto _ : st) {
        dispatch_apply(frame_height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](size_t y) {
            const size_t row = y * frame_width;
            for (int x = 0; x < frame_width; ++x)
                component.process_pixel(x, static_cast<int>(y), in[row + x], out[row + x]);
        });
        benchmark::DoNotOptimize(out.data());
    }
    megapixels(st);
}

void BM_EngineFrame(benchmark::State& st)
{
    auto effect = ofxsample::effect_with_state(state());
    const std::vector<qv1::argb_float> in = ofxsample::argb_pixels(frame());
    std::vector<qv1::argb_float> out(in.size());
    qv1::lut_renderer& rows = *effect;
    for (auto _ : st) {
        effect->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id});
        dispatch_apply(frame_height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](size_t y) {
            const size_t row = y * frame_width;
            rows.process_row(&in[row], &out[row], frame_width);
        });
        benchmark::DoNotOptimize(out.data());
    }
    megapixels(st);
}

// The plug-in as a host drives it: one render action per frame, both
// images of the given depth.
void host_frames(benchmark::State& st, const char* depth)
{
    ofxhost::host h;
    std::string error;
    if (!h.open(TONVANE_BUNDLE, error) || h.load() != kOfxStatOK || h.describe() != kOfxStatOK ||
        h.describe_in_context() != kOfxStatOK) {
        st.SkipWithError(error.empty() ? "the plug-in did not load" : error.c_str());
        return;
    }
    auto inst = h.make_instance();
    inst->find_param("binaryStateParam")->text = ofxsample::base64(state());
    inst->find_param("Histogram Ready")->value = {1};
    if (h.create_instance(*inst) != kOfxStatOK) {
        st.SkipWithError("no instance");
        return;
    }
    ofxhost::image_layout layout;
    layout.depth = depth;
    ofxhost::host_image src = ofxhost::host_image::from_rgba(frame(), layout);
    ofxhost::host_image dst(src.bounds(), layout);
    inst->find_clip("Source")->image = &src;
    inst->find_clip("Output")->image = &dst;
    for (auto _ : st) {
        if (h.render(*inst, 0, src.bounds()) != kOfxStatOK) {
            st.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    h.destroy_instance(*inst);
    megapixels(st);
}

void BM_HostRenderFloat(benchmark::State& st) { host_frames(st, kOfxBitDepthFloat); }
void BM_HostRenderShort(benchmark::State& st) { host_frames(st, kOfxBitDepthShort); }
void BM_HostRenderByte(benchmark::State& st) { host_frames(st, kOfxBitDepthByte); }

BENCHMARK(BM_EngineProcessPixel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostRenderFloat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostRenderShort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostRenderByte)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
