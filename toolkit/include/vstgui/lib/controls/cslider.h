/*
 * Declares a slider that moves a handle bitmap along one axis, plus horizontal and vertical
 * subclasses that differ only in their default style. The range is given either as handle
 * positions iMinPos...iMaxPos or as offsetHandle plus rangeHandle. updateInternalHandleValues
 * keeps the derived sizes in step, and calculateHandleRect maps a normalised value to a handle
 * rect. Dragging uses the mouse start and start value; a ramp timer and a wheel timer handle the
 * timed parts of editing. DrawStyle bits let the slider draw itself without bitmaps.
 */
#pragma once

#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/controls/ccontrol.h"

namespace VSTGUI {

// A slider with a handle bitmap moving along one axis.
class CSlider : public CControl {
public:
    // One axis bit plus end bits; isInverseStyle reads kRight on a horizontal slider and kTop on a
    // vertical one.
    enum Style { kHorizontal = 1 << 0, kVertical = 1 << 1, kLeft = 1 << 2, kRight = 1 << 3, kTop = 1 << 4,
                 kBottom = 1 << 5 };
    // A separate bitmask from Style, set by setDrawStyle: frame, background, value bar, a bar that
    // grows from the centre, and inversion.
    enum DrawStyle { kDrawFrame = 1 << 0, kDrawBack = 1 << 1, kDrawValue = 1 << 2, kDrawValueFromCenter = 1 << 3,
                     kDrawInverted = 1 << 4 };

    // Handle positions iMinPos...iMaxPos in the parent's coordinates.
    CSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
            CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
            const int32_t style = kLeft | kHorizontal);
    // Takes the handle's start point and travel length in place of iMinPos and iMaxPos.
    CSlider(const CRect& rect, IControlListener* listener, int32_t tag, const CPoint& offsetHandle,
            int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
            const int32_t style = kLeft | kHorizontal);
    // Declared by hand rather than defaulted.
    CSlider(const CSlider& slider);
    ~CSlider() override;

    virtual void setOffsetHandle(const CPoint& val);
    CPoint getOffsetHandle() const { return offsetHandle; }
    // Forwards to setBackgroundOffset, so both setters change backgroundOffset.
    virtual void setOffset(const CPoint& val) { setBackgroundOffset(val); }
    void setBackgroundOffset(const CPoint& val) { backgroundOffset = val; }
    CPoint getBackgroundOffset() const { return backgroundOffset; }
    virtual void setStyle(int32_t style);
    int32_t getStyle() const { return style; }
    virtual void setHandle(CBitmap* pHandle);
    CBitmap* getHandle() const { return pHandle; }
    // mode defaults to UseGlobal; getEffectiveSliderMode, not getSliderMode, gives the mode
    // actually in use.
    void setSliderMode(CSliderMode mode);
    CSliderMode getSliderMode() const { return mode; }
    CSliderMode getEffectiveSliderMode() const;
    // Static, so the global mode is shared by every slider that uses UseGlobal.
    static void setGlobalMode(CSliderMode mode);
    static CSliderMode getGlobalMode();
    // Does not call setDirty; it only changes later drags.
    void setZoomFactor(float val) { zoomFactor = val; }
    float getZoomFactor() const { return zoomFactor; }

    void setDrawStyle(int32_t val) { drawStyle = val; setDirty(); }
    int32_t getDrawStyle() const { return drawStyle; }
    // These colour and width setters do not call setDirty, unlike setDrawStyle; call setDirty
    // after them to see the change.
    void setFrameWidth(CCoord width) { frameWidth = width; }
    void setFrameColor(const CColor& c) { frameColor = c; }
    void setBackColor(const CColor& c) { backColor = c; }
    void setValueColor(const CColor& c) { valueColor = c; }
    CColor getFrameColor() const { return frameColor; }
    CColor getBackColor() const { return backColor; }
    CColor getValueColor() const { return valueColor; }

    // The & result is turned into bool, so any non-zero bit gives true.
    bool isStyleHorizontal() const { return style & kHorizontal; }
    // For example, kLeft | kHorizontal gives kRight & style = 0, so not inverse, while kVertical |
    // kTop gives inverse.
    bool isInverseStyle() const { return isStyleHorizontal() ? (style & kRight) : (style & kTop); }

    // The handle rect for a normalised value, in the parent's coordinates.
    CRect calculateHandleRect(float normValue) const;

    void draw(CDrawContext* pContext) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    // The vertical wheel (and the horizontal one on horizontal sliders) steps
    // the value by the wheel increment; the edit ends 500 ms after the last tick.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    // Returns 1 if the key was handled and -1 if not, as in CView.
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    CBaseObject* newCopy() const override { return new CSlider(*this); }

protected:
    // Optionally also writes the handle rect through handleRect when that is not nullptr.
    float calculateDelta(const CPoint& where, CRect* handleRect = nullptr) const;
    void updateInternalHandleValues();
    void startRamp();
    void stopRamp();
    // Clears the wheel edit that onWheel started; wheelTimer calls it 500 ms after the last tick.
    void endWheelEdit();

    CPoint offsetHandle;
    CPoint backgroundOffset;
    SharedPointer<CBitmap> pHandle;
    int32_t style;
    // UseGlobal defers to the static global mode.
    CSliderMode mode = CSliderMode::UseGlobal;
    CCoord widthOfSlider = 1, heightOfSlider = 1;
    CCoord rangeHandle = 0, minPos = 0;
    CCoord minTmp = 0, maxTmp = 0;
    CCoord widthControl = 0, heightControl = 0;
    // A default of 10 unless setZoomFactor changes it.
    float zoomFactor = 10.f;
    int32_t drawStyle = 0;
    CCoord frameWidth = 1;
    CColor frameColor = kGreyCColor;
    CColor backColor = kBlackCColor;
    CColor valueColor = kWhiteCColor;

    // drag state
    CPoint mouseStartPoint;
    // Drag state from mouse down: the start point, values before and at the start, and the buttons
    // held.
    CCoord delta = 0;
    float oldVal = 0, startVal = 0;
    CButtonState oldButton = 0;
    CPoint rampPoint;
    SharedPointer<CVSTGUITimer> rampTimer;
    SharedPointer<CVSTGUITimer> wheelTimer;
    // True between the first wheel tick and endWheelEdit.
    bool wheelEditing = false;
};

// Horizontal slider; its default style puts the value 0 at the right end.
class CHorizontalSlider : public CSlider {
public:
    // The default style is kRight alone, with no axis bit.
    CHorizontalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                      int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                      const int32_t style = kRight);
    CHorizontalSlider(const CRect& rect, IControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                      int32_t rangeHandle, CBitmap* handle, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0), const int32_t style = kRight);
    CBaseObject* newCopy() const override { return new CHorizontalSlider(*this); }
};

// A CSlider whose constructors default the style to kBottom instead of kLeft | kHorizontal.
class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                    const int32_t style = kBottom);
    // Offset and range form; same default style kBottom.
    CVerticalSlider(const CRect& rect, IControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                    int32_t rangeHandle, CBitmap* handle, CBitmap* background,
                    const CPoint& offset = CPoint(0, 0), const int32_t style = kBottom);
    CBaseObject* newCopy() const override { return new CVerticalSlider(*this); }
};

} // namespace VSTGUI
