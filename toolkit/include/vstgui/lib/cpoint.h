/*
 * Defines CPoint, a pair of CCoord values used both as a position and as an offset or size. The
 * constexpr operators return new points, and the mutating ones return *this so calls can be
 * chained.
 */
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <cmath>

namespace VSTGUI {

struct CPoint {
    // Both values default to 0, so CPoint() is the origin.
    constexpr CPoint(CCoord x = 0, CCoord y = 0) : x(x), y(y) {}

    CCoord x;
    CCoord y;

    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
    constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
    // Negates both values, so p + (-p) is the origin.
    constexpr CPoint operator-() const { return {-x, -y}; }
    CPoint& operator+=(const CPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    CPoint& operator-=(const CPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    CPoint& offset(const CPoint& p) { return *this += p; }
    // The same as -= p, so offset(p) followed by offsetInverse(p) gives the start point back.
    CPoint& offsetInverse(const CPoint& p) { return *this -= p; }
    // std::round rounds halves away from zero, so (1.5, -2.5) becomes (2, -3).
    CPoint& makeIntegral()
    {
        x = std::round(x);
        y = std::round(y);
        return *this;
    }
};

} // namespace VSTGUI
