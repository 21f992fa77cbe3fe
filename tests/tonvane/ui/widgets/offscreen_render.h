#pragma once
// Offscreen rendering of a view and comparison with a stored reference PNG.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/cview.h"

namespace widgets_test {

struct rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const rgba&) const = default;
};
void PrintTo(const rgba& c, std::ostream* os);

// Draws view over its own rectangle into a new context of the given size.
VSTGUI::SharedPointer<VSTGUI::COffscreenContext> render(VSTGUI::CView* view, int width, int height);

// Un-premultiplied colour of one pixel.
rgba pixel(VSTGUI::COffscreenContext* context, int x, int y);

// True when both renders have identical pixels.
bool same_pixels(VSTGUI::COffscreenContext* a, VSTGUI::COffscreenContext* b);

// Compares with references/<name>.png (see reference_image.h): a pixel fails
// when a channel differs by more than 40; at most 0.5 % of the pixels may fail.
testing::AssertionResult matches_reference(VSTGUI::COffscreenContext* context, const std::string& name);

} // namespace widgets_test
