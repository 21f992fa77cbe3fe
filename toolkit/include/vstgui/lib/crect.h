/*
 * Defines CRect, stored as its four edges rather than as origin and size. Most changes are made in
 * place and return *this for chaining. Nothing keeps left <= right or top <= bottom; normalize
 * restores that order, and isEmpty treats a reversed rect as empty. The tests treat points as
 * half-open but count touching rects as overlapping.
 */
#pragma once

#include "vstgui/lib/cpoint.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

// A rectangle as (left, top, right, bottom); contains points half-open.
struct CRect {
    constexpr CRect(CCoord l = 0, CCoord t = 0, CCoord r = 0, CCoord b = 0) : left(l), top(t), right(r), bottom(b) {}
    // For example, origin (10, 20) and size (30, 40) give left 10, top 20, right 40, bottom 60.
    constexpr CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
    {
    }

    CCoord left;
    CCoord top;
    CCoord right;
    CCoord bottom;

    constexpr bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const CRect& o) const { return !(*this == o); }

    // Negative if the rect is reversed; no normalizing is done here.
    constexpr CCoord getWidth() const { return right - left; }
    constexpr CCoord getHeight() const { return bottom - top; }
    CRect& setWidth(CCoord w)
    {
        right = left + w;
        return *this;
    }
    CRect& setHeight(CCoord h)
    {
        bottom = top + h;
        return *this;
    }
    constexpr CPoint getTopLeft() const { return {left, top}; }
    constexpr CPoint getTopRight() const { return {right, top}; }
    constexpr CPoint getBottomLeft() const { return {left, bottom}; }
    constexpr CPoint getBottomRight() const { return {right, bottom}; }
    constexpr CPoint getSize() const { return {getWidth(), getHeight()}; }
    // For example, (0, 0, 10, 5) has its centre at (5, 2.5).
    constexpr CPoint getCenter() const { return {left + getWidth() / 2, top + getHeight() / 2}; }
    CRect& setTopLeft(const CPoint& p)
    {
        left = p.x;
        top = p.y;
        return *this;
    }
    CRect& setBottomRight(const CPoint& p)
    {
        right = p.x;
        bottom = p.y;
        return *this;
    }
    CRect& setSize(const CPoint& s)
    {
        setWidth(s.x);
        return setHeight(s.y);
    }
    CRect& offset(CCoord x, CCoord y)
    {
        left += x;
        right += x;
        top += y;
        bottom += y;
        return *this;
    }
    CRect& offset(const CPoint& p) { return offset(p.x, p.y); }
    CRect& offsetInverse(const CPoint& p) { return offset(-p.x, -p.y); }
    // Keeps the width and height and only moves the rect.
    CRect& moveTo(CCoord x, CCoord y)
    {
        const CCoord w = getWidth(), h = getHeight();
        left = x;
        top = y;
        right = x + w;
        bottom = y + h;
        return *this;
    }
    CRect& moveTo(const CPoint& p) { return moveTo(p.x, p.y); }
    CRect& originize() { return moveTo(0, 0); }
    // A positive value shrinks each side: (0, 0, 100, 50).inset(10, 5) gives (10, 5, 90, 45). A
    // large value can reverse the rect.
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    CRect& inset(const CPoint& p) { return inset(p.x, p.y); }
    CRect& extend(CCoord dx, CCoord dy) { return inset(-dx, -dy); }
    CRect& extend(const CPoint& p) { return extend(p.x, p.y); }
    // Swaps only the edges that are out of order; the result covers the same area.
    CRect& normalize()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        return *this;
    }
    // Clamps each edge into r. std::max keeps clamp's low bound not above its high bound even when
    // r is reversed. For example, (-10, 0, 50, 20) bounded by (0, 0, 40, 40) gives (0, 0, 40, 20);
    // a rect fully outside collapses onto an edge of r.
    CRect& bound(const CRect& r)
    {
        left = std::clamp(left, r.left, std::max(r.left, r.right));
        right = std::clamp(right, r.left, std::max(r.left, r.right));
        top = std::clamp(top, r.top, std::max(r.top, r.bottom));
        bottom = std::clamp(bottom, r.top, std::max(r.top, r.bottom));
        return *this;
    }
    // Has no empty check, so an empty rect still widens the result to reach its edges.
    CRect& unite(const CRect& r)
    {
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    // Floors the left and top edges and ceils the right and bottom, so the rect grows outward:
    // (0.5, 0.5, 10.2, 10.7) becomes (0, 0, 11, 11).
    CRect& makeIntegral()
    {
        left = std::floor(left);
        top = std::floor(top);
        right = std::ceil(right);
        bottom = std::ceil(bottom);
        return *this;
    }
    // Moves the rect so its centre matches the centre of r; its size stays the same.
    CRect& centerInside(const CRect& r)
    {
        const CPoint c = r.getCenter();
        return moveTo(c.x - getWidth() / 2, c.y - getHeight() / 2);
    }
    // Zero or negative width or height both count as empty.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    // The right and bottom edges are outside: (0, 0, 10, 10) contains (9.9, 0) but not (10, 0).
    constexpr bool pointInside(const CPoint& p) const
    {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    // Touching edges count as overlapping.
    constexpr bool rectOverlap(const CRect& r) const
    {
        // For example, (0, 0, 10, 10) and (10, 0, 20, 10) share only an edge and still return
        // true.
        return right >= r.left && left <= r.right && bottom >= r.top && top <= r.bottom;
    }
};

} // namespace VSTGUI
