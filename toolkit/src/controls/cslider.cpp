/*
 * Implements a slider whose handle bitmap travels rangeHandle pixels along the view, horizontally
 * or vertically, with kRight or kBottom mirroring the value so that 1 sits at the start. The
 * handle geometry (minPos, rangeHandle, minTmp, maxTmp) is recomputed by
 * updateInternalHandleValues and setOffsetHandle whenever the bitmap, offset or view size change,
 * and calculateHandleRect uses it for drawing and for the ramp. Mouse handling follows the slider
 * mode, which may defer to a process-wide global mode: FreeClick jumps to the click, Touch accepts
 * only clicks on the handle, and Ramp glides toward a click off the handle on a 16 ms timer. Modes
 * other than FreeClick keep the grab offset so the handle doesn't jump. Wheel and arrow keys step
 * by the wheel increment, and a wheel edit stays open until its timer fires.
 */
#include "vstgui/lib/controls/cslider.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cvstguitimer.h"

#include <cmath>

namespace VSTGUI {
namespace {
// Shared by every slider whose mode is UseGlobal; it starts as FreeClick and setGlobalMode refuses
// UseGlobal, so getEffectiveSliderMode always yields a concrete mode.
CSliderMode globalMode = CSliderMode::FreeClick;
}

CSlider::CSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
                 CBitmap* handle, CBitmap* background, const CPoint& offset, const int32_t style)
    : CControl(size, listener, tag, background), backgroundOffset(offset), style(style)
{
    setWantsFocus(true);
    // setHandle runs first and fills in the handle size and default geometry; the lines below then
    // overwrite minPos and rangeHandle from the given absolute positions.
    setHandle(handle);
    if (isStyleHorizontal()) {
        // The given positions are absolute; minPos keeps the start relative to the view, e.g.
        // iMinPos 110 in a view at left 100 gives 10.
        minPos = iMinPos - getViewSize().left;
    } else {
        minPos = iMinPos - getViewSize().top;
    }
    // e.g. iMinPos 110 and iMaxPos 190 give a range of 80 pixels.
    rangeHandle = iMaxPos - iMinPos;
    // Recomputes minTmp and maxTmp from the minPos and rangeHandle just set.
    setOffsetHandle(CPoint(0, 0));
}

CSlider::CSlider(const CRect& rect, IControlListener* listener, int32_t tag, const CPoint& offsetHandle,
                 int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset,
                 const int32_t style)
    : CControl(rect, listener, tag, background), backgroundOffset(offset), style(style)
{
    setWantsFocus(true);
    setHandle(handle);
    // The given range is the whole track; subtracting the handle size leaves the distance the
    // handle's start can move, e.g. 200 with a 20-pixel handle gives 180.
    this->rangeHandle = rangeHandle - (isStyleHorizontal() ? widthOfSlider : heightOfSlider);
    setOffsetHandle(offsetHandle);
}

// Copies settings and handle geometry; fields for an edit in progress, such as the timers, delta
// and startVal, are not listed here.
CSlider::CSlider(const CSlider& s)
    : CControl(s),
      offsetHandle(s.offsetHandle),
      backgroundOffset(s.backgroundOffset),
      pHandle(s.pHandle),
      style(s.style),
      mode(s.mode),
      widthOfSlider(s.widthOfSlider),
      heightOfSlider(s.heightOfSlider),
      rangeHandle(s.rangeHandle),
      minPos(s.minPos),
      minTmp(s.minTmp),
      maxTmp(s.maxTmp),
      widthControl(s.widthControl),
      heightControl(s.heightControl),
      zoomFactor(s.zoomFactor),
      drawStyle(s.drawStyle),
      frameWidth(s.frameWidth),
      frameColor(s.frameColor),
      backColor(s.backColor),
      valueColor(s.valueColor)
{
}

CSlider::~CSlider()
{
    // Drops the ramp timer, whose callback refers to this slider.
    stopRamp();
}

void CSlider::setStyle(int32_t newStyle)
{
    style = newStyle;
    setDirty();
}

void CSlider::setHandle(CBitmap* handle)
{
    pHandle = handle;
    if (pHandle) {
        widthOfSlider = pHandle->getWidth();
        heightOfSlider = pHandle->getHeight();
    } else {
        // Without a bitmap the handle counts as 1 by 1 so the range arithmetic still works.
        widthOfSlider = 1;
        heightOfSlider = 1;
    }
    updateInternalHandleValues();
    setDirty();
}

void CSlider::updateInternalHandleValues()
{
    widthControl = getViewSize().getWidth();
    heightControl = getViewSize().getHeight();
    // Resets the track to start at the view's edge, discarding a minPos set by the position-based
    // constructor.
    minPos = 0;
    // The range leaves room for the handle and the offset on both ends; e.g. width 200, handle 20
    // and offset.x 5 give 200 - 30 = 170.
    if (isStyleHorizontal())
        rangeHandle = widthControl - (widthOfSlider + offsetHandle.x * 2);
    else
        rangeHandle = heightControl - (heightOfSlider + offsetHandle.y * 2);
    setOffsetHandle(offsetHandle);
}

void CSlider::setOffsetHandle(const CPoint& val)
{
    offsetHandle = val;
    if (isStyleHorizontal()) {
        // minTmp and maxTmp bound the handle rect in view-relative coordinates; e.g. offset 5,
        // minPos 0, range 170 and handle 20 give 5 to 195.
        minTmp = offsetHandle.x + minPos;
        maxTmp = minTmp + rangeHandle + widthOfSlider;
    } else {
        minTmp = offsetHandle.y + minPos;
        maxTmp = minTmp + rangeHandle + heightOfSlider;
    }
    setDirty();
}

void CSlider::setViewSize(const CRect& rect, bool inv)
{
    CControl::setViewSize(rect, inv);
    updateInternalHandleValues();
}

void CSlider::setSliderMode(CSliderMode m)
{
    mode = m;
}

CSliderMode CSlider::getEffectiveSliderMode() const
{
    return mode == CSliderMode::UseGlobal ? globalMode : mode;
}

void CSlider::setGlobalMode(CSliderMode m)
{
    if (m != CSliderMode::UseGlobal)
        globalMode = m;
}

CSliderMode CSlider::getGlobalMode()
{
    return globalMode;
}

CRect CSlider::calculateHandleRect(float normValue) const
{
    // Mirrored styles flip the value, so 0 puts the handle at the far end.
    if (style & (kRight | kBottom))
        normValue = 1.f - normValue;
    CRect r;
    if (isStyleHorizontal()) {
        r.top = offsetHandle.y;
        r.bottom = r.top + heightOfSlider;
        // The position is floored to whole pixels and then clamped; e.g. value 0.5, range 170 and
        // offset 5 give left 90.
        r.left = offsetHandle.x + std::floor(normValue * rangeHandle);
        if (r.left < minTmp)
            r.left = minTmp;
        r.right = r.left + widthOfSlider;
        // Clamping the far edge shortens the handle rect rather than shifting it.
        if (r.right > maxTmp)
            r.right = maxTmp;
    } else {
        r.left = offsetHandle.x;
        r.right = r.left + widthOfSlider;
        r.top = offsetHandle.y + std::floor(normValue * rangeHandle);
        if (r.top < minTmp)
            r.top = minTmp;
        r.bottom = r.top + heightOfSlider;
        if (r.bottom > maxTmp)
            r.bottom = maxTmp;
    }
    // The rect is view-relative until here; the offset moves it into the same coordinates as
    // getViewSize.
    r.offset(getViewSize().left, getViewSize().top);
    return r;
}

void CSlider::draw(CDrawContext* pContext)
{
    // The background bitmap goes first, so the colour layers and the handle draw on top of it.
    if (CBitmap* bg = getDrawBackground())
        bg->draw(pContext, getViewSize(), backgroundOffset);
    if (drawStyle != 0) {
        pContext->saveGlobalState();
        const CRect r = getViewSize();
        if (drawStyle & kDrawBack) {
            pContext->setFillColor(backColor);
            pContext->drawRect(r, kDrawFilled);
        }
        if (drawStyle & kDrawValue) {
            float norm = getValueNormalized();
            if (drawStyle & kDrawInverted)
                norm = 1.f - norm;
            CRect v = r;
            if (isStyleHorizontal())
                v.right = v.left + v.getWidth() * norm;
            else
                v.top = v.bottom - v.getHeight() * norm;
            pContext->setFillColor(valueColor);
            pContext->drawRect(v, kDrawFilled);
        }
        if (drawStyle & kDrawFrame) {
            pContext->setLineWidth(frameWidth);
            pContext->setFrameColor(frameColor);
            pContext->drawRect(r, kDrawStroked);
        }
        pContext->restoreGlobalState();
    }
    // The handle goes last so it sits above the value bar and frame.
    if (pHandle)
        pHandle->draw(pContext, calculateHandleRect(getValueNormalized()));
    setDirty(false);
}

// Returns the coordinate that onMouseMoved subtracts from the pointer before dividing by
// rangeHandle. In FreeClick it is the track start plus about half the handle, so a click centres
// the handle on the pointer. In other modes it adds the pointer's offset from the handle's current
// start, so the first move reproduces the current value and dragging keeps the grab point.
float CSlider::calculateDelta(const CPoint& where, CRect* handleRect) const
{
    CCoord result = isStyleHorizontal() ? getViewSize().left + offsetHandle.x : getViewSize().top + offsetHandle.y;
    if (getEffectiveSliderMode() != CSliderMode::FreeClick) {
        float normValue = getValueNormalized();
        if (style & (kRight | kBottom))
            normValue = 1.f - normValue;
        // The handle's current start, truncated to whole pixels.
        const CCoord actualPos = result + static_cast<int32_t>(normValue * rangeHandle);
        if (isStyleHorizontal()) {
            // handleRect is filled only when asked for, which onMouseDown does for the Touch and
            // Ramp hit tests.
            if (handleRect) {
                handleRect->left = actualPos;
                handleRect->top = getViewSize().top + offsetHandle.y;
                handleRect->right = actualPos + widthOfSlider;
                handleRect->bottom = handleRect->top + heightOfSlider;
            }
            result += where.x - actualPos;
        } else {
            if (handleRect) {
                handleRect->left = getViewSize().left + offsetHandle.x;
                handleRect->top = actualPos;
                handleRect->right = handleRect->left + widthOfSlider;
                handleRect->bottom = actualPos + heightOfSlider;
            }
            result += where.y - actualPos;
        }
    } else {
        // e.g. a 20-pixel handle adds 9, so a click is taken as 9 pixels past the handle's start.
        result += isStyleHorizontal() ? widthOfSlider / 2 - 1 : heightOfSlider / 2 - 1;
    }
    return static_cast<float>(result);
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // A click ends any open wheel edit first so the wheel and mouse edits don't overlap.
    wheelTimer = nullptr;
    endWheelEdit();
    const CSliderMode m = getEffectiveSliderMode();
    CRect handleRect;
    // In FreeClick no handle rect is needed, since only Touch and Ramp test it.
    delta = calculateDelta(where, m != CSliderMode::FreeClick ? &handleRect : nullptr);
    // Touch mode ignores clicks that miss the handle and asks for no further events.
    if (m == CSliderMode::Touch && !handleRect.pointInside(where))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // A value below the minimum marks that no zoom anchor is set yet.
    oldVal = getMin() - 1;
    oldButton = buttons;
    // In Ramp mode a click off the handle starts gliding toward it, while a click on the handle
    // stops any ramp and drags normally.
    if (m == CSliderMode::Ramp && !handleRect.pointInside(where)) {
        rampPoint = where;
        startRamp();
    } else if (m == CSliderMode::Ramp) {
        stopRamp();
    }
    // startVal lets onMouseCancel put the value back.
    startVal = getValue();
    beginEdit();
    mouseStartPoint = where;
    // With the zoom modifier the press doesn't move the value; otherwise it is handled as a move
    // so the click position applies at once.
    if (buttons & kZoomModifier)
        return kMouseEventHandled;
    return onMouseMoved(where, buttons);
}

CMouseEventResult CSlider::onMouseUp(CPoint&, const CButtonState&)
{
    stopRamp();
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!isEditing())
        return kMouseEventNotHandled;
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    // While ramping, moves only retarget the ramp.
    if (rampTimer) {
        rampPoint = where;
        return kMouseEventHandled;
    }
    // e.g. pointer x 150, delta 59 and range 170 give about 0.535; a range of 0 divides by 1
    // instead.
    float normValue = static_cast<float>(
        ((isStyleHorizontal() ? where.x : where.y) - delta) / (rangeHandle != 0 ? rangeHandle : 1));
    if (style & (kRight | kBottom))
        normValue = 1.f - normValue;
    // The first zoomed move, or one with changed buttons, records the current value as the anchor;
    // later moves scale their distance from it, e.g. anchor 0.5, raw 0.7 and zoomFactor 10 give
    // 0.52.
    if (buttons & kZoomModifier) {
        if (buttons != oldButton || oldVal < getMin()) {
            oldVal = getValueNormalized();
            oldButton = buttons;
        }
        normValue = oldVal + (normValue - oldVal) / zoomFactor;
    } else {
        // Without the modifier the anchor is cleared, so the next zoomed move starts fresh.
        oldVal = getMin() - 1;
        oldButton = buttons;
    }
    setValueNormalized(normValue);
    if (isDirty()) {
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseCancel()
{
    stopRamp();
    if (isEditing()) {
        // Cancel restores the value from mouse-down and still closes the edit.
        setValue(startVal);
        if (isDirty()) {
            valueChanged();
            invalid();
        }
        endEdit();
    }
    return kMouseEventHandled;
}

void CSlider::startRamp()
{
    rampTimer = owned(new CVSTGUITimer(
        [this](CVSTGUITimer*) {
            // Move toward the click by a tenth of the wheel step per tick.
            const CRect handle = calculateHandleRect(getValueNormalized());
            const CCoord target = isStyleHorizontal() ? rampPoint.x : rampPoint.y;
            const CCoord centre = isStyleHorizontal() ? handle.getCenter().x : handle.getCenter().y;
            // Within 1 pixel of the target, measured from the handle's centre, the ramp ends.
            if (std::abs(target - centre) < 1) {
                stopRamp();
                return;
            }
            // Each 16 ms tick moves a tenth of the wheel increment; e.g. an increment of 0.1 moves
            // 0.01 per tick.
            float step = getWheelInc() * 0.1f;
            bool up = target > centre;
            // Mirrored styles need the opposite value step to move the handle in the same screen
            // direction.
            if (style & (kRight | kBottom))
                up = !up;
            setValueNormalized(getValueNormalized() + (up ? step : -step));
            if (isDirty()) {
                valueChanged();
                invalid();
            }
        },
        16, true));
}

void CSlider::stopRamp()
{
    rampTimer = nullptr;
}

bool CSlider::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                      const CButtonState& buttons)
{
    // A vertical wheel moves any slider; a horizontal wheel moves only horizontal sliders, with
    // its distance negated.
    if (axis == kMouseWheelAxisY)
        return onWheel(where, distance, buttons);
    if (!isStyleHorizontal())
        return false;
    return onWheel(where, -distance, buttons);
}

bool CSlider::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    float d = distance;
    if (isInverseStyle())
        d = -d;
    const float step = (buttons & kZoomModifier) ? getWheelInc() * 0.1f : getWheelInc();
    // The first tick opens an edit; later ticks reuse it until the timer closes it.
    if (!wheelEditing) {
        wheelEditing = true;
        beginEdit();
    }
    setValueNormalized(getValueNormalized() + d * step);
    if (isDirty()) {
        invalid();
        valueChanged();
    }
    // The wheel edit ends 500 ms after the last tick.
    wheelTimer = owned(new CVSTGUITimer(
        [this](CVSTGUITimer* t) {
            // The timer stops itself so endWheelEdit runs once per burst of ticks.
            t->stop();
            endWheelEdit();
        },
        500, true));
    return true;
}

void CSlider::endWheelEdit()
{
    // Guards against calling endEdit without a matching beginEdit, e.g. when a click arrives with
    // no wheel edit open.
    if (!wheelEditing)
        return;
    wheelEditing = false;
    endEdit();
}

int32_t CSlider::onKeyDown(VstKeyCode& keyCode)
{
    // Escape cancels a mouse drag only; a wheel edit is left to its timer.
    if (keyCode.virt == VKEY_ESCAPE && isEditing() && !wheelEditing) {
        onMouseCancel();
        return 1;
    }
    // Only unmodified or shift-only arrow keys step the value.
    if (keyCode.modifier != 0 && keyCode.modifier != MODIFIER_SHIFT)
        return -1;
    float direction = 0;
    switch (keyCode.virt) {
    case VKEY_UP:
    case VKEY_RIGHT:
        direction = 1;
        break;
    case VKEY_DOWN:
    case VKEY_LEFT:
        direction = -1;
        break;
    default:
        return -1;
    }
    if (isInverseStyle())
        direction = -direction;
    // Shift steps by a tenth of the wheel increment.
    const float step = (keyCode.modifier & MODIFIER_SHIFT) ? getWheelInc() * 0.1f : getWheelInc();
    const float before = getValue();
    setValueNormalized(getValueNormalized() + direction * step);
    // Each key press is its own edit, reported only if the value moved, so nothing is sent at
    // either end.
    if (getValue() != before) {
        beginEdit();
        valueChanged();
        endEdit();
        invalid();
    }
    return 1;
}

CHorizontalSlider::CHorizontalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                                     int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                     const int32_t style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kHorizontal)
{
}

CHorizontalSlider::CHorizontalSlider(const CRect& rect, IControlListener* listener, int32_t tag,
                                     const CPoint& offsetHandle, int32_t rangeHandle, CBitmap* handle,
                                     CBitmap* background, const CPoint& offset, const int32_t style)
    : CSlider(rect, listener, tag, offsetHandle, rangeHandle, handle, background, offset, style | kHorizontal)
{
}

CVerticalSlider::CVerticalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                                 int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                 const int32_t style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kVertical)
{
}

CVerticalSlider::CVerticalSlider(const CRect& rect, IControlListener* listener, int32_t tag,
                                 const CPoint& offsetHandle, int32_t rangeHandle, CBitmap* handle,
                                 CBitmap* background, const CPoint& offset, const int32_t style)
    : CSlider(rect, listener, tag, offsetHandle, rangeHandle, handle, background, offset, style | kVertical)
{
}

} // namespace VSTGUI
