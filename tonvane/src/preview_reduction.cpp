/*
 * Shrinks an image into a float ARGB preview by box averaging. Each destination pixel is the mean
 * of the source rectangle between its scaled edges, with every channel normalised to 0..1 from
 * 8-bit, 16-bit or float sources in ARGB or RGBA order. The pixel arithmetic runs either on one
 * SSE2 four-lane vector or on a four-float struct, with the same steps in the same order.
 * reduce_preview runs reduce_preview_row once per destination row, and each row computes its own
 * box band and writes only its own output.
 */
#include "tonvane/preview_reduction.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/dispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv1 {
namespace {

// Scale factor of one axis: at least 1; NaN counts as 1.
float scale_factor(std::size_t from, std::size_t to)
{
    // Example: 1000 source columns into 300 give 3.333. 100 columns into 300 give 1, so each
    // output column takes at most one source column.
    const float s = static_cast<float>(from) / static_cast<float>(to);
    return s >= 1.0f ? s : 1.0f;
}

// Gives the edge of box number index, truncated toward zero and capped at limit. With scale 3.333,
// box 1 spans columns trunc(3.333) = 3 to trunc(6.667) = 6, which is three columns.
std::size_t box_edge(float scale, std::size_t index, std::size_t limit)
{
    // Edges lie far below 2^63: the signed conversion is one instruction.
    const auto edge = static_cast<std::size_t>(static_cast<std::int64_t>(scale * static_cast<float>(index)));
    return std::min(edge, limit);
}

#if defined(__SSE2__)

using pixel = __m128;  // lanes alpha, red, green, blue

inline pixel zero_pixel() { return _mm_setzero_ps(); }
inline pixel add(pixel x, pixel y) { return _mm_add_ps(x, y); }

// RGBA lanes to ARGB.
inline pixel rgba_to_argb(pixel v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 1, 0, 3)); }

inline pixel load8(const std::uint8_t* p)
{
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    // Zero-extends the four bytes to 32-bit lanes in memory order, with byte 0 in lane 0, then
    // scales 255 down to 1.
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    return _mm_div_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(255.0f));
}

inline pixel load16(const std::uint8_t* p)
{
    // Reads four unsigned 16-bit components, zero-extends them and divides by 32767. A component
    // above 32767 gives more than 1 here, and store_mean clamps the box mean.
    const __m128i v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    return _mm_div_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(32767.0f));
}

inline pixel loadf(const std::uint8_t* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }

// Mean of the box, each channel clamped to [0, 1] (NaN to 0).
inline void store_mean(pixel sum, std::size_t count, float* out)
{
    // Here count is never zero, because reduce_row writes zeros for an empty box before it would
    // call this.
    pixel m = _mm_div_ps(sum, _mm_set1_ps(static_cast<float>(count)));
    m = _mm_min_ps(_mm_max_ps(m, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    _mm_storeu_ps(out, m);
}

#else

struct pixel {
    float c[4];
};

inline pixel zero_pixel() { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }
inline pixel add(pixel x, pixel y) { return {{x.c[0] + y.c[0], x.c[1] + y.c[1], x.c[2] + y.c[2], x.c[3] + y.c[3]}}; }
// Moves the last component, the alpha of an RGBA pixel, to the front, as the SSE2 shuffle does.
inline pixel rgba_to_argb(pixel v) { return {{v.c[3], v.c[0], v.c[1], v.c[2]}}; }

inline pixel load8(const std::uint8_t* p)
{
    return {{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}};
}

inline pixel load16(const std::uint8_t* p)
{
    std::uint16_t v[4];
    std::memcpy(v, p, sizeof v);
    return {{v[0] / 32767.0f, v[1] / 32767.0f, v[2] / 32767.0f, v[3] / 32767.0f}};
}

inline pixel loadf(const std::uint8_t* p)
{
    pixel v;
    std::memcpy(v.c, p, sizeof v.c);
    return v;
}

inline void store_mean(pixel sum, std::size_t count, float* out)
{
    for (int k = 0; k < 4; ++k) {
        float m = sum.c[k] / static_cast<float>(count);
        m = m > 0.0f ? m : 0.0f;
        out[k] = m < 1.0f ? m : 1.0f;
    }
}

#endif

template <int BytesPerPixel, class Load>
void reduce_row(float* out, std::size_t out_width, const image& src, std::size_t r0, std::size_t r1, float sx,
                Load load)
{
    for (std::size_t i = 0; i < out_width; ++i) {
        const std::size_t c0 = box_edge(sx, i, src.width);
        const std::size_t c1 = box_edge(sx, i + 1, src.width);
        // An empty box happens when upscaling past the source edge, where c0 and c1 both equal the
        // source width, or when the row band has zero height. The pixel is then written as zero.
        const std::size_t count = (r1 - r0) * (c1 > c0 ? c1 - c0 : 0);
        if (count == 0) {
            std::memset(out + 4 * i, 0, 4 * sizeof(float));
            continue;
        }
        pixel sum = zero_pixel();
        for (std::size_t r = r0; r < r1; ++r) {
            // Starts at column c0 of row r and steps one pixel at a time through the box's
            // columns.
            const std::uint8_t* p = src.row(r) + c0 * BytesPerPixel;
            for (std::size_t c = c0; c < c1; ++c, p += BytesPerPixel)
                sum = add(sum, load(p));
        }
        store_mean(sum, count, out + 4 * i);
    }
}

} // namespace

void reduce_preview_row(image& destination, const image& source, std::size_t a)
{
    // A destination that is not float ARGB, has no pixels or has no row a is left untouched.
    if (destination.format != image_format_argb_float || !destination.data || a >= destination.height)
        return;
    float* out = reinterpret_cast<float*>(destination.row(a));
    // An empty source, or a format outside image_format_argb8 .. image_format_rgba_float in enum
    // order, gives a row of zeros.
    if (!source.data || source.width == 0 || source.height == 0 || source.format < image_format_argb8 ||
        source.format > image_format_rgba_float) {
        std::memset(out, 0, destination.width * 4 * sizeof(float));
        return;
    }
    const float sx = scale_factor(source.width, destination.width);
    const float sy = scale_factor(source.height, destination.height);
    const std::size_t r0 = box_edge(sy, a, source.height);
    // max keeps r1 >= r0, so r1 - r0 cannot wrap. A row a past the scaled source height gets r0 =
    // r1 = source height and therefore zeros.
    const std::size_t r1 = std::max(r0, box_edge(sy, a + 1, source.height));
    const std::size_t w = destination.width;
    switch (source.format) {
    case image_format_argb8:
        reduce_row<4>(out, w, source, r0, r1, sx, load8);
        break;
    case image_format_argb16:
    // Deep 16-bit ARGB is read like plain 16-bit ARGB, as four 16-bit components per pixel.
    case image_format_argb16_deep:
        reduce_row<8>(out, w, source, r0, r1, sx, load16);
        break;
    case image_format_argb_float:
        reduce_row<16>(out, w, source, r0, r1, sx, loadf);
        break;
    case image_format_rgba8:
        // RGBA pixels are loaded as stored and reordered to alpha, red, green, blue before
        // summing.
        reduce_row<4>(out, w, source, r0, r1, sx, [](const std::uint8_t* p) { return rgba_to_argb(load8(p)); });
        break;
    case image_format_rgba16:
        reduce_row<8>(out, w, source, r0, r1, sx, [](const std::uint8_t* p) { return rgba_to_argb(load16(p)); });
        break;
    case image_format_rgba_float:
        reduce_row<16>(out, w, source, r0, r1, sx, [](const std::uint8_t* p) { return rgba_to_argb(loadf(p)); });
        break;
    default:
        break;  // excluded above
    }
}

void reduce_preview(image& destination, const image& source)
{
    // dispatch_apply calls the block for every row index 0 .. height - 1, possibly at the same
    // time, and returns only after all calls have finished.
    dispatch_apply(destination.height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [&](std::size_t a) { reduce_preview_row(destination, source, a); });
}

} // namespace qv1
