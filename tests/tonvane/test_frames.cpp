/*
 * Builds deterministic images for the engine's tests. blank allocates a zeroed buffer with padded
 * rows, and put converts one float ARGB pixel into the image's stored layout. natural and noise
 * fill every pixel through put, so pictures and noise pass the same conversion. natural depends
 * only on coordinates, size and seed; noise draws from a seeded std::mt19937 in a fixed order,
 * then overwrites random bytes of integer formats directly.
 */
#include "test_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace test_frames {

using qv1::argb_float;

namespace {

// Scrambles all 32 bits so neighbouring coordinates get unrelated grain; the same input always
// gives the same output.
std::uint32_t hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// A zeroed image whose rows end in `pad` spare bytes; the buffer goes with it.
std::shared_ptr<qv1::image> blank(std::size_t width, std::size_t height, std::int32_t format, bool bottom_up,
                                  std::size_t pad)
{
    auto* img = new qv1::image;
    img->width = width;
    img->height = height;
    img->format = format;
    img->bottom_up = bottom_up ? 1 : 0;
    img->row_bytes = width * qv1::image_bytes_per_pixel(format) + pad;
    // One byte past the last row is also allocated, and the whole buffer is value-initialised to
    // zero; put never writes the pad bytes.
    img->data = new std::uint8_t[img->row_bytes * height + 1]();
    // The deleter below releases the buffer with delete[], matching the new[] above, before
    // deleting the image itself.
    img->owns_data = false;
    return std::shared_ptr<qv1::image>(img, [](qv1::image* p) {
        delete[] static_cast<std::uint8_t*>(p->data);
        p->data = nullptr;
        delete p;
    });
}

} // namespace

argb_float natural_pixel(std::size_t x, std::size_t y, std::size_t width, std::size_t height, std::uint32_t seed)
{
    // u and v run from 0 up to just under 1; the max with 1 keeps a zero size from dividing by
    // zero.
    const float u = static_cast<float>(x) / static_cast<float>(std::max<std::size_t>(width, 1));
    const float v = static_cast<float>(y) / static_cast<float>(std::max<std::size_t>(height, 1));
    // seed % 97 gives a phase from 0 to 9.6 that shifts all three waves, so different seeds give
    // different pictures.
    const float phase = static_cast<float>(seed % 97) * 0.1f;
    // Sky over ground, a warm disc, soft waves and grain; a slight blue cast.
    float r = 0.25f + 0.5f * v + 0.15f * std::sin(9.0f * u + phase);
    float g = 0.3f + 0.4f * v + 0.1f * std::cos(7.0f * v + 3.0f * u + phase);
    float b = 0.45f + 0.35f * (1.0f - v) + 0.1f * std::sin(5.0f * u * v + phase);
    const float dx = u - 0.6f, dy = v - 0.4f;
    // A disc of radius 0.2 (0.2² = 0.04) centred at u 0.6, v 0.4; its red falls from 0.9 at the
    // centre to 0.9 − 0.5 × 0.04 × 10 = 0.7 at the rim.
    if (dx * dx + dy * dy < 0.04f) {
        r = 0.9f - 0.5f * (dx * dx + dy * dy) * 10.0f;
        g = 0.6f;
        b = 0.35f;
    }
    if (v > 0.85f) {  // deep shadows reach level 0
        // The factor is 0.6 at v 0.85 and shrinks towards 0 at the last row.
        r *= (1.0f - v) * 4.0f;
        g *= (1.0f - v) * 4.0f;
        b *= (1.0f - v) * 4.0f;
    }
    // The low 10 bits give 0 to 1023; centring on 511.5 and dividing by 4096 keeps grain within
    // about ±0.125 before the per-channel scales. Alpha is always 1.
    const float grain = (static_cast<float>(hash(static_cast<std::uint32_t>(x * 7919 + y * 104729) ^ seed) & 1023) -
                         511.5f) / 4096.0f;
    return {1.0f, clamp01(r + grain), clamp01(g + grain * 0.8f), clamp01(b + grain * 1.2f)};
}

void put(qv1::image& img, std::size_t x, std::size_t logical_y, const argb_float& p)
{
    std::uint8_t* row = img.row(logical_y);
    const float argb[4] = {p.alpha, p.red, p.green, p.blue};
    // Format codes at or after image_format_rgba8 are treated as red-first.
    const bool rgba = img.format >= qv1::image_format_rgba8;
    // For RGBA, memory slots hold red, green, blue, alpha, so slot 3 takes ARGB index 0; for ARGB
    // the mapping is the identity.
    const int order[4] = {rgba ? 1 : 0, rgba ? 2 : 1, rgba ? 3 : 2, rgba ? 0 : 3};  // memory slot -> argb index
    switch (img.format) {
    case qv1::image_format_argb8:
    case qv1::image_format_rgba8:
        for (int k = 0; k < 4; ++k) {
            const float v = argb[order[k]];
            // Adding 0.5 before the truncating cast rounds to nearest: 0.2 becomes 51.5, stored as
            // 51. NaN is stored as 0 explicitly.
            row[4 * x + k] = static_cast<std::uint8_t>(std::isnan(v) ? 0 : std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
        }
        break;
    case qv1::image_format_argb16:
    case qv1::image_format_argb16_deep:
    case qv1::image_format_rgba16:
        for (int k = 0; k < 4; ++k) {
            const float v = argb[order[k]];
            // 16-bit levels put 1.0 at 32767 but clamp only at 65535, so values up to about 2
            // survive; negatives become 0.
            const std::uint16_t w =
                static_cast<std::uint16_t>(std::isnan(v) ? 0 : std::clamp(v * 32767.0f + 0.5f, 0.0f, 65535.0f));
            std::memcpy(row + 8 * x + 2 * k, &w, 2);
        }
        break;
    case qv1::image_format_argb_float:
    case qv1::image_format_rgba_float:
        // Float formats store components as given, NaN, infinities and out-of-range values
        // included.
        for (int k = 0; k < 4; ++k)
            std::memcpy(row + 16 * x + 4 * k, &argb[order[k]], 4);
        break;
    // Any other format writes nothing, leaving zeros from blank.
    default:
        break;
    }
}

std::shared_ptr<qv1::image> natural(std::size_t width, std::size_t height, std::int32_t format, std::uint32_t seed,
                                    std::size_t bar, bool bottom_up, std::size_t pad)
{
    auto img = blank(width, height, format, bottom_up, pad);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // With width 160 and bar 4, columns 0–3 and 156–159 are black; the x + bar form avoids
            // subtracting bar from width.
            const bool black = x < bar || x + bar >= width;
            put(*img, x, y, black ? argb_float{1, 0, 0, 0} : natural_pixel(x, y, width, height, seed));
        }
    return img;
}

std::shared_ptr<qv1::image> noise(std::size_t width, std::size_t height, std::int32_t format, std::uint32_t seed,
                                  bool bottom_up, std::size_t pad)
{
    auto img = blank(width, height, format, bottom_up, pad);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-0.25f, 1.25f);
    const float specials[] = {0.0f, 1.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              0.5f / 255.0f, 254.5f / 255.0f, 1e30f, -1e30f};
    auto component = [&]() {
        // Of 16 picks, 4 take a special value, 2 sit on a level's half-way point, 2 are zero and 8
        // are uniform in −0.25 to 1.25.
        const unsigned pick = rng() % 16;
        if (pick < 4)
            return specials[rng() % std::size(specials)];
        if (pick < 6)  // exactly on a level's half-way point
            return (static_cast<float>(rng() % 256) + 0.5f) / 255.0f;
        if (pick < 8)  // black, so the row border rule has work
            return 0.0f;
        return unit(rng);
    };
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // A braced list evaluates its elements left to right, so draws go to alpha, red, green
            // and blue in a fixed order and a seed always gives the same frame.
            argb_float p{component(), component(), component(), component()};
            // About one pixel in four gets black colour while keeping its drawn alpha.
            if (rng() % 4 == 0)
                p.red = p.green = p.blue = 0.0f;
            put(*img, x, y, p);
        }
    // Raw bit patterns for the integer formats: every stored value may occur.
    if (format != qv1::image_format_argb_float && format != qv1::image_format_rgba_float && width && height) {
        for (std::size_t y = 0; y < height; ++y) {
            std::uint8_t* row = img->row(y);
            // Only pixel bytes are touched, not the row pad; each is replaced with chance one in
            // three.
            for (std::size_t k = 0; k < width * qv1::image_bytes_per_pixel(format); ++k)
                if (rng() % 3 == 0)
                    row[k] = static_cast<std::uint8_t>(rng());
        }
    }
    return img;
}

} // namespace test_frames
