/*
 * Provides a draw context that renders into a newly created bitmap's cairo surface.
 * renderBitmapOffscreen wraps a drawing callback in beginDraw and endDraw and hands back the
 * filled bitmap.
 */
#include "vstgui/lib/coffscreencontext.h"

#include <cairo.h>

namespace VSTGUI {

COffscreenContext::COffscreenContext(SharedPointer<CBitmap> b, _cairo_surface* surface, const CPoint& size,
                                     double scale)
    : CDrawContext(surface, CRect(0, 0, size.x, size.y), scale), bitmap(std::move(b))
{
}

SharedPointer<COffscreenContext> COffscreenContext::create(const CPoint& size, double scaleFactor)
{
    // Sizes under one pixel or a non-positive scale yield no context.
    if (size.x < 1 || size.y < 1 || scaleFactor <= 0)
        return nullptr;
    auto bitmap = makeOwned<CBitmap>(size, scaleFactor);
    auto* pb = bitmap->getPlatformBitmap();
    if (!pb)
        return nullptr;
    return owned(new COffscreenContext(bitmap, pb->getSurface(), size, scaleFactor));
}

void COffscreenContext::endDraw()
{
    CDrawContext::endDraw();
    // Flushing pushes pending cairo drawing to the surface so the bitmap can be read afterwards.
    cairo_surface_flush(getSurface());
}

void COffscreenContext::copyFrom(CDrawContext* pContext, CRect destRect, CPoint srcOffset)
{
    // Draws this context's bitmap into pContext, not the other way round.
    if (pContext && bitmap)
        bitmap->draw(pContext, destRect, srcOffset);
}

SharedPointer<CBitmap> renderBitmapOffscreen(const CPoint& size, double scaleFactor,
                                              const std::function<void(CDrawContext&)>& drawFunction)
{
    auto context = COffscreenContext::create(size, scaleFactor);
    if (!context)
        return nullptr;
    context->beginDraw();
    drawFunction(*context);
    context->endDraw();
    // Returns a separate reference to the bitmap, so it stays alive after the context is released.
    return shared(context->getBitmap());
}

} // namespace VSTGUI
