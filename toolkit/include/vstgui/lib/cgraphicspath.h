#pragma once

#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/vstguifwd.h"

#include <vector>

struct _cairo;

namespace VSTGUI {

// A vector path. Angles are degrees; 0 points right and 90 points down, and
// clockwise arcs sweep through increasing angles.
class CGraphicsPath : public AtomicReferenceCounted {
public:
    CGraphicsPath() = default;

    void beginSubpath(const CPoint& start);
    void addLine(const CPoint& to);
    void addBezierCurve(const CPoint& control1, const CPoint& control2, const CPoint& end);
    void addArc(const CRect& rect, double startAngle, double endAngle, bool clockwise);
    void addEllipse(const CRect& rect);
    void addRect(const CRect& rect);
    void addRoundRect(const CRect& rect, CCoord radius);
    void addPath(const CGraphicsPath& path, CGraphicsTransform* transformation = nullptr);
    void closeSubpath();

    CRect getBoundingBox() const;
    CPoint getCurrentPosition() const;
    bool hitTest(const CPoint& p, bool evenOddFilled = false, CGraphicsTransform* transform = nullptr) const;
    bool isEmpty() const { return elements.empty(); }

    // Replays the path into a cairo context (toolkit-internal).
    void addToCairo(_cairo* cr) const;

private:
    struct Element {
        enum Type { kBegin, kLine, kBezier, kArc, kClose } type = kBegin;
        CPoint p[3];
        CRect rect;
        double start = 0, end = 0;
        bool clockwise = true;
    };
    std::vector<Element> elements;
};

} // namespace VSTGUI
