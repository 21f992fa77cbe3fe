#pragma once
// What the benchmarks share: the 4K frames, an effect with a computed table,
// and rows spread over a given number of threads.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "shared/image.h"
#include "shared/types.h"
#include "tonvane/tonvane.h"

namespace bench {

// 3840 × 2160 natural picture, float ARGB; made once.
const std::shared_ptr<qv1::image>& float_frame();
// A float ARGB frame of the same size to write into.
qv1::image& output_frame();
// An effect whose stored analysis is the one of float_frame(), in use, with
// its table built by one frame set-up.
const std::shared_ptr<qv1::tonvane>& analysed_effect();
// The effect's row call over the whole float frame, packed ARGB; made once.
const std::vector<qv1::argb_float>& reference_output();

// Rows 0 to frame_height split into `threads` bands, each on its own thread
// (the calling thread takes the first): the wall-clock figure of that many
// cores, whatever the thread pool's size.
void in_bands(int threads, const std::function<void(std::size_t first, std::size_t end)>& rows);

// Adds the "max" statistic to the repetitions' aggregates: for a rate, the
// best repetition, which --benchmark_report_aggregates_only keeps.
void best_of_repetitions(benchmark::internal::Benchmark* b);

} // namespace bench
