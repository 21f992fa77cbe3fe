#pragma once
// The processed preview frame: a private copy of the last image, turned into a
// bitmap on the next idle tick and painted scaled to the view. Lives inside a
// CQVScrollView, which sizes it to the image size times its zoom.

#include <memory>

#include "CQVScrollViewContentView.h"
#include "preview_pixels.h"
#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"
#include "shared/image.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cview.h"

namespace qv1 {

// The pixel order a toolkit pixel access reports, as the converter names it.
preview_pixels::pixel_order preview_pixel_order(VSTGUI::IPlatformBitmapPixelAccess::PixelFormat format);

// A bitmap of the image's size holding its pixels, opaque, logical size scaled
// to fit view_size; null when the toolkit gives no bitmap.
VSTGUI::SharedPointer<VSTGUI::CBitmap> make_preview_bitmap(const image& picture, const VSTGUI::CRect& view_size);

// Sets the bitmap's scale factor so its logical size fits size.
void fit_preview_bitmap(VSTGUI::CBitmap* bitmap, const VSTGUI::CRect& size);

// The preview sets the first zoom of the scroll view it lives in: 91 % of the fit.
void set_first_preview_zoom(VSTGUI::CView* preview, const image& picture);

template <class Editor>
class CQVImagePreview : public VSTGUI::CView, public CQVScrollViewContentView {
public:
    CQVImagePreview(const VSTGUI::CRect& size, std::weak_ptr<icomponent_v1> component_)
        : VSTGUI::CView(size), component(std::move(component_))
    {
    }
    // The copy owns a copy of the stored image, never the original's buffer.
    CQVImagePreview(const CQVImagePreview& other)
        : VSTGUI::CView(other),
          colorConversionEnabled(other.colorConversionEnabled),
          bitmapOutdated(other.bitmapOutdated),
          component(other.component)
    {
        if (other.image.data)
            copy_image(image, other.image);
    }
    ~CQVImagePreview() override = default;

    VSTGUI::CBaseObject* newCopy() const override { return new CQVImagePreview(*this); }

    void draw(VSTGUI::CDrawContext* context) override
    {
        setDirty(false);
        VSTGUI::CBitmap* bitmap = getBackground();
        if (!bitmap)
            return;
        VSTGUI::CRect where(0, 0, bitmap->getWidth(), bitmap->getHeight());
        where.centerInside(getViewSize());
        bitmap->draw(context, where, VSTGUI::CPoint(0, 0), 1.0f);
    }

    void setViewSize(const VSTGUI::CRect& size, bool invalidate = true) override
    {
        fit_preview_bitmap(getBackground(), size);
        VSTGUI::CView::setViewSize(size, invalidate);
    }

    VSTGUI::CRect getContentSize() override
    {
        return VSTGUI::CRect(0, 0, static_cast<double>(image.width), static_cast<double>(image.height));
    }

    // Stores a copy; the bitmap follows at the next updateBitmap.
    virtual void setImage(const qv1::image& source)
    {
        copy_image(image, source);
        set_first_preview_zoom(this, image);
        bitmapOutdated = true;
    }

    // Rebuilds an outdated bitmap. A rebuild skipped (hidden or fully
    // transparent view, component gone) waits for the next setImage.
    virtual void updateBitmap()
    {
        if (!bitmapOutdated)
            return;
        bitmapOutdated = false;
        const auto owner = component.lock();
        if (!owner || image.format == image_format_none || !image.data)
            return;
        if (!isAttached() || !isVisible() || getAlphaValue() <= 0.f)
            return;
        // Without a host there is nothing to convert with; the image is shown as it is.
        if (const auto host = owner->get_host(); host && colorConversionEnabled && host->has_working_color_profile())
            host->convert_to_monitor_color_profile(image);
        // A bitmap the toolkit could not make leaves the view empty rather than stale.
        setBackground(make_preview_bitmap(image, getViewSize()));
    }

    void setColorConversionEnabled(bool on) override
    {
        if (on == colorConversionEnabled)
            return;
        colorConversionEnabled = on;
        setDirty(true);
    }

    bool isColorConversionEnabled() const { return colorConversionEnabled; }
    bool isBitmapOutdated() const { return bitmapOutdated; }
    const qv1::image& getImage() const { return image; }

private:
    bool colorConversionEnabled = true;
    bool bitmapOutdated = false;
    qv1::image image;
    std::weak_ptr<icomponent_v1> component;
};

} // namespace qv1
