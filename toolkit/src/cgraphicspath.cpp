/*
 * Records a path as a list of elements (subpath starts, lines, cubic Béziers, elliptical arcs and
 * closes) and replays them into a cairo context only when a result is needed. The rectangle,
 * rounded-rectangle and ellipse helpers build their outlines from the primitive adders, so every
 * shape ends up as the same element kinds. addToCairo is the one replay routine. The bounding box,
 * current position and hit test each replay the path into a throwaway 1×1 image context and ask
 * cairo. Arc angles are stored in degrees and converted during replay.
 */
#include "vstgui/lib/cgraphicspath.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace VSTGUI {
namespace {

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// For an ellipse the angle seen from the centre differs from the parametric one.
double parametricAngle(double degrees, double rx, double ry)
{
    // A circle or a degenerate ellipse has no difference between the polar and the parametric
    // angle.
    if (rx == ry || rx <= 0 || ry <= 0)
        return radians(degrees);
    const double a = radians(degrees);
    // Finds the parameter t whose point (rx·cos t, ry·sin t) lies on the ray at angle a, because
    // tan t = (rx/ry)·tan a. atan2 returns it in (-π, π].
    double t = std::atan2(std::sin(a) * rx, std::cos(a) * ry);
    // Keep whole turns so that sweeps of 360° and more survive.
    const double turns = std::floor(a / (2 * std::numbers::pi));
    t += turns * 2 * std::numbers::pi;
    // Pulls t to within half a turn of a. For example, with rx=2, ry=1 and 270°: a=3π/2 and
    // atan2(-2, ~0) gives -π/2, turns is 0, and -π/2 < π/2, so t becomes 3π/2.
    if (t < a - std::numbers::pi)
        t += 2 * std::numbers::pi;
    else if (t > a + std::numbers::pi)
        t -= 2 * std::numbers::pi;
    return t;
}

void addArcToCairo(cairo_t* cr, const CRect& r, double startDeg, double endDeg, bool clockwise)
{
    const double rx = r.getWidth() / 2, ry = r.getHeight() / 2;
    // A rectangle with zero or negative width or height adds nothing to the path.
    if (rx <= 0 || ry <= 0)
        return;
    const CPoint c = r.getCenter();
    const double a0 = parametricAngle(startDeg, rx, ry);
    double a1 = parametricAngle(endDeg, rx, ry);
    // The arc is drawn on a unit circle under a translate and scale. cairo stores path points in
    // device space, so restoring the matrix afterwards keeps the elliptical shape without scaling
    // later elements. cairo_arc also joins the current point to the arc start with a line.
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, rx, ry);
    // cairo_arc sweeps by increasing angle, which is clockwise on screen because y points down.
    if (clockwise)
        cairo_arc(cr, 0, 0, 1, a0, a1);
    else
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
}

} // namespace

void CGraphicsPath::beginSubpath(const CPoint& start)
{
    Element e;
    e.type = Element::kBegin;
    e.p[0] = start;
    elements.push_back(e);
}

void CGraphicsPath::addLine(const CPoint& to)
{
    Element e;
    e.type = Element::kLine;
    e.p[0] = to;
    elements.push_back(e);
}

void CGraphicsPath::addBezierCurve(const CPoint& c1, const CPoint& c2, const CPoint& end)
{
    Element e;
    e.type = Element::kBezier;
    e.p[0] = c1;
    e.p[1] = c2;
    e.p[2] = end;
    elements.push_back(e);
}

void CGraphicsPath::addArc(const CRect& rect, double startAngle, double endAngle, bool clockwise)
{
    Element e;
    e.type = Element::kArc;
    e.rect = rect;
    e.start = startAngle;
    e.end = endAngle;
    e.clockwise = clockwise;
    elements.push_back(e);
}

void CGraphicsPath::addEllipse(const CRect& rect)
{
    const CRect r = CRect(rect).normalize();
    // Starts at the right-middle point, which is angle 0 of the arc, so no joining line is needed
    // before the full 360° sweep.
    beginSubpath(CPoint(r.right, r.top + r.getHeight() / 2));
    addArc(r, 0, 360, true);
    closeSubpath();
}

void CGraphicsPath::addRect(const CRect& rect)
{
    const CRect r = CRect(rect).normalize();
    beginSubpath(r.getTopLeft());
    addLine(r.getTopRight());
    addLine(r.getBottomRight());
    addLine(r.getBottomLeft());
    closeSubpath();
}

void CGraphicsPath::addRoundRect(const CRect& rect, CCoord radius)
{
    if (radius <= 0) {
        addRect(rect);
        return;
    }
    const CRect r = CRect(rect).normalize();
    const CCoord d = radius * 2;
    // Starts on the top edge where the top-right corner begins. Each corner arc sits in a 2·radius
    // square, and the lines cairo adds between consecutive arcs form the straight edges.
    beginSubpath(CPoint(r.right - radius, r.top));
    addArc(CRect(r.right - d, r.top, r.right, r.top + d), 270, 360, true);
    addArc(CRect(r.right - d, r.bottom - d, r.right, r.bottom), 0, 90, true);
    addArc(CRect(r.left, r.bottom - d, r.left + d, r.bottom), 90, 180, true);
    addArc(CRect(r.left, r.top, r.left + d, r.top + d), 180, 270, true);
    closeSubpath();
}

void CGraphicsPath::addPath(const CGraphicsPath& path, CGraphicsTransform* t)
{
    // Each element is a copy, so the transform changes only the appended elements and leaves the
    // source path untouched. Arc angles are kept as they are.
    for (Element e : path.elements) {
        if (t) {
            for (auto& p : e.p)
                t->transform(p);
            t->transform(e.rect);
        }
        elements.push_back(e);
    }
}

void CGraphicsPath::closeSubpath()
{
    Element e;
    e.type = Element::kClose;
    elements.push_back(e);
}

void CGraphicsPath::addToCairo(_cairo* cr) const
{
    for (const auto& e : elements) {
        switch (e.type) {
        case Element::kBegin:
            // Starting a new subpath first keeps a following arc from being joined to the previous
            // subpath's end point.
            cairo_new_sub_path(cr);
            cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Element::kLine:
            cairo_line_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Element::kBezier:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Element::kArc:
            addArcToCairo(cr, e.rect, e.start, e.end, e.clockwise);
            break;
        case Element::kClose:
            cairo_close_path(cr);
            break;
        }
    }
}

namespace {
template <class F>
auto withScratch(F&& f)
{
    // The 1×1 surface exists only to own a context for path queries. The result is taken before
    // both objects are destroyed.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    auto result = f(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return result;
}
} // namespace

CRect CGraphicsPath::getBoundingBox() const
{
    return withScratch([this](cairo_t* cr) {
        addToCairo(cr);
        double x1, y1, x2, y2;
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        return CRect(x1, y1, x2, y2);
    });
}

CPoint CGraphicsPath::getCurrentPosition() const
{
    return withScratch([this](cairo_t* cr) {
        addToCairo(cr);
        // When the path has no current point, (0, 0) is returned.
        double x = 0, y = 0;
        if (cairo_has_current_point(cr))
            cairo_get_current_point(cr, &x, &y);
        return CPoint(x, y);
    });
}

bool CGraphicsPath::hitTest(const CPoint& p, bool evenOddFilled, CGraphicsTransform* transform) const
{
    CPoint q = p;
    // The point is mapped into path space with the inverse transform rather than transforming the
    // whole path.
    if (transform)
        transform->inverse().transform(q);
    return withScratch([&](cairo_t* cr) {
        addToCairo(cr);
        cairo_set_fill_rule(cr, evenOddFilled ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        return cairo_in_fill(cr, q.x, q.y) != 0;
    });
}

} // namespace VSTGUI
