#include "offscreen_render.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "vstgui/lib/cdrawcontext.h"

namespace widgets_test {

using namespace VSTGUI;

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
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto argb = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    const std::uint8_t a = argb >> 24;
    auto unmultiply = [a](std::uint32_t c) {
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
    namespace fs = std::filesystem;
    cairo_surface_t* surface = context->getSurface();
    cairo_surface_flush(surface);
    const fs::path reference = fs::path(WIDGETS_REFERENCE_DIR) / (name + ".png");
    const fs::path actual_dir = fs::path(WIDGETS_ACTUAL_DIR);
    fs::create_directories(actual_dir);
    const fs::path actual = actual_dir / (name + ".png");
    cairo_surface_write_to_png(surface, actual.c_str());

    if (const char* update = std::getenv("TONVANE_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        cairo_surface_write_to_png(surface, reference.c_str());
        return testing::AssertionSuccess() << "reference written";
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
    if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(expected);
        return testing::AssertionFailure() << "no reference " << reference;
    }
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w != cairo_image_surface_get_width(expected) || h != cairo_image_surface_get_height(expected)) {
        cairo_surface_destroy(expected);
        return testing::AssertionFailure() << "size differs from " << reference;
    }
    long failing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const rgba a = read(surface, x, y), b = read(expected, x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            failing += d > 40 ? 1 : 0;
        }
    cairo_surface_destroy(expected);
    const double fraction = static_cast<double>(failing) / (static_cast<double>(w) * h);
    if (fraction > 0.005)
        return testing::AssertionFailure() << failing << " pixels differ from " << reference << " (render in "
                                           << actual << ")";
    return testing::AssertionSuccess();
}

} // namespace widgets_test
