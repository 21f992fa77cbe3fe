// Every figure is pixels (or table rebuilds) per second, measured in wall time
// with all workers of the thread pool unless the name says otherwise
// (OneCore: the calling thread; threads:N: N threads of its own). BM_FrameCopy
// is the memory-bound limit the float paths are compared with, BM_FrameCopy8
// the one of the preview reduction, which reads the 8-bit frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    // 3840 × 2160 = 8,294,400, the number of items one frame counts.
    return frame_width * frame_height;
}

// False at the first empty bin of any channel.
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
    // A function-local static: built once, on the first call, even when benchmarks call it from
    // several threads.
    static const std::shared_ptr<qv1::image> frame = natural_frame(frame_width, frame_height, qv1::image_format_argb_float);
    return frame;
}

qv1::image& output_frame()
{
    // Allocated once and never deleted, so it lives for the whole run.
    static qv1::image* frame = [] {
        auto* img = new qv1::image;
        img->allocate(frame_width, frame_height, qv1::image_format_argb_float);
        return img;
    }();
    return *frame;
}

const std::shared_ptr<qv1::tonvane>& analysed_effect()
{
    // Creates the effect and initialises it with its host object, computes the float frame's
    // histogram, restores a state carrying it, marks the histogram ready, then sends one render
    // set-up, which builds the table.
    static const std::shared_ptr<qv1::tonvane> effect = [] {
        auto e = std::make_shared<qv1::tonvane>();
        e->initialize(std::make_shared<qv1::chost_v1>(e));
        const qv1::histogram_input h = qv1::calculate_histogram_for_input_image(float_frame());
        // Only a warning: the benchmarks still run on this frame.
        if (!every_level_populated(h))
            std::fprintf(stderr, "warning: the sample frame leaves some levels empty\n");
        std::vector<std::uint8_t> blob = e->get_state();
        // Overwrites the last sizeof h bytes of the state with the histogram, so the state must
        // end with it and be at least that long.
        std::memcpy(blob.data() + e->get_state_size() - sizeof h, &h, sizeof h);
        e->set_state(blob, true);
        auto ready = std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(e->get_parameter(std::string("Histogram Ready")));
        ready->set_value(true, true);
        e->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id, {}, {}});
        return e;
    }();
    return effect;
}

const std::vector<qv1::argb_float>& reference_output()
{
    // Serial, row by row through the effect's row call; row y lands at pixel y·3840 of the packed
    // vector.
    static const std::vector<qv1::argb_float> out = [] {
        std::vector<qv1::argb_float> v(frame_pixels());
        const qv1::image& src = *float_frame();
        for (std::size_t y = 0; y < frame_height; ++y)
            analysed_effect()->process_row(reinterpret_cast<const qv1::argb_float*>(src.row(y)), &v[y * frame_width],
                                           frame_width);
        return v;
    }();
    return out;
}

void in_bands(int threads, const std::function<void(std::size_t, std::size_t)>& rows)
{
    // A count below 1 is taken as 1. Band t covers rows t·2160/n up to (t+1)·2160/n: with n = 8
    // each band is 270 rows, and the calling thread takes rows 0 to 269. Threads are created and
    // joined on every call, so a timed iteration includes that cost. The join ensures no band is
    // still writing when the call returns.
    const auto n = static_cast<std::size_t>(std::max(1, threads));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < n; ++t)
        pool.emplace_back(rows, frame_height * t / n, frame_height * (t + 1) / n);
    rows(0, frame_height / n);
    for (std::thread& th : pool)
        th.join();
}

void best_of_repetitions(benchmark::internal::Benchmark* b)
{
    // Applied to each measured figure across repetitions: for times the max is the slowest
    // repetition, while for the items_per_second rate, which ratio_reporter reads, it is the
    // fastest.
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

namespace {

void BM_FrameCopy(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    // 3840 pixels × 16 bytes (four floats); a frame is 132,710,400 bytes read and as many written.
    const std::size_t row_bytes = frame_width * 16;
    for (auto _ : state) {
        dispatch_apply(frame_height, high_queue(), [&](std::size_t y) { std::memcpy(dst.row(y), src.row(y), row_bytes); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_FrameCopy)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// The bytes the preview reduction reads: the 8-bit frame, copied.
const std::shared_ptr<qv1::image>& byte_frame()
{
    static const std::shared_ptr<qv1::image> frame = natural_frame(frame_width, frame_height, qv1::image_format_argb8);
    return frame;
}

void BM_FrameCopy8(benchmark::State& state)
{
    const qv1::image& src = *byte_frame();
    static qv1::image& dst = *[] {
        auto* img = new qv1::image;  // kept for the whole run, as output_frame()
        img->allocate(frame_width, frame_height, qv1::image_format_argb8);
        return img;
    }();
    // 3840 × 4 bytes, one byte per channel: a quarter of the float copy's traffic.
    const std::size_t row_bytes = frame_width * 4;
    for (auto _ : state) {
        dispatch_apply(frame_height, high_queue(), [&](std::size_t y) { std::memcpy(dst.row(y), src.row(y), row_bytes); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_FrameCopy8)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// One row through the interface, as the adapters call it.
void process_row(qv1::icomponent_v1& component, const qv1::image& src, qv1::image& dst, std::size_t y)
{
    // One process_pixel call per pixel, passing its coordinates; this per-call cost is what the
    // BM_ProcessPixel benchmarks set against the row call.
    const auto* in = reinterpret_cast<const qv1::argb_float*>(src.row(y));
    auto* out = reinterpret_cast<qv1::argb_float*>(dst.row(y));
    for (std::size_t x = 0; x < frame_width; ++x)
        component.process_pixel(static_cast<int>(x), static_cast<int>(y), in[x], out[x]);
}

void BM_ProcessPixelFrame(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    // The analysed effect, used through its component interface.
    const std::shared_ptr<qv1::icomponent_v1> component = analysed_effect();
    for (auto _ : state) {
        // One task per row; each task writes only its own destination row.
        dispatch_apply(frame_height, high_queue(), [&](std::size_t y) { process_row(*component, src, dst, y); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_ProcessPixelFrame)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same on the calling thread alone: the speed of one core, which other
// work on a shared machine does not drag down the way it does the 8-thread run.
void BM_ProcessPixelOneCore(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    const std::shared_ptr<qv1::icomponent_v1> component = analysed_effect();
    for (auto _ : state) {
        for (std::size_t y = 0; y < frame_height; ++y)
            process_row(*component, src, dst, y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_ProcessPixelOneCore)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// The engine's row call, once per row: its fastest whole-frame transform.
void row_call(qv1::lut_renderer& rows, const qv1::image& src, qv1::image& dst, std::size_t y)
{
    // Hands the effect a whole 3840-pixel row of packed float ARGB, in and out.
    rows.process_row(reinterpret_cast<const qv1::argb_float*>(src.row(y)), reinterpret_cast<qv1::argb_float*>(dst.row(y)),
                     frame_width);
}

void BM_ProcessRowFrame(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    // The same analysed effect, viewed as its lut_renderer.
    qv1::lut_renderer& rows = *analysed_effect();
    for (auto _ : state) {
        dispatch_apply(frame_height, high_queue(), [&](std::size_t y) { row_call(rows, src, dst, y); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_ProcessRowFrame)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProcessRowOneCore(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    qv1::lut_renderer& rows = *analysed_effect();
    for (auto _ : state) {
        for (std::size_t y = 0; y < frame_height; ++y)
            row_call(rows, src, dst, y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_ProcessRowOneCore)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// On 1, 4 and 8 threads, beside BM_OcioLut3DThreads.
void BM_ProcessRowThreads(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    qv1::lut_renderer& rows = *analysed_effect();
    for (auto _ : state) {
        in_bands(static_cast<int>(state.range(0)), [&](std::size_t first, std::size_t end) {
            // Each band loops over its own rows on its own thread.
            for (std::size_t y = first; y < end; ++y)
                row_call(rows, src, dst, y);
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_ProcessRowThreads)->Apply(best_of_repetitions)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TableRebuild(benchmark::State& state)
{
    const std::shared_ptr<qv1::tonvane>& effect = analysed_effect();
    // Built once, outside the loop; each notify repeats the frame set-up, which rebuilds the
    // table.
    const qv1::event setup{qv1::event_render_setup, qv1::invalid_id, {}, {}};
    for (auto _ : state) {
        effect->notify(setup);
        benchmark::ClobberMemory();
    }
    // One item per rebuild, so the rate reads as rebuilds per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TableRebuild)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_HistogramAnalysis(benchmark::State& state)
{
    const std::shared_ptr<qv1::image>& frame = float_frame();
    for (auto _ : state) {
        qv1::histogram_input h = qv1::calculate_histogram_for_input_image(frame);
        // Keeps the compiler from dropping the otherwise unused histogram.
        benchmark::DoNotOptimize(h.bins);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_HistogramAnalysis)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PreviewReduction(benchmark::State& state)
{
    const qv1::image& source = *byte_frame();
    qv1::image preview;
    // Allocated once, outside the timed loop; 1600 × 900 keeps the frame's shape, since 3840 /
    // 1600 = 2160 / 900 = 2.4.
    preview.allocate(1600, 900, qv1::image_format_argb_float);
    for (auto _ : state) {
        qv1::reduce_preview(preview, source);
        benchmark::ClobberMemory();
    }
    // Counted as source pixels, so the rate compares with BM_FrameCopy8, which reads the same
    // 8-bit frame.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_pixels()));
}
BENCHMARK(BM_PreviewReduction)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// The display the flags ask for (--benchmark_format etc.), and after it each
// rate in Mpx/s (rebuilds per second for the table) with its ratios to the
// frame copy that reads the same kind of frame and to OpenColorIO's 3D LUT on
// as many threads. With --benchmark_repetitions both the median and the best
// repetition (the "max" aggregate) are shown: on a busy machine the best is
// the closer to the code's own speed. The table goes to standard output after
// the console display, to standard error after any other format, so that
// JSON or CSV output stays whole.
class ratio_reporter : public benchmark::BenchmarkReporter {
public:
    // Takes ownership of the display reporter; console records whether it is the console format,
    // which decides where Finalize prints the table.
    explicit ratio_reporter(benchmark::BenchmarkReporter* display)
        : display(display), console(dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr)
    {
    }

    bool ReportContext(const Context& context) override { return display->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The display sees each run first and unchanged, so its output matches a plain run.
        display->ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            // Runs without a rate, and runs stopped by SkipWithError such as a failed
            // check_output, stay out of the table.
            if (rate == run.counters.end() || run.error_occurred)
                continue;
            // Repetitions and aggregates of one benchmark share an entry, because name_of drops
            // their suffixes.
            figures& f = rates[name_of(run)];
            const double value = rate->second.value;
            // A plain run raises best and stands in as the median until a median aggregate
            // arrives; after that, later plain runs no longer overwrite it.
            if (run.run_type == Run::RT_Iteration) {
                f.best = std::max(f.best, value);
                if (!f.has_median)
                    f.median = value;
            } else if (run.aggregate_name == "median") {
                f.median = value;
                f.has_median = true;
            } else if (run.aggregate_name == "max") {
                f.best = std::max(f.best, value);
            }
        }
    }

    void Finalize() override
    {
        // The display is finalised and standard output flushed first, so the table follows the
        // display's complete output.
        display->Finalize();
        std::FILE* out = console ? stdout : stderr;
        std::fflush(stdout);
        for (auto& [name, f] : rates)
            if (f.best == 0.0)  // a single run: its rate is both
                f.best = f.median;
        // Header row; the pool size shows how many threads the unmarked figures used.
        std::fprintf(out, "\n%-30s %10s %10s  %-19s %-19s (pool threads: %zu)\n", "benchmark", "median", "best",
                     "/ copy med,best", "/ OpenColorIO med,best", platform::dispatch_concurrency());
        std::fprintf(out, "(copy: BM_FrameCopy8 for the preview reduction, BM_FrameCopy for the rest; OpenColorIO\n"
                          " on as many threads: OneCore rows / BM_OcioLut3DOneCore, threads:N / BM_OcioLut3DThreads)\n");
        for (const auto& [name, f] : rates) {
            if (name == "BM_TableRebuild") {
                // The rate is rebuilds per second, so 1e3 / rate is milliseconds per rebuild:
                // 2000/s gives 0.5 ms.
                std::fprintf(out, "%-32s %8.0f/s %8.0f/s  (%.3f ms median, %.3f ms best per rebuild)\n", name.c_str(),
                             f.median, f.best, 1e3 / f.median, 1e3 / f.best);
                continue;
            }
            // The preview reduction is compared with the 8-bit copy, every other figure with the
            // float copy.
            const figures copy = find(name == "BM_PreviewReduction" ? "BM_FrameCopy8" : "BM_FrameCopy");
            const figures ocio = find(ocio_peer(name));
            // Items per second divided by 1e6 gives Mpx/s: 100 frames per second is 829.4 Mpx/s. A
            // missing copy figure prints ratios of 0.
            std::fprintf(out, "%-32s %10.1f %10.1f  %8.3f %8.3f   ", name.c_str(), f.median / 1e6, f.best / 1e6,
                         ratio(f.median, copy.median), ratio(f.best, copy.best));
            // The OpenColorIO columns appear only when the peer has a rate; each OpenColorIO
            // benchmark is its own peer and shows 1.000.
            if (ocio.best > 0)
                std::fprintf(out, "%8.3f %8.3f", ratio(f.median, ocio.median), ratio(f.best, ocio.best));
            std::fprintf(out, "   Mpx/s\n");
        }
        std::fflush(out);
    }

private:
    // One benchmark's median and best rate; has_median marks a median taken from the aggregate
    // rather than from a plain run.
    struct figures {
        double median = 0.0;
        double best = 0.0;
        bool has_median = false;
    };
    // Returns 0 when the divisor's figure is missing, instead of dividing by zero.
    static double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }
    // The function with its arguments ("BM_X/threads:4"), without the
    // repetition's and aggregate's suffixes.
    static std::string name_of(const Run& run)
    {
        // For example, function BM_ProcessRowThreads with args threads:4 gives
        // BM_ProcessRowThreads/threads:4; with no args it is the bare function name.
        return run.run_name.args.empty() ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
    }
    // OpenColorIO's figure on as many threads as the named benchmark.
    static std::string ocio_peer(const std::string& name)
    {
        // OneCore is checked first. A name with arguments keeps them, so
        // BM_ProcessRowThreads/threads:4 maps to BM_OcioLut3DThreads/threads:4. Every other name
        // maps to the pool-wide BM_OcioLut3D.
        if (name.find("OneCore") != std::string::npos)
            return "BM_OcioLut3DOneCore";
        const auto args = name.find('/');
        if (args != std::string::npos)
            return "BM_OcioLut3DThreads" + name.substr(args);
        return "BM_OcioLut3D";
    }
    figures find(const std::string& name) const
    {
        // An absent name yields all-zero figures, which ratio turns into 0 and which fail the
        // OpenColorIO column test.
        const auto it = rates.find(name);
        return it == rates.end() ? figures{} : it->second;
    }
    std::unique_ptr<benchmark::BenchmarkReporter> display;
    bool console;
    // A std::map, so the table lists benchmarks in name order.
    std::map<std::string, figures> rates;
};

} // namespace
} // namespace bench

int main(int argc, char** argv)
{
    // Strips the library's own flags from argv; anything left over is reported and ends the run
    // with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Recorded in the context header: the pool size, and the table kernel in use, with AVX checked
    // before SSE2.
    benchmark::AddCustomContext("dispatch_threads", std::to_string(platform::dispatch_concurrency()));
    benchmark::AddCustomContext("lut_kernel", qv1::lut_kernel_has_avx() ? "avx" : qv1::lut_kernel_has_sse2() ? "sse2" : "scalar");
    // The default display reporter, chosen by --benchmark_format, wrapped so the ratio table
    // follows its output.
    bench::ratio_reporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
