/*
 * Declares a scroll bar control whose value, 0 to 1, is the scroll position. scrollSize is the
 * scroll rect given by the owner, and calculateScrollerLength and onVisualChange derive
 * scrollerLength and scrollerRect from it and from the value. A drag stores startPoint and
 * startScrollerRect at mouse down so later moves are measured from them. A timer with timerPoint
 * drives doStepping, which moves by stepValue.
 */
#pragma once

#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/controls/ccontrol.h"

namespace VSTGUI {

// A scroll bar; its value 0...1 is the scroll position.
class CScrollbar : public CControl {
public:
    // kHorizontal is 0 and kVertical is 1; the constructor takes one of them as its style.
    enum ScrollbarDirection { kHorizontal = 0, kVertical };

    CScrollbar(const CRect& size, IControlListener* listener, int32_t tag, ScrollbarDirection style,
               const CRect& scrollSize);
    CScrollbar(const CScrollbar&) = default;
    // The destructor is defined out of line because the class owns a timer.
    ~CScrollbar() override;

    virtual void setScrollSize(const CRect& ssize);
    // No clamping: a step of 0 or less is stored as given.
    virtual void setStep(float newStep) { stepValue = newStep; }
    // Copies scrollSize into the caller's rect and returns that same rect, so the result lives as
    // long as the caller's variable.
    const CRect& getScrollSize(CRect& rect) const { return rect = scrollSize; }
    float getStep() const { return stepValue; }
    ScrollbarDirection getDirection() const { return direction; }

    void setFrameColor(const CColor& color) { frameColor = color; setDirty(); }
    void setScrollerColor(const CColor& color) { scrollerColor = color; setDirty(); }
    void setBackgroundColor(const CColor& color) { backgroundColor = color; setDirty(); }
    CColor getFrameColor() const { return frameColor; }
    CColor getScrollerColor() const { return scrollerColor; }
    CColor getBackgroundColor() const { return backgroundColor; }
    // Does not call setDirty; the new style shows at the next redraw.
    void setOverlayStyle(bool state) { overlayStyle = state; }

    // Recomputes the scroller after the value or sizes changed.
    virtual void onVisualChange();
    CRect getScrollerRect() const { return scrollerRect; }
    CCoord getScrollerLength() const { return scrollerLength; }

    void draw(CDrawContext* pContext) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    using CControl::onWheel;
    void setViewSize(const CRect& newSize, bool invalid = true) override;
    CBaseObject* newCopy() const override { return new CScrollbar(*this); }

protected:
    CRect getScrollerArea() const;
    void calculateScrollerLength();
    void doStepping();

    ScrollbarDirection direction;
    // The scroll rect given to the constructor or to setScrollSize.
    CRect scrollSize;
    CRect scrollerRect;
    CCoord scrollerLength = 0;
    float stepValue = 0.1f;
    bool overlayStyle = false;
    CColor frameColor{0, 0, 0, 255};
    CColor scrollerColor{0, 0, 255, 255};
    // Alpha 200 of 255 makes the default background partly see-through.
    CColor backgroundColor{255, 255, 255, 200};
    // drag state
    CPoint startPoint;
    CRect startScrollerRect;
    // True only while a scroller drag is in progress; mouse moves are handled by the drag code
    // only then.
    bool scrolling = false;
    CPoint timerPoint;
    // Created for repeated stepping; timerPoint keeps the position that the stepping works from.
    SharedPointer<CVSTGUITimer> timer;
};

} // namespace VSTGUI
