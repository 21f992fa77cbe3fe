/*
 * Holds a 2D affine map as six doubles and offers chaining, composing, inverting and applying it.
 * translate and scale change the transform in place and return *this, so calls chain left to
 * right. transform overwrites its argument and also returns it.
 */
#pragma once

#include "vstgui/lib/crect.h"

namespace VSTGUI {

// An affine transform: x' = m11 x + m12 y + dx, y' = m21 x + m22 y + dy.
struct CGraphicsTransform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    // Adds to the offset applied after the linear part, so a later scale also scales it:
    // translate(2, 0).scale(3, 1) leaves dx at 6.
    CGraphicsTransform& translate(double x, double y)
    {
        dx += x;
        dy += y;
        return *this;
    }
    CGraphicsTransform& translate(const CPoint& p) { return translate(p.x, p.y); }
    // Scales the output of the current map, offset included. From identity, scale(2, 3) maps (1,
    // 1) to (2, 3).
    CGraphicsTransform& scale(double x, double y)
    {
        m11 *= x;
        m12 *= x;
        dx *= x;
        m21 *= y;
        m22 *= y;
        dy *= y;
        return *this;
    }
    bool isInvariant() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }

    CPoint& transform(CPoint& p) const
    {
        const double x = m11 * p.x + m12 * p.y + dx;
        const double y = m21 * p.x + m22 * p.y + dy;
        p.x = x;
        p.y = y;
        return p;
    }
    // Only the two corners are mapped and the result normalized, so under a rotation or shear this
    // is the box of those two points, not the bounds of the turned rectangle.
    CRect& transform(CRect& r) const
    {
        CPoint a = r.getTopLeft(), b = r.getBottomRight();
        transform(a);
        transform(b);
        r = CRect(a.x, a.y, b.x, b.y);
        return r.normalize();
    }
    // A singular matrix (det 0) yields the identity instead of failing. Example: for scale(2, 4),
    // det is 8, so m11 is 0.5 and m22 is 0.25.
    CGraphicsTransform inverse() const
    {
        const double det = m11 * m22 - m12 * m21;
        CGraphicsTransform t;
        if (det == 0)
            return t;
        t.m11 = m22 / det;
        t.m12 = -m12 / det;
        t.m21 = -m21 / det;
        t.m22 = m11 / det;
        // The offset is the original offset run through the inverted linear part and negated, so
        // applying *this and then the inverse returns a point to itself.
        t.dx = -(t.m11 * dx + t.m12 * dy);
        t.dy = -(t.m21 * dx + t.m22 * dy);
        return t;
    }
    // (a * b) maps a point through b first, then through a.
    CGraphicsTransform operator*(const CGraphicsTransform& b) const
    {
        CGraphicsTransform r;
        r.m11 = m11 * b.m11 + m12 * b.m21;
        r.m12 = m11 * b.m12 + m12 * b.m22;
        r.m21 = m21 * b.m11 + m22 * b.m21;
        r.m22 = m21 * b.m12 + m22 * b.m22;
        r.dx = m11 * b.dx + m12 * b.dy + dx;
        r.dy = m21 * b.dx + m22 * b.dy + dy;
        return r;
    }
    // Every component is compared with exact floating ==, with no tolerance.
    bool operator==(const CGraphicsTransform& o) const
    {
        return m11 == o.m11 && m12 == o.m12 && m21 == o.m21 && m22 == o.m22 && dx == o.dx && dy == o.dy;
    }
};

} // namespace VSTGUI
