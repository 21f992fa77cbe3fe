/*
 * Pure arithmetic for the preview's zoom steps and for the scroll values that keep a zoom or a
 * drag consistent with the scroll bars. No state is shared between the functions; each result
 * depends only on its arguments.
 */
#include "zoom_geometry.h"

#include <algorithm>
#include <cmath>

namespace qv1::zoom_geometry {

double zoom_in(double zoom, double factor)
{
    // Clamped to max_zoom, so zoom 9.5 with factor 1.09 gives 10, not 10.355.
    return std::min(max_zoom, zoom * factor);
}

double zoom_out(double zoom, double factor)
{
    return std::max(min_zoom, zoom / factor);
}

double wheel_zoom(double zoom, float distance, bool shift)
{
    // Shift selects the finer wheel step.
    const double factor = shift ? wheel_fine_factor : wheel_factor;
    if (distance > 0.0f)
        return zoom_in(zoom, factor);
    if (distance < 0.0f)
        return zoom_out(zoom, factor);
    return zoom;
}

double content_offset(double new_extent, double view_extent, double old_extent, double scroll_value,
                      double other_bar_width)
{
    // Example: new extent 300 in a 500 view gives excess -200 and offset 100, which centres the
    // content.
    const double excess = new_extent - view_extent;
    if (excess < 0.0)
        return -excess / 2.0;
    // Example: scroll 0.5, old extent 1000, view 500 and bar 15 give -257.5.
    return -scroll_value * (old_extent - view_extent + other_bar_width);
}

double anchored_scroll_value(double value, double where, double old_origin, double old_extent, double new_extent,
                             double view_extent, double old_zoom, double new_zoom)
{
    // Zooming from 1 to 2 gives k = -0.5.
    const double k = old_zoom / new_zoom - 1.0;
    const double moved = value - ((where - (old_extent * value + old_origin)) * k) / (new_extent - view_extent);
    // If new_extent equals view_extent, the division makes moved non-finite, so the old value is
    // kept.
    return std::isfinite(moved) ? moved : value;
}

double dragged_scroll_value(double start_value, double delta, double content_extent, double view_extent)
{
    // Example: start 0.5, delta 100, content 1500 and view 500 give 0.4.
    const double moved = start_value - delta / (content_extent - view_extent);
    return std::isfinite(moved) ? moved : start_value;
}

} // namespace qv1::zoom_geometry
