#pragma once
// A host-side image as OpenFX hosts hand them out: RGBA of one depth, bounds
// in pixel coordinates, rows addressed from the bottom-left pixel with a row
// distance that may include padding or be negative (top-down memory).

#include "sdk/ofx_core.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ofxhost {

// RGBA float pixels, top row first (the order of image files).
struct rgba_image {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;  // width * height * 4
    float* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct image_layout {
    std::string depth = "OfxBitDepthFloat";
    int row_padding = 0;     // extra bytes after each row
    bool top_down = false;   // rows run downwards in memory: negative row bytes
};

class host_image {
public:
    host_image() = default;
    host_image(OfxRectI bounds, const image_layout& layout);

    // Bottom row of the file image lands on y = origin_y.
    static host_image from_rgba(const rgba_image& image, const image_layout& layout, int origin_x = 0,
                                int origin_y = 0);
    rgba_image to_rgba() const;

    const std::string& depth() const { return depth_; }
    OfxRectI bounds() const { return bounds_; }
    std::ptrdiff_t row_bytes() const { return row_bytes_; }
    void* data() { return data_; }
    int width() const { return bounds_.x2 - bounds_.x1; }
    int height() const { return bounds_.y2 - bounds_.y1; }
    int bytes_per_pixel() const;

    bool contains(int x, int y) const;
    unsigned char* pixel(int x, int y);
    const unsigned char* pixel(int x, int y) const;
    // Channel values in the depth's nominal range mapped to 0..1 (short: 65535).
    void get(int x, int y, float rgba[4]) const;
    void set(int x, int y, const float rgba[4]);
    void fill(const float rgba[4]);

private:
    std::string depth_;
    OfxRectI bounds_{0, 0, 0, 0};
    std::ptrdiff_t row_bytes_ = 0;
    std::vector<unsigned char> storage_;
    unsigned char* data_ = nullptr;
};

} // namespace ofxhost
