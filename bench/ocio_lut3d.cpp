// OpenColorIO's CPU processor applying the effect's 32³ table with trilinear
// interpolation to the same frame, rows spread over the same thread pool.
#include <benchmark/benchmark.h>

#include <OpenColorIO/OpenColorIO.h>

#include "bench_frames.h"
#include "platform/dispatch.h"
#include "sample_frames.h"

namespace OCIO = OCIO_NAMESPACE;

namespace bench {
namespace {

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

// OpenColorIO has no ARGB ordering: the frame is handed over as RGBA, which
// costs the same per pixel (three colour channels through the table, one kept).
void BM_OcioLut3D(benchmark::State& state)
{
    const qv1::image& src = *float_frame();
    qv1::image& dst = output_frame();
    const OCIO::ConstCPUProcessorRcPtr cpu = lut_processor();
    for (auto _ : state) {
        dispatch_apply(frame_height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t y) {
            const OCIO::PackedImageDesc in(const_cast<std::uint8_t*>(src.row(y)), static_cast<long>(frame_width), 1, 4);
            OCIO::PackedImageDesc out(dst.row(y), static_cast<long>(frame_width), 1, 4);
            cpu->apply(in, out);
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_width * frame_height));
}
BENCHMARK(BM_OcioLut3D)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bench
