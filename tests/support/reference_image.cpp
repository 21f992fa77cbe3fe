/*
 * Compares a cairo image surface, or a VSTGUI bitmap's surface, with a PNG reference. When
 * TONVANE_UPDATE_REFERENCES is "1", the render overwrites the reference and the check passes.
 * Otherwise the reference is loaded and the sizes must match. Both images are then converted to
 * ARGB32 and compared pixel by pixel, and a pixel fails when its largest channel difference
 * exceeds the tolerance. The check fails when failing pixels exceed the allowed fraction; a
 * missing reference, a size mismatch and a failed comparison each save the render under the actual
 * directory.
 */
#include "reference_image.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "vstgui/lib/cbitmap.h"

namespace test_images {

namespace fs = std::filesystem;

namespace {

using surface_ptr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

bool updating()
{
    // Only the exact text "1" switches to updating, so "true" or "0" compare as usual.
    const char* update = std::getenv("TONVANE_UPDATE_REFERENCES");
    return update && std::string(update) == "1";
}

// Written under a name of this process first, so suites running side by side
// never leave a half-written file behind.
bool write_png(cairo_surface_t* surface, const fs::path& path)
{
    std::error_code ec;
    // The error_code overloads keep filesystem errors from throwing; failure shows only through
    // the returned bool.
    fs::create_directories(path.parent_path(), ec);
    // For example, a reference "main.png" and process 1234 give "main.png.1234.part".
    const fs::path partial = path.string() + "." + std::to_string(getpid()) + ".part";
    if (cairo_surface_write_to_png(surface, partial.c_str()) != CAIRO_STATUS_SUCCESS) {
        fs::remove(partial, ec);
        return false;
    }
    // The rename's error alone decides the result.
    fs::rename(partial, path, ec);
    return !ec;
}

testing::AssertionResult failure(cairo_surface_t* rendered, const fs::path& reference, const std::string& what)
{
    // The render is saved beside other actual renders, not over the reference.
    const fs::path actual = actual_path(reference);
    auto result = testing::AssertionFailure() << what;
    if (write_png(rendered, actual))
        result << "; render saved as " << actual;
    else
        result << "; cannot save the render as " << actual;
    return result;
}

// A copy in ARGB32 whatever the source's format (PNGs without alpha load as
// RGB24, whose spare byte is undefined).
surface_ptr as_argb(cairo_surface_t* source)
{
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    // The copy has the source's width and height, in ARGB32.
    surface_ptr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    cairo_t* cr = cairo_create(copy.get());
    // SOURCE replaces the destination's pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushed so that the raw pixel data can be read directly.
    cairo_surface_flush(copy.get());
    return copy;
}

} // namespace

fs::path actual_path(const fs::path& reference)
{
    // Keeps only the reference's last folder and file name, for example refs/editor/main.png maps
    // to editor/main.png under the actual directory.
    return fs::path(TONVANE_TEST_ACTUAL_DIR) / reference.parent_path().filename() / reference.filename();
}

testing::AssertionResult matches_reference(cairo_surface_t* rendered, const fs::path& reference, tolerance allowed)
{
    // Only a valid image surface has pixel memory that can be written or read.
    if (!rendered || cairo_surface_status(rendered) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(rendered) != CAIRO_SURFACE_TYPE_IMAGE)
        return testing::AssertionFailure() << "no image rendered for " << reference;
    // Pending drawing must reach memory before the PNG is written or the bytes are compared.
    cairo_surface_flush(rendered);
    if (updating()) {
        if (!write_png(rendered, reference))
            return testing::AssertionFailure() << "cannot write " << reference;
        return testing::AssertionSuccess() << "reference written to " << reference;
    }

    surface_ptr loaded(cairo_image_surface_create_from_png(reference.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(loaded.get()) != CAIRO_STATUS_SUCCESS)
        return failure(rendered, reference, "no reference " + reference.string());
    const int w = cairo_image_surface_get_width(rendered), h = cairo_image_surface_get_height(rendered);
    const int rw = cairo_image_surface_get_width(loaded.get()), rh = cairo_image_surface_get_height(loaded.get());
    // Sizes are checked before the loop, which indexes both images with the render's width and
    // height.
    if (w != rw || h != rh)
        return failure(rendered, reference,
                       "render is " + std::to_string(w) + "x" + std::to_string(h) + ", reference " +
                           reference.string() + " is " + std::to_string(rw) + "x" + std::to_string(rh));
    // Both images are converted, so their bytes share one layout; their strides may still differ,
    // hence sa and sb.
    const surface_ptr actual = as_argb(rendered), expected = as_argb(loaded.get());
    const unsigned char* a = cairo_image_surface_get_data(actual.get());
    const unsigned char* b = cairo_image_surface_get_data(expected.get());
    const int sa = cairo_image_surface_get_stride(actual.get()), sb = cairo_image_surface_get_stride(expected.get());
    long failing = 0;
    int largest = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int d = 0;
            for (int c = 0; c < 4; ++c)
                d = std::max(d, std::abs(a[y * sa + x * 4 + c] - b[y * sb + x * 4 + c]));
            largest = std::max(largest, d);
            if (d > allowed.channel) {
                // The first failing pixel in row order is kept for the message.
                if (failing++ == 0)
                    first_x = x, first_y = y;
            }
        }
    const long total = static_cast<long>(w) * h;
    // For example, with 10000 pixels and a fraction of 0.001, up to 10 failing pixels still pass.
    if (failing > allowed.failing_fraction * static_cast<double>(total)) {
        std::ostringstream what;
        what << failing << " of " << total << " pixels differ from " << reference << " by more than "
             << allowed.channel << " (" << allowed.failing_fraction * 100 << " % may); largest difference "
             << largest << ", first at " << first_x << "," << first_y;
        return failure(rendered, reference, what.str());
    }
    // Even a passing check reports how many pixels exceeded the tolerance and the largest
    // difference.
    return testing::AssertionSuccess() << failing << " pixels beyond tolerance, largest difference " << largest;
}

testing::AssertionResult matches_reference(VSTGUI::CBitmap* rendered, const fs::path& reference, tolerance allowed)
{
    // A bitmap without a platform bitmap has no surface; otherwise the work goes to the surface
    // overload.
    if (!rendered || !rendered->getPlatformBitmap())
        return testing::AssertionFailure() << "no bitmap rendered for " << reference;
    return matches_reference(rendered->getPlatformBitmap()->getSurface(), reference, allowed);
}

} // namespace test_images
