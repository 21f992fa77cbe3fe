/*
 * Compares a rendered VSTGUI bitmap's cairo surface with a PNG on disk, byte by byte. If the
 * update variable's first character is '1', it writes the bitmap out as the new reference instead
 * of comparing. An empty string means a match or a successful write. Every other outcome returns a
 * message that names the path or the missing bitmap.
 */
#include "image_compare.h"

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "vstgui/lib/cbitmap.h"

namespace test_support {

std::string compare_with_reference(VSTGUI::CBitmap* bitmap, const std::string& name, image_tolerance tolerance)
{
    if (!bitmap || !bitmap->getPlatformBitmap())
        return "no bitmap rendered";
    const std::string path = std::string(TONVANE_UI_REFERENCE_DIR) + "/" + name;
    auto* platformBitmap = bitmap->getPlatformBitmap();
    // Only the first character is checked, so "1", "10" and "1yes" all switch to writing.
    if (const char* update = std::getenv("TONVANE_UPDATE_REFERENCES"); update && *update == '1')
        return platformBitmap->saveAsPNG(path) ? std::string() : "cannot write " + path;

    cairo_surface_t* reference = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(reference) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(reference);
        return "no reference " + path;
    }
    // The rendered surface is not destroyed here, only the reference is. The flush makes pending
    // drawing visible in the surface's data before it is read.
    cairo_surface_t* rendered = platformBitmap->getSurface();
    cairo_surface_flush(rendered);
    const int w = cairo_image_surface_get_width(reference);
    const int h = cairo_image_surface_get_height(reference);
    std::string result;
    if (w != cairo_image_surface_get_width(rendered) || h != cairo_image_surface_get_height(rendered)) {
        result = "size differs from " + path;
    } else {
        long failing = 0;
        const unsigned char* a = cairo_image_surface_get_data(reference);
        const unsigned char* b = cairo_image_surface_get_data(rendered);
        const int sa = cairo_image_surface_get_stride(reference);
        const int sb = cairo_image_surface_get_stride(rendered);
        // Each surface is read with its own stride, since the strides can differ even when the
        // sizes match.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c) {
                    // Four bytes per pixel. The first channel over the threshold counts the pixel
                    // once and stops checking its other channels.
                    if (std::abs(a[y * sa + x * 4 + c] - b[y * sb + x * 4 + c]) > tolerance.channel_threshold) {
                        ++failing;
                        break;
                    }
                }
            }
        }
        // With the default tolerance, a 100×100 image allows 0.005 × 10000 = 50 failing pixels,
        // and 51 fail it.
        if (failing > tolerance.failing_fraction_allowed * w * h)
            result = std::to_string(failing) + " of " + std::to_string(w * h) + " pixels differ from " + path;
    }
    cairo_surface_destroy(reference);
    return result;
}

} // namespace test_support
