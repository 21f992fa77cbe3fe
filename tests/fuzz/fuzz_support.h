#pragma once
// What the fuzz targets share: a scratch file per process, the effect as a
// host holds it, and pixels that make a stored analysis show.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/types.h"
#include "tonvane/tonvane.h"

namespace fuzz {

// A file in a folder of this process's own, rewritten with each input.
// `name` carries the extension a reader may choose by.
std::string write_scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size);

// A new effect component, initialised with the framework's default host.
std::shared_ptr<qv1::tonvane> fresh_effect();

// Colours inside and outside 0..1, and not-a-number and infinities.
const std::vector<qv1::argb_float>& probe_colours();

// The table rebuilt, then every probe colour through process_pixel.
std::vector<qv1::argb_float> render_probes(qv1::tonvane& effect);

// Bit for bit, so that a NaN equals the same NaN.
bool same_pixels(const std::vector<qv1::argb_float>& a, const std::vector<qv1::argb_float>& b);

// Stops the run with a message: libFuzzer keeps the input that caused it.
[[noreturn]] void fail(const std::string& what);

} // namespace fuzz
