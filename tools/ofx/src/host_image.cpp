/*
 * Stores an RGBA image in a byte buffer whose channel size follows the bit depth (1, 2 or 4 bytes
 * per channel) and addresses it by pixel coordinates inside a bounds rectangle. The constructor
 * chooses a start pointer and a signed row stride, so pixel() works the same whichever way rows
 * run in memory. get and set convert between floats and the stored form. from_rgba and to_rgba
 * flip rows, so rgba_image row 0 maps to y2 - 1.
 */
#include "ofxhost/host_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ofxhost {

namespace {

int channel_bytes(const std::string& depth)
{
    if (depth == "OfxBitDepthByte")
        return 1;
    if (depth == "OfxBitDepthShort")
        return 2;
    // Any other depth string, including an unknown one, is treated as 4-byte float channels.
    return 4;
}

// NaN becomes 0 and out-of-range values are clamped, so the integer casts in set cannot wrap.
float clamp01(float v) { return std::isnan(v) ? 0.f : std::min(1.f, std::max(0.f, v)); }

} // namespace

host_image::host_image(OfxRectI bounds, const image_layout& layout)
    : depth_(layout.depth), bounds_(bounds)
{
    // A negative width or height gives zero pixels; for example, width 10 at byte depth gives 40
    // packed bytes per row.
    const std::ptrdiff_t packed = static_cast<std::ptrdiff_t>(std::max(0, width())) * bytes_per_pixel();
    const std::ptrdiff_t stride = packed + layout.row_padding;
    const int rows = std::max(0, height());
    storage_.assign(static_cast<size_t>(stride) * rows + 16, 0);
    if (layout.top_down) {
        // The bottom row is the last in memory; going up means going back.
        data_ = storage_.data() + stride * (rows > 0 ? rows - 1 : 0);
        // With a negative stride, y + 1 steps one row back in memory from the last row.
        row_bytes_ = -stride;
    } else {
        data_ = storage_.data();
        row_bytes_ = stride;
    }
}

int host_image::bytes_per_pixel() const { return 4 * channel_bytes(depth_); }

bool host_image::contains(int x, int y) const
{
    return x >= bounds_.x1 && x < bounds_.x2 && y >= bounds_.y1 && y < bounds_.y2;
}

unsigned char* host_image::pixel(int x, int y)
{
    // There is no bounds check here, so callers must keep (x, y) inside the bounds.
    return data_ + static_cast<std::ptrdiff_t>(y - bounds_.y1) * row_bytes_ +
           static_cast<std::ptrdiff_t>(x - bounds_.x1) * bytes_per_pixel();
}

const unsigned char* host_image::pixel(int x, int y) const
{
    return const_cast<host_image*>(this)->pixel(x, y);
}

void host_image::get(int x, int y, float rgba[4]) const
{
    const unsigned char* p = pixel(x, y);
    switch (channel_bytes(depth_)) {
    case 1:
        for (int c = 0; c < 4; ++c)
            rgba[c] = p[c] / 255.f;
        break;
    case 2: {
        unsigned short v[4];
        std::memcpy(v, p, sizeof v);
        for (int c = 0; c < 4; ++c)
            rgba[c] = v[c] / 65535.f;
        break;
    }
    // Float depth is copied raw, so values are neither clamped nor scaled.
    default: std::memcpy(rgba, p, 16); break;
    }
}

void host_image::set(int x, int y, const float rgba[4])
{
    unsigned char* p = pixel(x, y);
    switch (channel_bytes(depth_)) {
    case 1:
        for (int c = 0; c < 4; ++c)
            p[c] = static_cast<unsigned char>(std::lround(clamp01(rgba[c]) * 255.f));
        break;
    case 2: {
        unsigned short v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = static_cast<unsigned short>(std::lround(clamp01(rgba[c]) * 65535.f));
        std::memcpy(p, v, sizeof v);
        break;
    }
    default: std::memcpy(p, rgba, 16); break;
    }
}

void host_image::fill(const float rgba[4])
{
    for (int y = bounds_.y1; y < bounds_.y2; ++y)
        for (int x = bounds_.x1; x < bounds_.x2; ++x)
            set(x, y, rgba);
}

host_image host_image::from_rgba(const rgba_image& image, const image_layout& layout, int origin_x, int origin_y)
{
    host_image out({origin_x, origin_y, origin_x + image.width, origin_y + image.height}, layout);
    for (int row = 0; row < image.height; ++row)
        for (int x = 0; x < image.width; ++x)
            out.set(origin_x + x, origin_y + image.height - 1 - row, image.at(x, row));
    return out;
}

rgba_image host_image::to_rgba() const
{
    rgba_image out;
    out.width = std::max(0, width());
    out.height = std::max(0, height());
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0.f);
    for (int row = 0; row < out.height; ++row)
        for (int x = 0; x < out.width; ++x)
            get(bounds_.x1 + x, bounds_.y1 + out.height - 1 - row, out.at(x, row));
    return out;
}

} // namespace ofxhost
