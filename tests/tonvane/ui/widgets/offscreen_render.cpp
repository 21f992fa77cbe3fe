/*
 * Renders a view into a new offscreen context, reads single pixels back from its cairo image
 * surface with the premultiplied alpha undone, and compares renders either with each other or,
 * through test_images::matches_reference, with a stored PNG.
 */
#include "offscreen_render.h"

#include <cairo.h>

#include <filesystem>
#include <ostream>

#include "reference_image.h"
#include "vstgui/lib/cdrawcontext.h"

namespace widgets_test {

using namespace VSTGUI;

// gtest finds this overload and prints the channels as numbers; a uint8_t would otherwise be shown
// as a character.
void PrintTo(const rgba& c, std::ostream* os)
{
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

SharedPointer<COffscreenContext> render(CView* view, int width, int height)
{
    auto context = COffscreenContext::create(CPoint(width, height), 1.0);
    context->beginDraw();
    view->drawRect(context, view->getViewSize());
    context->endDraw();
    return context;
}

namespace {

rgba read(cairo_surface_t* surface, int x, int y)
{
    // cairo needs a flush before its surface memory is read directly, or recent drawing may not
    // have reached it.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // ARGB32 pixels are native-endian 32-bit words with alpha in the top byte, so reading whole
    // words gives the same channel order on any byte order.
    const auto argb = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    const std::uint8_t a = argb >> 24;
    auto unmultiply = [a](std::uint32_t c) {
        // Rounded division undoes the premultiply: a = 128, c = 64 gives (16320 + 64) / 128 = 128;
        // alpha 0 gives 0.
        return static_cast<std::uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a);
    };
    return {unmultiply((argb >> 16) & 0xff), unmultiply((argb >> 8) & 0xff), unmultiply(argb & 0xff), a};
}

} // namespace

rgba pixel(COffscreenContext* context, int x, int y)
{
    return read(context->getSurface(), x, y);
}

bool same_pixels(COffscreenContext* a, COffscreenContext* b)
{
    cairo_surface_t* sa = a->getSurface();
    cairo_surface_t* sb = b->getSurface();
    const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
    if (w != cairo_image_surface_get_width(sb) || h != cairo_image_surface_get_height(sb))
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(read(sa, x, y) == read(sb, x, y)))
                return false;
    return true;
}

testing::AssertionResult matches_reference(COffscreenContext* context, const std::string& name)
{
    return test_images::matches_reference(context->getSurface(),
                                          std::filesystem::path(WIDGETS_REFERENCE_DIR) / (name + ".png"),
                                          {.channel = 40, .failing_fraction = 0.005});
}

} // namespace widgets_test
