// OpenColorIO's CPU processor applying the effect's 32³ table with trilinear
// interpolation to the same frame: rows spread over the same thread pool, on
// one core, and on 1, 4 and 8 threads.
#include <benchmark/benchmark.h>

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "platform/dispatch.h"
#include "sample_frames.h"

namespace OCIO = OCIO_NAMESPACE;

namespace bench {
namespace {

// Copies the effect's table into an OpenColorIO 3D LUT and builds an optimised float-in, float-out
// CPU processor from a raw config. Blue varies fastest in the table, so entry (r, g, b) sits at
// (r·edge + g)·edge + b: with edge 32, entry (1, 0, 0) is number 1024. Each benchmark calls this
// once, before its timed loop, so building the processor is never timed.
OCIO::ConstCPUProcessorRcPtr lut_processor()
{
    qv1::lut_argb_variable lut;
    analysed_effect()->get_lut(&lut);
    const auto edge = static_cast<unsigned long>(lut.edge_length);
    OCIO::Lut3DTransformRcPtr transform = OCIO::Lut3DTransform::Create(edge);
    transform->setInterpolation(OCIO::INTERP_LINEAR);
    for (unsigned long r = 0; r < edge; ++r)
        for (unsigned long g = 0; g < edge; ++g)
            for (unsigned long b = 0; b < edge; ++b) {
                const qv1::argb_float& e = lut.points[(r * edge + g) * edge + b];
                transform->setValue(r, g, b, e.red, e.green, e.blue);
            }
    OCIO::ConstConfigRcPtr config = OCIO::Config::CreateRaw();
    OCIO::ConstProcessorRcPtr processor = config->getProcessor(transform);
    return processor->getOptimizedCPUProcessor(OCIO::BIT_DEPTH_F32, OCIO::BIT_DEPTH_F32, OCIO::OPTIMIZATION_DEFAULT);
}

// OpenColorIO reads RGBA: the frame's ARGB pixels reordered once, so it
// looks up the same colours.
const std::vector<float>& rgba_frame()
{
    // Built on first use, then shared: 3840 × 2160 × 4 = 33,177,600 floats.
    static const std::vector<float> rgba = [] {
        const qv1::image& src = *float_frame();
        std::vector<float> v(frame_width * frame_height * 4);
        for (std::size_t y = 0; y < frame_height; ++y) {
            const auto* row = reinterpret_cast<const qv1::argb_float*>(src.row(y));
            for (std::size_t x = 0; x < frame_width; ++x) {
                float* p = &v[(y * frame_width + x) * 4];
                p[0] = row[x].red;
                p[1] = row[x].green;
                p[2] = row[x].blue;
                p[3] = row[x].alpha;
            }
        }
        return v;
    }();
    return rgba;
}

std::vector<float>& rgba_output()
{
    // The destination every OpenColorIO benchmark writes and check_output reads.
    static std::vector<float> out(frame_width * frame_height * 4);
    return out;
}

void apply_rows(const OCIO::ConstCPUProcessorRcPtr& cpu, std::size_t first, std::size_t end)
{
    // Rows first to end−1 start at float first·3840·4; the descriptor takes a non-const pointer,
    // hence the cast. With first 10 and end 11, one 3840-pixel row starting at float 153,600 is
    // processed.
    auto* in = const_cast<float*>(rgba_frame().data() + first * frame_width * 4);
    float* out = rgba_output().data() + first * frame_width * 4;
    const OCIO::PackedImageDesc src(in, static_cast<long>(frame_width), static_cast<long>(end - first), 4);
    OCIO::PackedImageDesc dst(out, static_cast<long>(frame_width), static_cast<long>(end - first), 4);
    cpu->apply(src, dst);
}

// Once per benchmark, after it ran: OpenColorIO's frame must be ours (they
// agree to about 1e-7); a figure for a different result would compare nothing.
void check_output(benchmark::State& state)
{
    const std::vector<qv1::argb_float>& ours = reference_output();
    const std::vector<float>& theirs = rgba_output();
    float worst = 0.0f;
    // Each pixel's four channel differences are checked. A NaN difference sets worst to infinity,
    // and every later max keeps it there.
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const float* p = &theirs[i * 4];
        const float d[4] = {p[0] - ours[i].red, p[1] - ours[i].green, p[2] - ours[i].blue, p[3] - ours[i].alpha};
        for (float v : d)
            worst = std::isnan(v) ? INFINITY : std::max(worst, std::abs(v));
    }
    // Reported with the benchmark, so the agreement shows beside the rate.
    state.counters["max_diff"] = worst;
    // The negated test also fails for a NaN worst, so any NaN skips the benchmark with the error.
    if (!(worst <= 1e-6f))
        state.SkipWithError(("OpenColorIO's output differs from the effect's by " + std::to_string(worst)).c_str());
}

void BM_OcioLut3D(benchmark::State& state)
{
    const OCIO::ConstCPUProcessorRcPtr cpu = lut_processor();
    // Every value starts at -1, so a row that no iteration wrote shows up as a large difference in
    // check_output.
    std::fill(rgba_output().begin(), rgba_output().end(), -1.0f);
    for (auto _ : state) {
        // 2160 tasks on the high-priority global queue, one row each.
        dispatch_apply(frame_height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                       [&](std::size_t y) { apply_rows(cpu, y, y + 1); });
        benchmark::ClobberMemory();
    }
    check_output(state);
    // Items are pixels: 8,294,400 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_width * frame_height));
}
// Real time, because the rows run on other threads, whose CPU time the calling thread's clock
// would not count.
BENCHMARK(BM_OcioLut3D)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// One core, beside BM_ProcessPixelOneCore and BM_ProcessRowOneCore.
void BM_OcioLut3DOneCore(benchmark::State& state)
{
    const OCIO::ConstCPUProcessorRcPtr cpu = lut_processor();
    std::fill(rgba_output().begin(), rgba_output().end(), -1.0f);
    for (auto _ : state) {
        // The whole frame in one apply call on this thread.
        apply_rows(cpu, 0, frame_height);
        benchmark::ClobberMemory();
    }
    check_output(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_width * frame_height));
}
BENCHMARK(BM_OcioLut3DOneCore)->Apply(best_of_repetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// On 1, 4 and 8 threads, beside BM_ProcessRowThreads.
void BM_OcioLut3DThreads(benchmark::State& state)
{
    const OCIO::ConstCPUProcessorRcPtr cpu = lut_processor();
    std::fill(rgba_output().begin(), rgba_output().end(), -1.0f);
    for (auto _ : state) {
        // state.range(0) is the registered thread count, 1, 4 or 8; in_bands starts and joins its
        // threads inside every timed iteration.
        in_bands(static_cast<int>(state.range(0)), [&](std::size_t first, std::size_t end) { apply_rows(cpu, first, end); });
        benchmark::ClobberMemory();
    }
    check_output(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_width * frame_height));
}
BENCHMARK(BM_OcioLut3DThreads)->Apply(best_of_repetitions)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bench
