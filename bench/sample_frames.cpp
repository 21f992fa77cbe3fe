/*
 * Generates a synthetic test picture row by row in parallel: smooth gradients, a bright disc, a
 * bottom band fading to black, a grey ramp along the top edge and per-pixel grain, written as
 * float ARGB or 8-bit ARGB. The grain hashes only the pixel's coordinates, so equal sizes always
 * give the same picture.
 */
#include "sample_frames.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch.h"

namespace bench {

namespace {

float grain(std::size_t x, std::size_t y)
{
    // Keeps the low 12 bits of a coordinate hash, 0 to 4095, and maps them to (h − 2047.5) /
    // 40960, about ±0.05.
    std::uint32_t h = static_cast<std::uint32_t>(x * 2654435761u) ^ static_cast<std::uint32_t>(y * 40503u + 17u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (static_cast<float>(h & 4095u) - 2047.5f) / 40960.0f;
}

} // namespace

std::shared_ptr<qv1::image> natural_frame(std::size_t width, std::size_t height, std::int32_t format)
{
    auto img = std::make_shared<qv1::image>();
    img->allocate(width, height, format);
    dispatch_apply(height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t y) {
        std::uint8_t* row = img->row(y);
        const float v = static_cast<float>(y) / static_cast<float>(height);
        for (std::size_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            float r = 0.2f + 0.6f * v + 0.2f * std::sin(11.0f * u);
            float g = 0.25f + 0.5f * v + 0.15f * std::cos(6.0f * v + 4.0f * u);
            float b = 0.5f + 0.4f * (1.0f - v) + 0.1f * std::sin(7.0f * u * v);
            // A disc of squared radius 0.02 centred at (0.7, 0.3) in frame fractions; at its
            // centre r, g, b are 1, 0.95 and 0.8.
            const float dx = u - 0.7f, dy = v - 0.3f, d = dx * dx + dy * dy;
            if (d < 0.02f) {
                r = 1.0f - 10.0f * d;
                g = 0.95f - 20.0f * d;
                b = 0.8f - 30.0f * d;
            }
            if (v > 0.8f) {
                // Scales from 1 at v = 0.8 down to 0 at the bottom edge: v = 0.9 gives 0.5.
                const float dark = (1.0f - v) * 5.0f;
                r *= dark;
                g *= dark;
                b *= dark;
            }
            if (v < 0.02f)  // a grey ramp along the top edge, as on a test chart
                r = g = b = u;
            const float n = v < 0.02f ? 0.0f : grain(x, y);
            const float px[4] = {1.0f, std::clamp(r + n, 0.0f, 1.0f), std::clamp(g + n, 0.0f, 1.0f),
                                 std::clamp(b + 1.3f * n, 0.0f, 1.0f)};
            if (format == qv1::image_format_argb_float) {
                float* out = reinterpret_cast<float*>(row) + 4 * x;
                std::copy(px, px + 4, out);
            } else {
                // Rounded to nearest: 1.0 gives 255 and 0.5 gives 128; every format other than
                // float takes this path.
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = static_cast<std::uint8_t>(px[k] * 255.0f + 0.5f);
            }
        }
    });
    return img;
}

} // namespace bench
