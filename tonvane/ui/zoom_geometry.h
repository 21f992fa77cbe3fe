#pragma once
// Zoom factors and scroll positions of the zoomable preview, as plain numbers.

namespace qv1::zoom_geometry {

inline constexpr double min_zoom = 0.1;
inline constexpr double max_zoom = 10.0;
// The first image, and the fit key, show the content at 91 % of the size that just fits.
inline constexpr double fit_fraction = 0.91;

inline constexpr double wheel_factor = 1.09;
inline constexpr double wheel_fine_factor = 1.05;
inline constexpr double key_factor = 1.1;
inline constexpr double key_fine_factor = 1.01;

// One step of zoom by factor: in multiplies up to max_zoom, out divides down to
// min_zoom. An unset zoom (0) stays 0 when zoomed in and becomes min_zoom when
// zoomed out.
double zoom_in(double zoom, double factor);
double zoom_out(double zoom, double factor);

// The wheel: distance > 0 zooms in, < 0 out, 0 leaves the zoom.
double wheel_zoom(double zoom, float distance, bool shift);

// Where the zoomed content starts on one axis, relative to the view. Content
// smaller than the view is centred; larger content is placed by the scroll
// value over the previous content extent (plus the other bar's width, which
// the previous layout left free).
double content_offset(double new_extent, double view_extent, double old_extent, double scroll_value,
                      double other_bar_width);

// The scroll value after a zoom from old_zoom to new_zoom that keeps the
// content point under `where` in place. old_origin and old_extent are the
// content's position and extent before the zoom. A result that is not a
// number (content as large as the view) leaves the value as it was.
double anchored_scroll_value(double value, double where, double old_origin, double old_extent, double new_extent,
                             double view_extent, double old_zoom, double new_zoom);

// The scroll value during a drag: moving right (or down) by delta lowers it.
// A content that is as large as the view leaves the value as it was.
double dragged_scroll_value(double start_value, double delta, double content_extent, double view_extent);

} // namespace qv1::zoom_geometry
