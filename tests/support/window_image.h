#pragma once
// A window's pixels as the X server shows them, for screenshots that are
// compared with references or read pixel by pixel.

struct _XDisplay;
struct _cairo_surface;

namespace test_images {

// An opaque ARGB32 image of the window with its child windows; null when the
// window cannot be read. The caller destroys it (cairo_surface_destroy).
_cairo_surface* window_image(_XDisplay* display, unsigned long window);

} // namespace test_images
