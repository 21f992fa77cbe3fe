/*
 * Compares a rendered VSTGUI bitmap's cairo surface with a reference PNG, pixel by pixel, and
 * returns an empty string on a match or a message saying what differs. The rendering is first
 * written as "rendered-" plus the name; with TONVANE_UPDATE_REFERENCES set to 1, it overwrites the
 * reference instead of comparing. Each pixel's largest channel difference is checked against the
 * threshold, and the count of failing pixels against the allowed fraction.
 */
#include "reference_image.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "vstgui/lib/cbitmap.h"

namespace toolbar_test {

namespace {

using surface_ptr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

bool loaded(cairo_surface_t* surface)
{
    // A null surface, or one carrying an error status, counts as not loaded.
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

} // namespace

std::string compare_with_reference(VSTGUI::CBitmap* bitmap, const std::string& name, image_tolerance tolerance)
{
    auto* platform = bitmap ? bitmap->getPlatformBitmap() : nullptr;
    if (!platform)
        return "no bitmap was rendered";
    const std::string reference_path = std::string(TOOLBAR_REFERENCE_DIR) + "/" + name;
    platform->saveAsPNG("rendered-" + name);
    // Update mode returns before any comparison, so it reports success unless the write fails.
    if (const char* update = std::getenv("TONVANE_UPDATE_REFERENCES"); update && std::string(update) == "1")
        return platform->saveAsPNG(reference_path) ? "" : "cannot write " + reference_path;

    cairo_surface_t* actual = platform->getSurface();
    surface_ptr expected(cairo_image_surface_create_from_png(reference_path.c_str()), &cairo_surface_destroy);
    if (!loaded(expected.get()))
        return "cannot read " + reference_path;
    // Flushing first makes pending drawing reach the pixel data read below.
    cairo_surface_flush(actual);
    const int width = cairo_image_surface_get_width(actual);
    const int height = cairo_image_surface_get_height(actual);
    if (width != cairo_image_surface_get_width(expected.get()) ||
        height != cairo_image_surface_get_height(expected.get()))
        return "size differs from " + reference_path;

    const unsigned char* a = cairo_image_surface_get_data(actual);
    const unsigned char* e = cairo_image_surface_get_data(expected.get());
    const int a_stride = cairo_image_surface_get_stride(actual);
    const int e_stride = cairo_image_surface_get_stride(expected.get());
    long failing = 0;
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int pixel_worst = 0;
            for (int c = 0; c < 4; ++c) {
                // Each surface uses its own stride, since row padding may differ between the two.
                const int d = std::abs(int(a[y * a_stride + x * 4 + c]) - int(e[y * e_stride + x * 4 + c]));
                pixel_worst = std::max(pixel_worst, d);
            }
            worst = std::max(worst, pixel_worst);
            if (pixel_worst > tolerance.channel_threshold)
                ++failing;
        }
    // For example, a 100×50 image has 5000 pixels; the default fraction 0.004 allows 20 failing
    // pixels, and 21 would fail.
    const double fraction = double(failing) / (double(width) * height);
    if (fraction > tolerance.failing_fraction)
        return std::to_string(failing) + " pixels differ by more than " +
               std::to_string(tolerance.channel_threshold) + " (worst " + std::to_string(worst) + ") from " +
               reference_path;
    return {};
}

} // namespace toolbar_test
