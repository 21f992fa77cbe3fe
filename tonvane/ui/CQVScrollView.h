#pragma once
// A scroll view that shows its one content view zoomed: wheel and Ctrl +/-
// zoom between 0.1 and 10 (the wheel keeps the point under the mouse in
// place), a left-button drag pans, Ctrl 0 fits the content at 91 %. It also
// carries a colour-picker mode, a magnifier of the 5 × 5 pixels around a point.

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/cscrollview.h"
#include "zoom_geometry.h"

namespace qv1 {

class CQVScrollView : public VSTGUI::CScrollView, public VSTGUI::IKeyboardHook {
public:
    using VSTGUI::CScrollView::CScrollView;
    ~CQVScrollView() override;

    // A new scroll view of the same geometry and style with this one's zoom,
    // positions and picker state; it shares the picker context. Children are
    // not copied.
    VSTGUI::CBaseObject* newCopy() const override;

    // Sizes and places the content for the current zoom.
    void updateZoom();
    double getZoom() const { return zoom; }
    // Stores the zoom; updateZoom applies it.
    void setZoom(double z) { zoom = z; }

    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const VSTGUI::CButtonState& buttons) override;
    using VSTGUI::CScrollView::onWheel;
    void setViewSize(const VSTGUI::CRect& rect, bool invalidate = true) override;
    bool attached(VSTGUI::CView* parent) override;
    bool removed(VSTGUI::CView* parent) override;

    virtual void setColorPickerEnabled(bool on);
    virtual void setColorPickerPosition(const VSTGUI::CPoint& p);
    // Keyboard hook: Ctrl with "+", "-" and "0" zooms; 1 consumes the key, -1 passes it on.
    int32_t onKeyDown(const VSTGUI::VstKeyCode& key, VSTGUI::CFrame* frame) override;
    int32_t onKeyUp(const VSTGUI::VstKeyCode& key, VSTGUI::CFrame* frame) override;
    using VSTGUI::CScrollView::onKeyDown;
    using VSTGUI::CScrollView::onKeyUp;

    const VSTGUI::CColor& getAverageColor() const { return averageColor; }
    const VSTGUI::CPoint& getPickerPosition() const { return pickerPosition; }
    const VSTGUI::CPoint& getPreviousPickerPosition() const { return previousPickerPosition; }
    bool isColorPickerEnabled() const { return colorPickerEnabled; }

private:
    void makePickerContext(const VSTGUI::CRect& size);
    VSTGUI::CRect pickerArea() const;
    void setScrollValue(VSTGUI::CScrollbar* bar, double value);
    void drawMagnifier(VSTGUI::CDrawContext* context, const VSTGUI::CColor (&samples)[25]);

    VSTGUI::CPoint pickerPosition{-1, -1};
    double zoom = 0;
    VSTGUI::CPoint previousPickerPosition{-1, -1};
    VSTGUI::CColor averageColor{255, 255, 255, 255};
    float savedHorizontalPosition = 0.5f;
    float savedVerticalPosition = 0.5f;
    float dragStartHorizontal = 0;
    float dragStartVertical = 0;
    VSTGUI::CPoint dragStart{0, 0};
    bool colorPickerEnabled = false;
    VSTGUI::SharedPointer<VSTGUI::COffscreenContext> pickerContext;
};

} // namespace qv1
