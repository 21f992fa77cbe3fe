/*
 * Free helpers behind CQVImagePreview. They map the toolkit's pixel format to the converter's
 * order, build an opaque bitmap from an image, scale a bitmap's logical size to a view, and give
 * the enclosing scroll view its first zoom.
 */
#include "CQVImagePreview.h"

#include "CQVScrollView.h"
#include "zoom_geometry.h"

namespace qv1 {

using namespace VSTGUI;

// Any format not listed is treated as ARGB.
preview_pixels::pixel_order preview_pixel_order(IPlatformBitmapPixelAccess::PixelFormat format)
{
    switch (format) {
    case IPlatformBitmapPixelAccess::kRGBA:
        return preview_pixels::pixel_order::rgba;
    case IPlatformBitmapPixelAccess::kABGR:
        return preview_pixels::pixel_order::abgr;
    case IPlatformBitmapPixelAccess::kBGRA:
        return preview_pixels::pixel_order::bgra;
    case IPlatformBitmapPixelAccess::kARGB:
    default:
        return preview_pixels::pixel_order::argb;
    }
}

void fit_preview_bitmap(CBitmap* bitmap, const CRect& size)
{
    IPlatformBitmap* pixels = bitmap ? bitmap->getPlatformBitmap() : nullptr;
    if (!pixels)
        return;
    const CPoint p = pixels->getSize();
    // A logical size is the pixel size divided by the scale factor. A fit of 0.5 therefore gives a
    // factor of 2, so a 1000-pixel-wide bitmap is laid out 500 wide.
    const double s = preview_pixels::fit_scale(size.getWidth(), size.getHeight(), p.x, p.y);
    // A view without area keeps the bitmap's factor rather than dividing by zero.
    if (s > 0.0)
        pixels->setScaleFactor(1.0 / s);
}

SharedPointer<CBitmap> make_preview_bitmap(const image& picture, const CRect& view_size)
{
    auto bitmap = makeOwned<CBitmap>(CPoint(static_cast<double>(picture.width), static_cast<double>(picture.height)));
    IPlatformBitmap* pixels = bitmap->getPlatformBitmap();
    if (!pixels)
        return nullptr;
    // Pixels are written only while the lock holds, using the access's own row stride and byte
    // order.
    if (auto access = pixels->lockPixels(true)) {
        preview_pixels::convert_rows(picture, access->getAddress(), access->getBytesPerRow(),
                                     preview_pixel_order(access->getPixelFormat()));
    }
    fit_preview_bitmap(bitmap, view_size);
    return bitmap;
}

void set_first_preview_zoom(CView* preview, const image& picture)
{
    // The preview sits in an inner container whose parent is the scroll view, so the grandparent
    // is checked. A zoom above 0 means one was already set, so only the first image sets it.
    CView* inner = preview->getParentView();
    auto* scroll = dynamic_cast<CQVScrollView*>(inner ? inner->getParentView() : nullptr);
    if (!scroll || scroll->getZoom() > 0.0)
        return;
    const CRect& r = preview->getViewSize();
    const double fit = preview_pixels::fit_scale(r.getWidth(), r.getHeight(), static_cast<double>(picture.width),
                                                 static_cast<double>(picture.height));
    // An image without pixels leaves the zoom unset for the next one.
    if (fit <= 0.0)
        return;
    scroll->setZoom(zoom_geometry::fit_fraction * fit);
    scroll->updateZoom();
}

} // namespace qv1
