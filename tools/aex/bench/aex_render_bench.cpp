// Speed of a 3840 x 2160 frame through the After Effects entry point (frame
// set-up, render through the host's iteration, set-down) in 8 and 16 bits on
// N host threads, beside the engine's own whole-frame transform (its row call)
// over the same pixels on as many threads: the difference is the adapter's
// and the host's overhead. BM_HostIteration is the simulated host's iteration
// with a pixel function that only copies: what the per-pixel callback itself
// costs. The picture and the analysed state are the OpenFX bench's, so the
// figures of the two adapters compare. Compare medians of repetitions taken in
// one run (--benchmark_repetitions).

#include "aex_host/sim_host.h"
#include "sample_state.h"

#include "tonvane/tonvane.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>

namespace {

constexpr int frame_width = 3840;
constexpr int frame_height = 2160;
// The sequence data's header: magic, state size, token.
constexpr std::uint32_t sequence_magic = 0x61657831u;
// "Histogram Ready" in the host's list (0 is the input layer).
constexpr int histogram_ready_index = 9;

const ofxhost::rgba_image& picture()
{
    static const ofxhost::rgba_image f = ofxsample::sample_frame(frame_width, frame_height);
    return f;
}

const std::vector<std::uint8_t>& state()
{
    static const std::vector<std::uint8_t> s = ofxsample::analysed_state(ofxsample::sample_frame(640, 360));
    return s;
}

// The picture as an 8-bit (0..255) or 16-bit (0..32768) host frame.
aexsim::frame host_frame(int bits)
{
    aexsim::frame f = aexsim::frame::make(frame_width, frame_height, bits);
    const auto& p = picture();
    const float full = bits == 8 ? 255.0f : 32768.0f;
    auto q = [&](float v) { return static_cast<unsigned>(v * full + 0.5f); };
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const float* c = p.at(x, y);
            if (bits == 8)
                f.px8(x, y) = PF_Pixel8{static_cast<A_u_char>(q(c[3])), static_cast<A_u_char>(q(c[0])),
                                        static_cast<A_u_char>(q(c[1])), static_cast<A_u_char>(q(c[2]))};
            else
                f.px16(x, y) = PF_Pixel16{static_cast<A_u_short>(q(c[3])), static_cast<A_u_short>(q(c[0])),
                                          static_cast<A_u_short>(q(c[1])), static_cast<A_u_short>(q(c[2]))};
        }
    return f;
}

void megapixels(benchmark::State& st)
{
    st.counters["MP/s"] = benchmark::Counter(frame_width * double(frame_height) / 1e6,
                                             benchmark::Counter::kIsIterationInvariantRate);
}

// Rows split into as many bands as threads, as the host's iteration does.
template <class Fn>
void in_bands(int threads, Fn fn)
{
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(fn, frame_height * t / threads, frame_height * (t + 1) / threads);
    fn(0, frame_height / threads);
    for (auto& th : pool)
        th.join();
}

// The engine alone, ARGB float in and out, with its table built by one frame
// set-up per frame, then its row call once per row.
void BM_EngineFrame(benchmark::State& st)
{
    const int threads = static_cast<int>(st.range(0));
    auto effect = ofxsample::effect_with_state(state());
    const std::vector<qv1::argb_float> in = ofxsample::argb_pixels(picture());
    std::vector<qv1::argb_float> out(in.size());
    qv1::lut_renderer& rows = *effect;
    for (auto _ : st) {
        effect->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id});
        in_bands(threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const size_t row = static_cast<size_t>(y) * frame_width;
                rows.process_row(&in[row], &out[row], frame_width);
            }
        });
        benchmark::DoNotOptimize(out.data());
    }
    megapixels(st);
}

template <class Pixel>
PF_Err copy_pixel(void*, A_long, A_long, Pixel* in, Pixel* out)
{
    *out = *in;
    return PF_Err_NONE;
}

PF_Err no_effect(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*)
{
    return PF_Err_NONE;
}

// The host's iteration over the frame alone, its pixel function a copy; no
// effect is involved.
void host_iteration(benchmark::State& st, int bits)
{
    aexsim::sim_host host(no_effect, aexsim::application::after_effects);
    aexsim::frame in = host_frame(bits);
    aexsim::frame out = aexsim::frame::make(frame_width, frame_height, bits);
    PF_EffectWorld src = in.world(), dst = out.world();
    PF_InData in_data = host.make_in_data(nullptr);
    host.set_iterate_threads(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        const PF_Err err = bits == 8 ? in_data.utils->iterate(&in_data, 0, frame_height, &src, nullptr, nullptr,
                                                              copy_pixel<PF_Pixel8>, &dst)
                                     : in_data.utils->iterate16(&in_data, 0, frame_height, &src, nullptr, nullptr,
                                                                copy_pixel<PF_Pixel16>, &dst);
        if (err) {
            st.SkipWithError("iteration failed");
            break;
        }
        benchmark::DoNotOptimize(out.bytes.data());
    }
    megapixels(st);
}

void BM_HostIteration8(benchmark::State& st) { host_iteration(st, 8); }
void BM_HostIteration16(benchmark::State& st) { host_iteration(st, 16); }

// The plug-in as the host drives it: frame set-up, render, set-down per frame.
void host_frames(benchmark::State& st, int bits)
{
    std::string error;
    auto module = aexsim::plugin_module::load(TONVANE_AEX_BUNDLE, error);
    if (!module) {
        st.SkipWithError(error.c_str());
        return;
    }
    aexsim::sim_host host(module->entry(), aexsim::application::after_effects);
    if (host.global_setup().err || host.params_setup().err) {
        st.SkipWithError("the plug-in did not set up");
        return;
    }
    const std::vector<std::uint8_t>& s = state();
    std::vector<std::uint8_t> flat(16 + s.size());
    const auto size = static_cast<std::int32_t>(s.size());
    const std::uint64_t token = 4242;
    std::memcpy(flat.data(), &sequence_magic, 4);
    std::memcpy(flat.data() + 4, &size, 4);
    std::memcpy(flat.data() + 8, &token, 8);
    std::memcpy(flat.data() + 16, s.data(), s.size());
    aexsim::command_result opened;
    aexsim::instance* inst = host.open(flat, &opened);
    if (!inst || opened.err) {
        st.SkipWithError("no instance");
        host.global_setdown();
        return;
    }
    inst->params.at(histogram_ready_index).u.bd.value = 1;
    inst->input = host_frame(bits);
    aexsim::frame out = aexsim::frame::make(frame_width, frame_height, bits);
    host.set_iterate_threads(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        if (host.render_frame(inst, out).err) {
            st.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(out.bytes.data());
    }
    host.global_setdown();
    megapixels(st);
}

void BM_HostRender8(benchmark::State& st) { host_frames(st, 8); }
void BM_HostRender16(benchmark::State& st) { host_frames(st, 16); }

void thread_counts(benchmark::internal::Benchmark* b)
{
    b->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_EngineFrame)->Apply(thread_counts);
BENCHMARK(BM_HostRender8)->Apply(thread_counts);
BENCHMARK(BM_HostRender16)->Apply(thread_counts);
BENCHMARK(BM_HostIteration8)->Apply(thread_counts);
BENCHMARK(BM_HostIteration16)->Apply(thread_counts);

} // namespace

BENCHMARK_MAIN();
