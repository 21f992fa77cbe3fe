/*
 * Implements a scrollbar whose value from 0 to 1 places the scroller in a track inset 2 pixels
 * from the view. calculateScrollerLength derives the scroller's length from the ratio of the view
 * size to scrollSize and positions scrollerRect from the value; drawing and hit tests call it
 * first so the rect is current. Dragging the scroller maps mouse travel to the value, a click on
 * the track pages by one scroller length at once and then repeatedly from a timer, and the wheel
 * steps by the wheel increment. A value change is followed by onVisualChange, valueChanged and
 * invalid, and mouse interaction is wrapped in beginEdit and endEdit.
 */
#include "vstgui/lib/controls/cscrollbar.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cvstguitimer.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CScrollbar::CScrollbar(const CRect& size, IControlListener* listener, int32_t tag, ScrollbarDirection style,
                       const CRect& scrollSize)
    : CControl(size, listener, tag), direction(style), scrollSize(scrollSize)
{
    setTransparency(true);
    // With 0.05, twenty wheel units move the scroller from one end to the other.
    setWheelInc(0.05f);
    calculateScrollerLength();
}

CScrollbar::~CScrollbar() = default;

void CScrollbar::setScrollSize(const CRect& ssize)
{
    // An unchanged size returns early, so it causes no recalculation or redraw.
    if (scrollSize == ssize)
        return;
    scrollSize = ssize;
    onVisualChange();
}

CRect CScrollbar::getScrollerArea() const
{
    CRect r = getViewSize();
    r.inset(2, 2);
    return r;
}

void CScrollbar::calculateScrollerLength()
{
    const bool horizontal = direction == kHorizontal;
    const CCoord viewLength = horizontal ? getViewSize().getWidth() : getViewSize().getHeight();
    const CCoord scrollLength = horizontal ? scrollSize.getWidth() : scrollSize.getHeight();
    // factor is the visible fraction; e.g. a view height of 100 over a scrollSize height of 400
    // gives 0.25, so the scroller is 25 long.
    CCoord factor = scrollLength > 0 ? viewLength / scrollLength : 1;
    // When everything fits (factor 1 or more) or scrollSize is empty, the length becomes 0, which
    // turns off drawing the scroller, clicks and the wheel.
    if (factor >= 1)
        factor = 0;
    scrollerLength = viewLength * factor;
    // Raising short scrollers to 8 keeps them grabbable; a length of 0 is left alone.
    if (scrollerLength > 0 && scrollerLength < 8)
        scrollerLength = 8;
    const CRect area = getScrollerArea();
    if (horizontal) {
        const CCoord room = area.getWidth() - scrollerLength;
        // The room is how far the scroller can travel; e.g. area width 96, scroller 24 and value
        // 0.5 put the start at left + 36.
        const CCoord start = area.left + getValue() * room;
        scrollerRect = CRect(start, area.top, start + scrollerLength, area.bottom);
    } else {
        const CCoord room = area.getHeight() - scrollerLength;
        const CCoord start = area.top + getValue() * room;
        scrollerRect = CRect(area.left, start, area.right, start + scrollerLength);
    }
}

void CScrollbar::onVisualChange()
{
    calculateScrollerLength();
    setDirty();
}

void CScrollbar::setViewSize(const CRect& newSize, bool inv)
{
    CControl::setViewSize(newSize, inv);
    // The scroller length depends on the view size, so it is recomputed after a resize.
    calculateScrollerLength();
}

void CScrollbar::draw(CDrawContext* pContext)
{
    // Recomputed on each draw so scrollerRect follows the value even when setValue was called from
    // outside.
    calculateScrollerLength();
    pContext->saveGlobalState();
    pContext->setDrawMode(kAliasing);
    pContext->setLineWidth(1);
    // In overlay style only the scroller is drawn, with no background or frame rect.
    if (!overlayStyle) {
        pContext->setFillColor(backgroundColor);
        pContext->setFrameColor(frameColor);
        pContext->drawRect(getViewSize(), kDrawFilledAndStroked);
    }
    if (scrollerLength > 0) {
        const CCoord thickness = direction == kHorizontal ? scrollerRect.getHeight() : scrollerRect.getWidth();
        // The radius is at most 4 and shrinks on thin scrollers; e.g. thickness 6 gives 1, while
        // thickness 4 or less gives 0 or less and a plain rect.
        const CCoord radius = std::min<CCoord>(4, thickness / 2 - 2);
        pContext->setFillColor(scrollerColor);
        pContext->setFrameColor(frameColor);
        if (radius > 0) {
            pContext->setDrawMode(kAntiAliasing);
            SharedPointer<CGraphicsPath> path = owned(pContext->createRoundRectGraphicsPath(scrollerRect, radius));
            pContext->drawGraphicsPath(path, CDrawContext::kPathFilled);
            pContext->drawGraphicsPath(path, CDrawContext::kPathStroked);
        } else {
            pContext->drawRect(scrollerRect, kDrawFilledAndStroked);
        }
    }
    pContext->restoreGlobalState();
    setDirty(false);
}

CMouseEventResult CScrollbar::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Only a plain left click works, and with no scroller nothing can move; the result asks for no
    // further move or up events.
    if (buttons() != kLButton || scrollerLength == 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    calculateScrollerLength();
    startPoint = where;
    if (scrollerRect.pointInside(where)) {
        scrolling = true;
        // The drag works from the scroller rect and click point saved here, so movement is
        // relative and the scroller doesn't jump to the pointer.
        startScrollerRect = scrollerRect;
        beginEdit();
        return kMouseEventHandled;
    }
    // A click on the track pages toward it, repeating while held.
    scrolling = false;
    timerPoint = where;
    beginEdit();
    // The first page happens at once; the timer repeats it after 250 ms and then every 80 ms.
    doStepping();
    timer = owned(new CVSTGUITimer(
        [this](CVSTGUITimer* t) {
            // After the first fire the interval drops to 80 ms; later fires find it already set.
            if (t->getFireTime() != 80)
                t->setFireTime(80);
            doStepping();
        },
        250, true));
    return kMouseEventHandled;
}

void CScrollbar::doStepping()
{
    const CRect area = getScrollerArea();
    const CCoord areaLength = direction == kHorizontal ? area.getWidth() : area.getHeight();
    if (areaLength <= 0)
        return;
    // The page size is the scroller's share of the track, taken before recalculating; e.g. a
    // scroller of 24 in a track of 96 pages by 0.25.
    const float page = static_cast<float>(scrollerLength / areaLength);
    calculateScrollerLength();
    // Once the scroller covers the held point the timer is released, so paging stops there instead
    // of stepping back and forth across it.
    if (scrollerRect.pointInside(timerPoint)) {
        timer = nullptr;
        return;
    }
    // Direction is judged against the scroller's leading edge: a point past it pages forward,
    // otherwise backward.
    const bool forward = direction == kHorizontal ? timerPoint.x > scrollerRect.left : timerPoint.y > scrollerRect.top;
    // Clamped to 0..1, and nothing is reported when the value is already at that end.
    const float newValue = std::clamp(getValue() + (forward ? page : -page), 0.f, 1.f);
    if (newValue != getValue()) {
        setValue(newValue);
        onVisualChange();
        valueChanged();
        invalid();
    }
}

CMouseEventResult CScrollbar::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!isEditing())
        return kMouseEventNotHandled;
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    // While paging, a move only changes the point the timer pages toward.
    if (!scrolling) {
        timerPoint = where;
        return kMouseEventHandled;
    }
    const CRect area = getScrollerArea();
    CCoord newPos;
    CCoord room;
    if (direction == kHorizontal) {
        // newPos is the scroller's new start relative to the track; e.g. it started 40 in, the
        // mouse moved +12, newPos is 52, and with room 72 the value is about 0.72.
        newPos = startScrollerRect.left + (where.x - startPoint.x) - area.left;
        room = area.getWidth() - scrollerLength;
    } else {
        newPos = startScrollerRect.top + (where.y - startPoint.y) - area.top;
        room = area.getHeight() - scrollerLength;
    }
    // A scroller that fills the track leaves no room, so the value is set to 0 rather than
    // dividing by zero.
    const float newValue = room > 0 ? std::clamp(static_cast<float>(newPos / room), 0.f, 1.f) : 0.f;
    if (newValue != getValue()) {
        setValue(newValue);
        onVisualChange();
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CScrollbar::onMouseUp(CPoint&, const CButtonState&)
{
    // Releasing the timer stops track paging; endEdit runs only if onMouseDown opened an edit.
    timer = nullptr;
    scrolling = false;
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

bool CScrollbar::onWheel(const CPoint&, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons)
{
    if (scrollerLength == 0 || !getMouseEnabled())
        return false;
    // Any modifier rejects the event, except shift combined with an inverted wheel.
    if (buttons.getModifierState() && !(buttons.isShiftSet() && buttons.isMouseWheelInverted()))
        return false;
    // Only the wheel axis matching the bar's direction is used; e.g. a vertical bar ignores X-axis
    // scrolling.
    if ((direction == kHorizontal) != (axis == kMouseWheelAxisX))
        return false;
    float d = distance;
    if (buttons.isMouseWheelInverted())
        d = -d;
    // Shift gives a tenth of the step, e.g. 0.005 with the default 0.05.
    const float inc = buttons.isShiftSet() ? getWheelInc() * 0.1f : getWheelInc();
    // A positive distance lowers the value; e.g. distance 1 at increment 0.05 moves 0.5 to 0.45.
    setValue(std::clamp(getValue() - d * inc, 0.f, 1.f));
    onVisualChange();
    valueChanged();
    invalid();
    return true;
}

} // namespace VSTGUI
