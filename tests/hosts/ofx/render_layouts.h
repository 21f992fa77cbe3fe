#pragma once
// Image layouts, depths, windows and bounds that every render through the
// adapter must handle: run through the stand-in effect (the per-pixel path)
// and through the built plug-in (its fused rows).

#include "plugin_session.h"

#include <ostream>

namespace ofxtest {

struct layout_case {
    const char* name;
    const char* depth;
    int padding;
    bool top_down;
    OfxRectI source;  // bounds of the source image
    OfxRectI output;  // bounds of the output image
    OfxRectI window;
    friend void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }
};

inline const layout_case render_layout_cases[] = {
    {"float_packed", kOfxBitDepthFloat, 0, false, {0, 0, 16, 9}, {0, 0, 16, 9}, {0, 0, 16, 9}},
    {"float_padded", kOfxBitDepthFloat, 40, false, {0, 0, 16, 9}, {0, 0, 16, 9}, {0, 0, 16, 9}},
    {"float_top_down", kOfxBitDepthFloat, 0, true, {0, 0, 16, 9}, {0, 0, 16, 9}, {0, 0, 16, 9}},
    {"float_padded_top_down", kOfxBitDepthFloat, 12, true, {-4, 3, 12, 12}, {-4, 3, 12, 12}, {-4, 3, 12, 12}},
    {"byte_padded_top_down", kOfxBitDepthByte, 3, true, {0, 0, 13, 7}, {0, 0, 13, 7}, {0, 0, 13, 7}},
    {"short_padded", kOfxBitDepthShort, 6, false, {0, 0, 13, 7}, {0, 0, 13, 7}, {0, 0, 13, 7}},
    // The window reaches past the output bounds and past the source.
    {"window_wider_than_bounds", kOfxBitDepthFloat, 0, false, {2, 1, 10, 6}, {0, 0, 12, 8}, {-3, -2, 15, 11}},
    {"bounds_smaller_than_window_top_down", kOfxBitDepthFloat, 8, true, {1, 1, 7, 5}, {3, 0, 9, 6},
     {0, 0, 10, 8}},
    {"window_inside_bounds", kOfxBitDepthFloat, 0, true, {0, 0, 16, 16}, {0, 0, 16, 16}, {5, 6, 9, 11}},
};

inline image_layout layout_of(const layout_case& c)
{
    return {c.depth, c.padding, c.top_down};
}

// The case's source image, filled with the test frame.
inline host_image layout_source(const layout_case& c)
{
    host_image src(c.source, layout_of(c));
    const rgba_image frame = test_frame(c.source.x2 - c.source.x1, c.source.y2 - c.source.y1);
    for (int y = c.source.y1; y < c.source.y2; ++y)
        for (int x = c.source.x1; x < c.source.x2; ++x)
            src.set(x, y, frame.at(x - c.source.x1, y - c.source.y1));
    return src;
}

// Whether the render writes the output pixel at (x, y): inside the window and
// both images' bounds.
inline bool is_rendered(const layout_case& c, const host_image& src, int x, int y)
{
    return x >= c.window.x1 && x < c.window.x2 && y >= c.window.y1 && y < c.window.y2 && src.contains(x, y);
}

} // namespace ofxtest
