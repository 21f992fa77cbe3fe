/*
 * Reads a window's contents from the X server and copies them into a new cairo ARGB32 surface that
 * the caller owns. Each pixel keeps the low 24 bits of its X value as red, green and blue, with
 * alpha forced to opaque.
 */
#include "window_image.h"

#include <cstdint>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace test_images {

cairo_surface_t* window_image(Display* display, unsigned long window)
{
    // Drawing requests already sent are processed before the read.
    XSync(display, False);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(display, window, &wa))
        return nullptr;
    XImage* shot = XGetImage(display, window, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
    if (!shot)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wa.width, wa.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < wa.height; ++y)
        for (int x = 0; x < wa.width; ++x)
            *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) =
                0xff000000u | (XGetPixel(shot, x, y) & 0xffffffu);
    // Written through the raw buffer, so cairo is told the surface changed.
    cairo_surface_mark_dirty(surface);
    XDestroyImage(shot);
    return surface;
}

} // namespace test_images
