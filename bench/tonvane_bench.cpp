// Every figure is pixels (or table rebuilds) per second, measured in wall time
// with all workers of the thread pool; BM_FrameCopy is the memory-bound limit
// the per-pixel paths are compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench_frames.h"
#include "platform/dispatch.h"
#include "sample_frames.h"
#include "shared/chost_v1.h"
#include "tonvane/histogram_analysis.h"
#include "tonvane/preview_reduction.h"

namespace bench {

namespace {

dispatch_queue_t high_queue()
{
    return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0);
}

std::size_t frame_pixels()
{
    return frame_width * frame_height;
}

bool every_level_populated(const qv1::histogram_input& h)
{
    for (const auto& channel : h.bins)
        for (std::int32_t bin : channel)
            if (bin == 0)
                return false;
    return true;
}

} // namespace

const std::shared_ptr<qv1::image>& float_frame()
{
    static const std::shared_ptr<qv1::image> frame = natural_frame(frame_width, frame_height, qv1::image_format_argb_float);
    return frame;
}

qv1::image& output_frame()
{
    static qv1::image* frame = [] {
        auto* img = new qv1::image;
        img->allocate(frame_width, frame_height, qv1::image_format_argb_float);
        return img;
    }();
    return *frame;
}

const std::shared_ptr<qv1::tonvane>& analysed_effect()
{
    static const std::shared_ptr<qv1::tonvane> effect = [] {
        auto e = std::make_shared<qv1::tonvane>();
        e->initialize(std::make_shared<qv1::chost_v1>(e));
        const qv1::histogram_input h = qv1::calculate_histogram_for_input_image(float_frame());
        if (!every_level_populated(h))
            std::fprintf(stderr, "warning: the sample frame leaves some levels empty\n");
        std::vector<std::uint8_t> blob = e->get_state();
        std::memcpy(blob.data() + e->get_state_size() - sizeof h, &h, sizeof h);
        e->set_state(blob, true);
        auto ready = std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(e->get_parameter(std::string("Histogram Ready")));
        ready->set_value(true, true);
        e->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id, {}, {}});
        return e;
    }();
    return effect;
}

namespace {

void BM_FrameCopy(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    const std::size_t row_bytes = frame_width * 16;
    for (auto _ : state) {
        dispatch_apply(frame_height, high_queue(), [&](std::size_t y) { std::memcpy(dst.row(y), src.row(y), row_bytes); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_FrameCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProcessPixelFrame(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    // Through the interface, as the adapters call it.
    const std::shared_ptr<qv1::icomponent_v1> component = analysed_effect();
    for (auto _ : state) {
        dispatch_apply(frame_height, high_queue(), [&](std::size_t y) {
            const auto* in = reinterpret_cast<const qv1::argb_float*>(src.row(y));
            auto* out = reinterpret_cast<qv1::argb_float*>(dst.row(y));
            for (std::size_t x = 0; x < frame_width; ++x)
                component->process_pixel(static_cast<int>(x), static_cast<int>(y), in[x], out[x]);
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_ProcessPixelFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TableRebuild(benchmark::State& state)
{
    const std::shared_ptr<qv1::tonvane>& effect = analysed_effect();
    const qv1::event setup{qv1::event_render_setup, qv1::invalid_id, {}, {}};
    for (auto _ : state) {
        effect->notify(setup);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TableRebuild)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_HistogramAnalysis(benchmark::State& state)
{
    const std::shared_ptr<qv1::image>& frame = float_frame();
    for (auto _ : state) {
        qv1::histogram_input h = qv1::calculate_histogram_for_input_image(frame);
        benchmark::DoNotOptimize(h.bins);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_HistogramAnalysis)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PreviewReduction(benchmark::State& state)
{
    static const std::shared_ptr<qv1::image> source = natural_frame(frame_width, frame_height, qv1::image_format_argb8);
    qv1::image preview;
    preview.allocate(1600, 900, qv1::image_format_argb_float);
    for (auto _ : state) {
        qv1::reduce_preview(preview, *source);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_PreviewReduction)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints, after the usual table, each rate in Mpx/s (rebuilds per second for
// the table) and its ratios to the frame copy and to OpenColorIO's 3D LUT.
// With --benchmark_repetitions the median and the best repetition are both
// shown: on a busy machine the best one is the closer to the code's own speed.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end())
                continue;
            figures& f = rates[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                f.best = std::max(f.best, rate->second.value);
                if (!f.has_median)
                    f.median = rate->second.value;
            } else if (run.aggregate_name == "median") {
                f.median = rate->second.value;
                f.has_median = true;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (auto& [name, f] : rates)
            if (f.best == 0.0)  // only aggregates were reported
                f.best = f.median;
        const figures copy = find("BM_FrameCopy");
        const figures ocio = find("BM_OcioLut3D");
        std::printf("\n%-22s %10s %10s  %-19s %-19s (threads: %zu)\n", "benchmark", "median", "best",
                    "/ FrameCopy med,best", "/ OcioLut3D med,best", platform::dispatch_concurrency());
        for (const auto& [name, f] : rates) {
            if (name == "BM_TableRebuild") {
                std::printf("%-22s %8.0f/s %8.0f/s  (%.3f ms median, %.3f ms best per rebuild)\n", name.c_str(),
                            f.median, f.best, 1e3 / f.median, 1e3 / f.best);
                continue;
            }
            std::printf("%-22s %10.1f %10.1f  %8.3f %8.3f   ", name.c_str(), f.median / 1e6, f.best / 1e6,
                        ratio(f.median, copy.median), ratio(f.best, copy.best));
            if (ocio.best > 0)
                std::printf("%8.3f %8.3f", ratio(f.median, ocio.median), ratio(f.best, ocio.best));
            std::printf("   Mpx/s\n");
        }
    }

private:
    struct figures {
        double median = 0.0;
        double best = 0.0;
        bool has_median = false;
    };
    static double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }
    figures find(const std::string& name) const
    {
        const auto it = rates.find(name);
        return it == rates.end() ? figures{} : it->second;
    }
    std::map<std::string, figures> rates;
};

} // namespace
} // namespace bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("dispatch_threads", std::to_string(platform::dispatch_concurrency()));
    benchmark::AddCustomContext("lut_kernel", qv1::lut_kernel_has_avx() ? "avx" : qv1::lut_kernel_has_sse2() ? "sse2" : "scalar");
    bench::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
