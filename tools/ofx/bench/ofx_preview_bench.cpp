// The editor's preview work at the full set's cap: making a set from a
// 3840 x 2160 float frame, and one pass through the engine with its frame
// set-up. The pass time decides how small the fast set becomes while a
// control is dragged (reported as fast_long_side; 0: the full set serves).

#include "ofx_editor_session.h"

#include "platform/dispatch.h"
#include "sample_state.h"
#include "shared/chost_v1.h"
#include "tonvane/tonvane.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tonvane_ofx {
std::shared_ptr<qv1::icomponent_v1> make_effect_component() { return std::make_shared<qv1::tonvane>(); }
} // namespace tonvane_ofx

namespace {

struct source_frame {
    ofxhost::rgba_image pixels = ofxsample::sample_frame(3840, 2160);
    std::vector<float> bottom_up;
    tonvane_ofx::editor_frame frame;
    source_frame()
    {
        // Host rows start at the bottom; image files at the top.
        const std::size_t row = static_cast<std::size_t>(pixels.width) * 4;
        bottom_up.resize(pixels.pixels.size());
        for (int y = 0; y < pixels.height; ++y)
            std::copy_n(&pixels.pixels[(pixels.height - 1 - y) * row], row, &bottom_up[y * row]);
        frame.data = bottom_up.data();
        frame.bounds = {0, 0, pixels.width, pixels.height};
        frame.row_bytes = static_cast<std::ptrdiff_t>(row * sizeof(float));
        frame.format = qv1::image_format_rgba_float;
    }
};

const source_frame& source()
{
    static const source_frame f;
    return f;
}

void megapixels(benchmark::State& st, std::size_t pixels)
{
    st.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PreparePreviewImages(benchmark::State& st)
{
    const source_frame& f = source();
    tonvane_ofx::preview_set set;
    for (auto _ : st) {
        tonvane_ofx::PreparePreviewImages(f.frame, set, static_cast<std::size_t>(st.range(0)));
        benchmark::DoNotOptimize(set.source->data);
    }
    megapixels(st, 3840u * 2160u);
}
BENCHMARK(BM_PreparePreviewImages)->Arg(3840)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime();

// Event 5 (the table rebuild; the analysis only on the first pass of an
// instance) and the rows, as one pass of the worker.
void BM_PreviewPass(benchmark::State& st)
{
    tonvane_ofx::preview_set set;
    tonvane_ofx::PreparePreviewImages(source().frame, set, 3840);
    auto effect = std::make_shared<qv1::tonvane>();
    auto host = std::make_shared<qv1::chost_v1>(effect);
    effect->initialize(host);
    std::vector<std::uint8_t> state = ofxsample::analysed_state(ofxsample::sample_frame(640, 360));
    effect->set_state(state, true);
    long long last_ms = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        host->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id, set.source});
        dispatch_apply(set.source->height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                       [&](size_t y) { tonvane_ofx::PreviewRows(*effect, *set.source, *set.processed, y); });
        last_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    }
    megapixels(st, set.source->width * set.source->height);
    st.counters["fast_long_side"] = static_cast<double>(
        tonvane_ofx::fast_preview_long_side(last_ms, set.source->width, set.source->height));
}
BENCHMARK(BM_PreviewPass)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
