/*
 * Declares the cairo-backed draw context and the value types describing how it draws: draw-mode
 * flags, line styles and per-context state. Callers set colours, line style, width, font and clip
 * on the current state, and drawing calls then read that state. Transforms live on their own
 * stack, which the scoped Transform helper works on. Coordinates are logical, and the scale factor
 * given at construction maps them to surface pixels.
 */
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/crect.h"

#include <stack>
#include <utility>
#include <vector>

// Forward declarations, so this header needs no cairo include.
struct _cairo;
struct _cairo_surface;

namespace VSTGUI {

// kNonIntegralMode occupies the top four bits, apart from the low anti-aliasing value.
enum CDrawModeFlags : uint32_t {
    kAliasing = 0,
    kAntiAliasing = 1,
    kNonIntegralMode = 0xF0000000,
};

class CDrawMode {
public:
    constexpr CDrawMode(uint32_t m = kAliasing) : mode(m) {}
    // Example: kAntiAliasing | kNonIntegralMode gives 1 here, so antiAliasing() is true and
    // integralMode() is false.
    constexpr uint32_t modeIgnoringIntegralMode() const { return mode & ~kNonIntegralMode; }
    // Integral mode is on unless one of the top four bits is set.
    constexpr bool integralMode() const { return !(mode & kNonIntegralMode); }
    constexpr bool aliasing() const { return modeIgnoringIntegralMode() == kAliasing; }
    constexpr bool antiAliasing() const { return modeIgnoringIntegralMode() == kAntiAliasing; }
    // Equality ignores the integral bits, so kAntiAliasing equals kAntiAliasing |
    // kNonIntegralMode.
    constexpr bool operator==(const CDrawMode& o) const
    {
        return modeIgnoringIntegralMode() == o.modeIgnoringIntegralMode();
    }
    constexpr bool operator!=(const CDrawMode& o) const { return !(*this == o); }
    // The raw mode, including the integral bits.
    constexpr uint32_t operator()() const { return mode; }

private:
    uint32_t mode;
};

class CLineStyle {
public:
    enum LineCap { kLineCapButt = 0, kLineCapRound, kLineCapSquare };
    enum LineJoin { kLineJoinMiter = 0, kLineJoinRound, kLineJoinBevel };
    using CoordVector = std::vector<CCoord>;

    // The defaults give a solid, butt-capped, mitre-joined line with no dashes; the dash vector is
    // moved in, not copied.
    CLineStyle(LineCap cap = kLineCapButt, LineJoin join = kLineJoinMiter, CCoord dashPhase = 0,
               CoordVector dashLengths = {})
        : cap(cap), join(join), dashPhase(dashPhase), dashLengths(std::move(dashLengths))
    {
    }
    LineCap getLineCap() const { return cap; }
    LineJoin getLineJoin() const { return join; }
    CCoord getDashPhase() const { return dashPhase; }
    const CoordVector& getDashLengths() const { return dashLengths; }
    void setLineCap(LineCap c) { cap = c; }
    void setLineJoin(LineJoin j) { join = j; }
    void setDashPhase(CCoord p) { dashPhase = p; }
    // This non-const overload lets callers edit the dash lengths in place.
    CoordVector& getDashLengths() { return dashLengths; }
    // Compares every field, including the dash lengths element by element.
    bool operator==(const CLineStyle& o) const
    {
        return cap == o.cap && join == o.join && dashPhase == o.dashPhase && dashLengths == o.dashLengths;
    }

private:
    LineCap cap;
    LineJoin join;
    CCoord dashPhase;
    CoordVector dashLengths;
};

// Defined elsewhere; kLineSolid is also the default line style of State.
extern const CLineStyle kLineSolid;
extern const CLineStyle kLineOnOffDash;

// Drawing on a cairo surface in logical coordinates; the surface's scale
// factor maps them to pixels.
class CDrawContext : public AtomicReferenceCounted {
public:
    using LinePair = std::pair<CPoint, CPoint>;
    using LineList = std::vector<LinePair>;
    using PointList = std::vector<CPoint>;
    // The two fill modes differ only in the fill rule used for self-overlapping paths.
    enum PathDrawMode { kPathFilled = 0, kPathFilledEvenOdd, kPathStroked };

    // Draws on surface, whose pixel size is surfaceRect's size times scaleFactor.
    CDrawContext(_cairo_surface* surface, const CRect& surfaceRect, double scaleFactor = 1.0);
    ~CDrawContext() override;
    // Copying is deleted, so two contexts never hold the same raw surface and cr pointers.
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    virtual void beginDraw();
    virtual void endDraw();

    // Lines and shapes
    void drawLine(const LinePair& line);
    // Forwards to the pair overload.
    void drawLine(const CPoint& start, const CPoint& end) { drawLine({start, end}); }
    void drawLines(const LineList& lines);
    void drawPolygon(const PointList& polygon, const CDrawStyle drawStyle = kDrawStroked);
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void drawArc(const CRect& rect, const float startAngle, const float endAngle,
                 const CDrawStyle drawStyle = kDrawStroked);
    void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void drawPoint(const CPoint& point, const CColor& color);
    void clearRect(const CRect& rect);

    // Bitmaps: the bitmap's logical point offset lands at dest's top-left;
    // drawing is clipped to dest.
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint(0, 0), float alpha = 1.f);
    // Unlike drawBitmap, offset and alpha have no defaults here.
    void drawPlatformBitmap(IPlatformBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha);

    // Line style and width, draw mode
    void setLineStyle(const CLineStyle& style) { currentState.lineStyle = style; }
    const CLineStyle& getLineStyle() const { return currentState.lineStyle; }
    void setLineWidth(CCoord width) { currentState.lineWidth = width; }
    CCoord getLineWidth() const { return currentState.lineWidth; }
    void setDrawMode(CDrawMode mode) { currentState.drawMode = mode; }
    CDrawMode getDrawMode() const { return currentState.drawMode; }

    // Clipping, in the current coordinates
    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    // Colours
    void setFillColor(const CColor& color) { currentState.fillColor = color; }
    CColor getFillColor() const { return currentState.fillColor; }
    void setFrameColor(const CColor& color) { currentState.frameColor = color; }
    CColor getFrameColor() const { return currentState.frameColor; }
    void setFontColor(const CColor& color) { currentState.fontColor = color; }
    CColor getFontColor() const { return currentState.fontColor; }

    // Text; a size above 0 or a style other than -1 uses a modified copy of font.
    void setFont(const CFontRef font, const CCoord& size = 0, const int32_t& style = -1);
    CFontRef getFont() const { return currentState.font; }
    CCoord getStringWidth(UTF8StringPtr string);
    void drawString(UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign = kCenterText,
                    bool antialias = true);
    void drawString(UTF8StringPtr string, const CPoint& point, bool antialias = true);

    // Global state
    void setGlobalAlpha(float newAlpha) { currentState.globalAlpha = newAlpha; }
    float getGlobalAlpha() const { return currentState.globalAlpha; }
    void saveGlobalState();
    void restoreGlobalState();

    // Transforms: a scoped helper concatenates onto the current transform.
    class Transform {
    public:
        // Holds a reference to the context, so a Transform must not outlive it; the header states
        // that it concatenates onto the current transform.
        Transform(CDrawContext& context, const CGraphicsTransform& transformation);
        ~Transform();
        Transform(const Transform&) = delete;
        Transform& operator=(const Transform&) = delete;

    private:
        CDrawContext& context;
    };
    // Reads the top of transformStack, which must not be empty.
    const CGraphicsTransform& getCurrentTransform() const { return transformStack.top(); }
    void pushTransform(const CGraphicsTransform& transformation);
    void popTransform();

    // Paths
    CGraphicsPath* createGraphicsPath() { return new CGraphicsPath(); }
    CGraphicsPath* createRoundRectGraphicsPath(const CRect& size, CCoord radius);
    void drawGraphicsPath(CGraphicsPath* path, PathDrawMode mode = kPathFilled,
                          CGraphicsTransform* transformation = nullptr);
    void fillLinearGradient(CGraphicsPath* path, const CColor& startColor, const CColor& endColor,
                            const CPoint& startPoint, const CPoint& endPoint, bool evenOdd = false);

    // The factor from the constructor that maps logical coordinates to pixels.
    double getScaleFactor() const { return scaleFactor; }
    CCoord getHairlineSize() const;
    const CRect& getSurfaceRect() const { return surfaceRect; }
    _cairo_surface* getSurface() const { return surface; }
    void setBitmapInterpolationQuality(BitmapInterpolationQuality q) { interpolation = q; }

protected:
    // Defaults: white frame and font colours, black fill, solid lines of width 1 and aliased
    // drawing.
    struct State {
        SharedPointer<CFontDesc> font;
        CColor frameColor = kWhiteCColor;
        CColor fillColor = kBlackCColor;
        CColor fontColor = kWhiteCColor;
        CCoord lineWidth = 1;
        CLineStyle lineStyle = kLineSolid;
        CDrawMode drawMode = kAliasing;
        CRect clipRect;  // in surface coordinates (untransformed)
        float globalAlpha = 1.f;
    };

    // Prepares cr for one drawing operation: clip, matrix, antialiasing.
    _cairo* prepare(bool integralLines = false);
    void finish();
    void setSourceColor(const CColor& color);
    void applyLineStyle();
    CPoint pixelAlign(const CPoint& p) const;

    _cairo_surface* surface = nullptr;
    _cairo* cr = nullptr;
    CRect surfaceRect;
    double scaleFactor = 1.0;
    State currentState;
    // A stack of State values, separate from transformStack.
    std::stack<State> globalStatesStack;
    std::stack<CGraphicsTransform> transformStack;
    // Bitmap interpolation starts at kDefault until setBitmapInterpolationQuality changes it.
    BitmapInterpolationQuality interpolation = BitmapInterpolationQuality::kDefault;
    int drawDepth = 0;
};

} // namespace VSTGUI
