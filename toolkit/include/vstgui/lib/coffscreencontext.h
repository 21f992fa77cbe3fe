#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

#include <functional>

namespace VSTGUI {

// Drawing into a bitmap of size × scaleFactor pixels.
class COffscreenContext : public CDrawContext {
public:
    // Null when a side is below 1.
    static SharedPointer<COffscreenContext> create(const CPoint& size, double scaleFactor = 1.0);

    CBitmap* getBitmap() const { return bitmap; }
    CCoord getWidth() const { return getSurfaceRect().getWidth(); }
    CCoord getHeight() const { return getSurfaceRect().getHeight(); }
    // Draws this context's bitmap into another context.
    void copyFrom(CDrawContext* pContext, CRect destRect, CPoint srcOffset = CPoint(0, 0));

    void endDraw() override;

private:
    COffscreenContext(SharedPointer<CBitmap> bitmap, _cairo_surface* surface, const CPoint& size, double scale);
    SharedPointer<CBitmap> bitmap;
};

// Renders with drawFunction into a new bitmap; null when the size is empty.
SharedPointer<CBitmap> renderBitmapOffscreen(const CPoint& size, double scaleFactor,
                                              const std::function<void(CDrawContext&)>& drawFunction);

} // namespace VSTGUI
