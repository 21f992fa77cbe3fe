/*
 * Draws onto a cairo surface while keeping its own state: clip rect, colours, line style, font,
 * global alpha and draw mode, plus a separate stack of transforms. Each drawing call brackets its
 * cairo work with prepare and finish. prepare saves the cairo state and rebuilds it from
 * currentState: the device scale, then the clip, then the top transform. finish restores it, so
 * nothing set during one call leaks into the next. The clip rect is stored after mapping through
 * the current transform, and prepare applies it before the transform, so a clip keeps its place
 * when later transforms are pushed.
 */
#include "vstgui/lib/cdrawcontext.h"

#include "vstgui/lib/cbitmap.h"

#include "font_metrics.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace VSTGUI {

// Takes its own reference on the surface, which the destructor releases. A scale of 0 or below
// becomes 1.
CDrawContext::CDrawContext(_cairo_surface* s, const CRect& rect, double scale)
    : surface(cairo_surface_reference(s)), surfaceRect(rect), scaleFactor(scale > 0 ? scale : 1.0)
{
    cr = cairo_create(surface);
    // The identity at the bottom keeps transformStack.top() valid, and popTransform never removes
    // it.
    transformStack.push(CGraphicsTransform());
    currentState.font = kSystemFont;
    currentState.clipRect = surfaceRect;
}

CDrawContext::~CDrawContext()
{
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CDrawContext::beginDraw()
{
    ++drawDepth;
}

void CDrawContext::endDraw()
{
    // The depth never goes below 0, and every endDraw flushes the surface, not just the outermost
    // one.
    if (drawDepth > 0)
        --drawDepth;
    cairo_surface_flush(surface);
}

// The parameter is ignored.
_cairo* CDrawContext::prepare(bool)
{
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, scaleFactor, scaleFactor);
    const CRect& c = currentState.clipRect;
    // Negative clip sizes are clamped to 0, so an inverted clip draws nothing.
    cairo_rectangle(cr, c.left, c.top, std::max(0.0, c.getWidth()), std::max(0.0, c.getHeight()));
    cairo_clip(cr);
    const CGraphicsTransform& t = getCurrentTransform();
    cairo_matrix_t m;
    // cairo's argument order is xx, yx, xy, yy, x0, y0, so m21 and m12 are passed crosswise.
    cairo_matrix_init(&m, t.m11, t.m21, t.m12, t.m22, t.dx, t.dy);
    cairo_transform(cr, &m);
    cairo_set_antialias(cr, currentState.drawMode.antiAliasing() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    return cr;
}

void CDrawContext::finish()
{
    // Undoes the cairo_save in prepare, so each prepare needs exactly one finish.
    cairo_restore(cr);
}

void CDrawContext::setSourceColor(const CColor& c)
{
    // Every colour is multiplied by the global alpha: a colour alpha of 0.5 under a global alpha
    // of 0.5 paints at 0.25.
    cairo_set_source_rgba(cr, c.normRed(), c.normGreen(), c.normBlue(), c.normAlpha() * currentState.globalAlpha);
}

void CDrawContext::applyLineStyle()
{
    // A width of 0 or below gives a hairline of one device pixel.
    cairo_set_line_width(cr, currentState.lineWidth > 0 ? currentState.lineWidth : getHairlineSize());
    const auto& ls = currentState.lineStyle;
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
    // The tables map the style's cap and join indices to cairo values in butt, round, square and
    // miter, round, bevel order.
    cairo_set_line_cap(cr, caps[ls.getLineCap()]);
    cairo_set_line_join(cr, joins[ls.getLineJoin()]);
    const auto& dashes = ls.getDashLengths();
    if (dashes.empty()) {
        cairo_set_dash(cr, nullptr, 0, 0);
    } else {
        std::vector<double> d;
        for (double v : dashes)
            d.push_back(v * currentState.lineWidth);
        cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), ls.getDashPhase());
    }
}

// Integral mode: endpoints on pixel centres for odd widths, so 1 px lines stay sharp.
CPoint CDrawContext::pixelAlign(const CPoint& p) const
{
    if (!currentState.drawMode.integralMode())
        return p;
    double x = p.x, y = p.y;
    cairo_user_to_device(cr, &x, &y);
    const double w = currentState.lineWidth * scaleFactor;
    const bool odd = static_cast<int>(std::round(w)) % 2 == 1;
    x = std::round(x);
    y = std::round(y);
    if (odd) {
        x += 0.5;
        y += 0.5;
    }
    cairo_device_to_user(cr, &x, &y);
    return CPoint(x, y);
}

void CDrawContext::drawLine(const LinePair& line)
{
    drawLines({line});
}

void CDrawContext::drawLines(const LineList& lines)
{
    if (lines.empty())
        return;
    // All lines go into one path and one stroke, in the frame colour.
    prepare(true);
    applyLineStyle();
    setSourceColor(currentState.frameColor);
    for (const auto& [a, b] : lines) {
        const CPoint p = pixelAlign(a), q = pixelAlign(b);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, q.x, q.y);
    }
    cairo_stroke(cr);
    finish();
}

void CDrawContext::drawPolygon(const PointList& polygon, const CDrawStyle drawStyle)
{
    // Fewer than two points draws nothing.
    if (polygon.size() < 2)
        return;
    prepare();
    // Start at the last point, as the platform backends do.
    const CPoint& last = polygon.back();
    // The path starts at the last point, and the loop returns to it, so the ring is closed.
    cairo_move_to(cr, last.x, last.y);
    for (const auto& p : polygon)
        cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    if (drawStyle != kDrawStroked) {
        setSourceColor(currentState.fillColor);
        // fill_preserve keeps the path so the stroke below can still use it.
        if (drawStyle == kDrawFilledAndStroked)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (drawStyle != kDrawFilled) {
        applyLineStyle();
        setSourceColor(currentState.frameColor);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    finish();
}

void CDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    // Normalizing swaps inverted edges so the width and height are positive.
    CRect r = CRect(rect).normalize();
    prepare();
    if (drawStyle != kDrawStroked) {
        CRect f = r;
        // Integral mode rounds the fill's corners to whole device pixels: 10.4 becomes 10, and
        // 10.6 becomes 11.
        if (currentState.drawMode.integralMode()) {
            CPoint a = f.getTopLeft(), b = f.getBottomRight();
            double ax = a.x, ay = a.y, bx = b.x, by = b.y;
            cairo_user_to_device(cr, &ax, &ay);
            cairo_user_to_device(cr, &bx, &by);
            ax = std::round(ax);
            ay = std::round(ay);
            bx = std::round(bx);
            by = std::round(by);
            cairo_device_to_user(cr, &ax, &ay);
            cairo_device_to_user(cr, &bx, &by);
            f = CRect(ax, ay, bx, by);
        }
        setSourceColor(currentState.fillColor);
        cairo_rectangle(cr, f.left, f.top, f.getWidth(), f.getHeight());
        cairo_fill(cr);
    }
    if (drawStyle != kDrawFilled) {
        // A 1 px frame lies inside the rect.
        CRect s(r.left, r.top, r.right - 1, r.bottom - 1);
        // At width 1, a rect from 0 to 10 becomes corners 0 and 9, which pixelAlign shifts to 0.5
        // and 9.5. The stroke then covers pixels 0 to 9.
        const CPoint a = pixelAlign(s.getTopLeft()), b = pixelAlign(s.getBottomRight());
        applyLineStyle();
        setSourceColor(currentState.frameColor);
        cairo_rectangle(cr, a.x, a.y, b.x - a.x, b.y - a.y);
        cairo_stroke(cr);
    }
    finish();
}

void CDrawContext::drawArc(const CRect& rect, const float startAngle, const float endAngle,
                           const CDrawStyle drawStyle)
{
    CGraphicsPath path;
    const CRect r = CRect(rect).normalize();
    // A filled arc is a wedge closed through the centre, while the stroke below traces only the
    // arc, without radial edges.
    if (drawStyle != kDrawStroked) {
        path.beginSubpath(r.getCenter());
        path.addArc(r, startAngle, endAngle, true);
        path.closeSubpath();
    } else {
        path.addArc(r, startAngle, endAngle, true);
    }
    if (drawStyle != kDrawStroked)
        drawGraphicsPath(&path, kPathFilled);
    if (drawStyle != kDrawFilled) {
        CGraphicsPath outline;
        outline.addArc(r, startAngle, endAngle, true);
        drawGraphicsPath(&outline, kPathStroked);
    }
}

void CDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle)
{
    CGraphicsPath path;
    // The same path serves both the fill and the stroke, and each drawGraphicsPath call runs its
    // own prepare and finish.
    path.addEllipse(rect);
    if (drawStyle != kDrawStroked)
        drawGraphicsPath(&path, kPathFilled);
    if (drawStyle != kDrawFilled)
        drawGraphicsPath(&path, kPathStroked);
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color)
{
    prepare();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSourceColor(color);
    // A 1×1 square centred on the point, with antialiasing off.
    cairo_rectangle(cr, point.x - 0.5, point.y - 0.5, 1, 1);
    cairo_fill(cr);
    finish();
}

void CDrawContext::clearRect(const CRect& rect)
{
    prepare();
    // CLEAR makes the pixels transparent, ignoring colour and alpha; it still respects the clip.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_fill(cr);
    finish();
}

void CDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
    if (bitmap)
        bitmap->draw(this, dest, offset, alpha);
}

void CDrawContext::drawPlatformBitmap(IPlatformBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
    if (!bitmap || !bitmap->getSurface() || dest.isEmpty())
        return;
    prepare();
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    const double s = bitmap->getScaleFactor() > 0 ? bitmap->getScaleFactor() : 1.0;
    // Places the source offset at the destination's top-left. With dest.left 50 and offset.x 10,
    // source x 10 lands at 50. Scaling by 1/s turns pixels into logical units, so 200 pixels at
    // 2.0 cover 100.
    cairo_translate(cr, dest.left - offset.x, dest.top - offset.y);
    cairo_scale(cr, 1.0 / s, 1.0 / s);
    cairo_set_source_surface(cr, bitmap->getSurface(), 0, 0);
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    if (interpolation == BitmapInterpolationQuality::kLow)
        filter = CAIRO_FILTER_NEAREST;
    else if (interpolation == BitmapInterpolationQuality::kMedium)
        filter = CAIRO_FILTER_BILINEAR;
    else if (interpolation == BitmapInterpolationQuality::kHigh)
        filter = CAIRO_FILTER_BEST;
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_paint_with_alpha(cr, alpha * currentState.globalAlpha);
    finish();
}

void CDrawContext::setClipRect(const CRect& clip)
{
    CRect r = clip;
    // Maps the clip through the current transform; with a pushed translation of (20, 0), a clip of
    // (0, 0, 10, 10) is stored as (20, 0, 30, 10). It replaces any earlier clip rather than
    // intersecting with it.
    getCurrentTransform().transform(r);
    currentState.clipRect = r.normalize();
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    clip = currentState.clipRect;
    // Maps the stored clip back through the inverse of the current transform, so the result is in
    // the caller's current coordinates.
    getCurrentTransform().inverse().transform(clip);
    return clip.normalize();
}

void CDrawContext::resetClipRect()
{
    currentState.clipRect = surfaceRect;
}

void CDrawContext::setFont(const CFontRef font, const CCoord& size, const int32_t& style)
{
    // With no font, drawString draws nothing and getStringWidth returns -1.
    if (!font) {
        currentState.font = nullptr;
        return;
    }
    // A size of 0 or below, or a style of -1, means the font's own value is kept. A copy is made
    // only when one of them actually changes.
    if ((size > 0 && size != font->getSize()) || (style != -1 && style != font->getStyle())) {
        // The copy leaves the caller's font unchanged, and currentState keeps the only reference
        // to it.
        auto copy = makeOwned<CFontDesc>(*font);
        if (size > 0)
            copy->setSize(size);
        if (style != -1)
            copy->setStyle(style);
        currentState.font = copy;
    } else {
        currentState.font = font;
    }
}

CCoord CDrawContext::getStringWidth(UTF8StringPtr string)
{
    if (!currentState.font)
        return -1;
    return detail::measure(*currentState.font, string).width;
}

void CDrawContext::drawString(UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign, bool antialias)
{
    if (!string || !currentState.font)
        return;
    const auto m = detail::measure(*currentState.font, string);
    // Centres the cap height on the rect: with bottom 20, height 20 and cap height 10, the
    // baseline is at 20 − (10 − 5) = 15. Without a cap height, the font size is used and the
    // result is raised by one more unit.
    CPoint p(rect.left, rect.bottom - (rect.getHeight() / 2 - m.capHeight / 2));
    if (m.capHeight <= 0)
        p.y = rect.bottom - (rect.getHeight() / 2 - currentState.font->getSize() / 2) - 1;
    if (hAlign == kRightText)
        p.x = rect.right - m.width;
    else if (hAlign == kCenterText)
        p.x = rect.left + rect.getWidth() / 2 - m.width / 2;
    drawString(string, p, antialias);
}

void CDrawContext::drawString(UTF8StringPtr string, const CPoint& point, bool)
{
    if (!string || !currentState.font)
        return;
    prepare();
    detail::selectFont(cr, *currentState.font);
    // Text is always antialiased; the antialias parameter is ignored.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    setSourceColor(currentState.fontColor);
    cairo_move_to(cr, point.x, point.y);
    std::string valid;
    cairo_show_text(cr, detail::cairoText(string, valid));
    const int32_t style = currentState.font->getStyle();
    if (style & (kUnderlineFace | kStrikethroughFace)) {
        const double w = detail::measure(*currentState.font, string).width;
        const double size = currentState.font->getSize();
        // The decoration width is size/14, with a minimum of 1. At size 14 the underline is 1 wide
        // and sits 1.68 below the baseline, and the strikethrough sits 4.2 above it.
        cairo_set_line_width(cr, std::max(1.0, size / 14));
        if (style & kUnderlineFace) {
            cairo_move_to(cr, point.x, point.y + size * 0.12);
            cairo_rel_line_to(cr, w, 0);
        }
        if (style & kStrikethroughFace) {
            cairo_move_to(cr, point.x, point.y - size * 0.3);
            cairo_rel_line_to(cr, w, 0);
        }
        cairo_stroke(cr);
    }
    finish();
}

void CDrawContext::saveGlobalState()
{
    // Saves a copy of currentState only; transforms live on transformStack, which neither call
    // touches.
    globalStatesStack.push(currentState);
}

void CDrawContext::restoreGlobalState()
{
    // Restoring with nothing saved does nothing.
    if (globalStatesStack.empty())
        return;
    currentState = globalStatesStack.top();
    globalStatesStack.pop();
}

CDrawContext::Transform::Transform(CDrawContext& context, const CGraphicsTransform& transformation)
    : context(context)
{
    // Scoped helper: pushes a transform on construction and pops it on destruction.
    context.pushTransform(transformation);
}

CDrawContext::Transform::~Transform()
{
    context.popTransform();
}

void CDrawContext::pushTransform(const CGraphicsTransform& transformation)
{
    // Composes the new transform with the current top, so nested pushes accumulate.
    transformStack.push(transformStack.top() * transformation);
}

void CDrawContext::popTransform()
{
    // The base entry stays, so unbalanced pops leave the identity in place.
    if (transformStack.size() > 1)
        transformStack.pop();
}

CGraphicsPath* CDrawContext::createRoundRectGraphicsPath(const CRect& size, CCoord radius)
{
    auto* path = createGraphicsPath();
    path->addRoundRect(size, radius);
    return path;
}

void CDrawContext::drawGraphicsPath(CGraphicsPath* path, PathDrawMode mode, CGraphicsTransform* transformation)
{
    if (!path)
        return;
    prepare();
    // The optional transformation is applied on top of the current transform, for this path only.
    if (transformation) {
        cairo_matrix_t m;
        const auto& t = *transformation;
        cairo_matrix_init(&m, t.m11, t.m21, t.m12, t.m22, t.dx, t.dy);
        cairo_transform(cr, &m);
    }
    path->addToCairo(cr);
    if (mode == kPathStroked) {
        applyLineStyle();
        setSourceColor(currentState.frameColor);
        cairo_stroke(cr);
    } else {
        // Any mode other than kPathStroked fills; kPathFilledEvenOdd selects the even-odd rule,
        // and every other fill mode uses winding.
        cairo_set_fill_rule(cr, mode == kPathFilledEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSourceColor(currentState.fillColor);
        cairo_fill(cr);
    }
    finish();
}

void CDrawContext::fillLinearGradient(CGraphicsPath* path, const CColor& c0, const CColor& c1,
                                      const CPoint& startPoint, const CPoint& endPoint, bool evenOdd)
{
    if (!path)
        return;
    prepare();
    path->addToCairo(cr);
    // Gradient endpoints are in the path's coordinates, after the current transform.
    cairo_pattern_t* p = cairo_pattern_create_linear(startPoint.x, startPoint.y, endPoint.x, endPoint.y);
    const float a = currentState.globalAlpha;
    cairo_pattern_add_color_stop_rgba(p, 0, c0.normRed(), c0.normGreen(), c0.normBlue(), c0.normAlpha() * a);
    cairo_pattern_add_color_stop_rgba(p, 1, c1.normRed(), c1.normGreen(), c1.normBlue(), c1.normAlpha() * a);
    cairo_set_source(cr, p);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    finish();
}

CCoord CDrawContext::getHairlineSize() const
{
    const double sx = std::abs(getCurrentTransform().m11);
    // One device pixel in user units, from the x scale only: at scale 2 the hairline is 0.5. An x
    // scale of 0 is treated as 1.
    return 1.0 / (scaleFactor * (sx > 0 ? sx : 1.0));
}

} // namespace VSTGUI
