/*
 * Implements a push button that paints a rounded gradient frame, an optional icon and a title. It
 * shows its highlighted look whenever the value equals the maximum. Mouse tracking records the
 * value at press time, shows the opposite state while the pointer is inside and the original state
 * outside, and reports a change on release. In kick style, a reported press is followed by a reset
 * to the minimum and a second report. Plain Return triggers the same kind of press from the
 * keyboard.
 */
#include "vstgui/lib/controls/cbuttons.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

CTextButton::CTextButton(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr title,
                         Style style)
    : CControl(size, listener, tag), title(title), font(kSystemFont), style(style)
{
    setWantsFocus(true);
}

void CTextButton::setTitle(const UTF8String& newTitle)
{
    title = newTitle;
    invalid();
}

void CTextButton::setFont(CFontRef newFont)
{
    font = newFont;
    invalid();
}

void CTextButton::setTextColor(const CColor& color)
{
    textColor = color;
    invalid();
}

void CTextButton::setIcon(CBitmap* bitmap)
{
    icon = bitmap;
    invalid();
}

void CTextButton::setIconHighlighted(CBitmap* bitmap)
{
    iconHighlighted = bitmap;
    invalid();
}

void CTextButton::draw(CDrawContext* context)
{
    const bool highlight = getValue() == getMax();
    context->saveGlobalState();
    context->setDrawMode(kAntiAliasing);
    // A zero or negative frame width falls back to the context's one-device-pixel hairline.
    const CCoord lineWidth = frameWidth > 0 ? frameWidth : context->getHairlineSize();
    context->setLineWidth(lineWidth);
    CRect r = getViewSize();
    // Insetting by half the line width keeps the stroke inside the view bounds.
    r.inset(lineWidth / 2, lineWidth / 2);
    SharedPointer<CGraphicsPath> path = owned(context->createRoundRectGraphicsPath(r, roundRadius));
    const CColor top = highlight ? gradientHighlightedTop : gradientTop;
    const CColor bottom = highlight ? gradientHighlightedBottom : gradientBottom;
    context->fillLinearGradient(path, top, bottom, CPoint(r.left, r.top), CPoint(r.left, r.bottom));
    context->setFrameColor(highlight ? frameColorHighlighted : frameColor);
    context->drawGraphicsPath(path, CDrawContext::kPathStroked);

    // Each state falls back to the other state's icon when its own is missing.
    CBitmap* iconToDraw = highlight ? (iconHighlighted ? iconHighlighted : icon) : (icon ? icon : iconHighlighted);
    // A disabled control shows its disabled background in the icon slot, replacing any icon.
    if (!getMouseEnabled() && getDisabledBackground())
        iconToDraw = getDisabledBackground();
    CRect textRect = getViewSize();
    textRect.inset(textMargin, 0);
    if (iconToDraw) {
        const CPoint isz = iconToDraw->getSize();
        CRect iconRect(0, 0, isz.x, isz.y);
        const CPoint c = getViewSize().getCenter();
        switch (iconPosition) {
        case CDrawMethods::kIconLeft:
            // The icon is placed 4 pixels in from the text margin, and the text starts 2 pixels
            // past it. The other cases mirror this on their own side.
            iconRect.moveTo(textRect.left + 4, c.y - isz.y / 2);
            textRect.left = iconRect.right + 2;
            break;
        case CDrawMethods::kIconRight:
            iconRect.moveTo(textRect.right - 4 - isz.x, c.y - isz.y / 2);
            textRect.right = iconRect.left - 2;
            break;
        case CDrawMethods::kIconCenterAbove:
            iconRect.moveTo(c.x - isz.x / 2, textRect.top + 2);
            textRect.top = iconRect.bottom;
            break;
        case CDrawMethods::kIconCenterBelow:
            iconRect.moveTo(c.x - isz.x / 2, textRect.bottom - 2 - isz.y);
            textRect.bottom = iconRect.top;
            break;
        }
        // Without a title the icon is centred in the view, whatever its configured position.
        if (title.empty())
            iconRect.moveTo(c.x - isz.x / 2, c.y - isz.y / 2);
        iconToDraw->draw(context, iconRect);
    }
    if (!title.empty() && font) {
        context->setFont(font);
        context->setFontColor(highlight ? textColorHighlighted : textColor);
        context->drawString(title.data(), textRect, horiTxtAlign);
    }
    context->restoreGlobalState();
    // Marking the button clean also records the drawn value as the old value, which isDirty
    // compares against.
    setDirty(false);
}

CMouseEventResult CTextButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    fEntryState = getValue();
    beginEdit();
    // The press is handled as a first move, so the button changes state at once.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CTextButton::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (!isEditing())
        return kMouseEventNotHandled;
    const CRect& r = getViewSize();
    // Inclusive of the right and bottom edges.
    const bool inside = where.x >= r.left && where.x <= r.right && where.y >= r.top && where.y <= r.bottom;
    // For example, an entry value of min gives max inside and min outside. An entry value other
    // than min gives min inside and max outside.
    if (inside)
        setValue(fEntryState == getMin() ? getMax() : getMin());
    else
        setValue(fEntryState == getMin() ? getMin() : getMax());
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (isEditing()) {
        // Listeners hear only about a net change. Pressing and releasing outside the button
        // reports nothing.
        if (getValue() != fEntryState) {
            valueChanged();
            if (style == kKickStyle) {
                setValue(getMin());
                valueChanged();
            }
        }
        if (isDirty())
            invalid();
        endEdit();
    }
    return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseCancel()
{
    if (isEditing()) {
        // A cancelled gesture restores the value from press time without notifying value
        // listeners.
        setValue(fEntryState);
        if (isDirty())
            invalid();
        endEdit();
    }
    return kMouseEventHandled;
}

int32_t CTextButton::onKeyDown(VstKeyCode& keyCode)
{
    // Only Return without modifiers is handled. Returning -1 leaves the key to other handlers.
    if (keyCode.virt != VKEY_RETURN || keyCode.modifier != 0)
        return -1;
    if (style == kKickStyle) {
        // A kick button already at max is left alone. Otherwise it reports max and then min within
        // one edit.
        if (getValue() != getMax()) {
            beginEdit();
            setValue(getMax());
            valueChanged();
            setValue(getMin());
            valueChanged();
            endEdit();
        }
    } else {
        beginEdit();
        setValue(getValue() == getMin() ? getMax() : getMin());
        valueChanged();
        endEdit();
    }
    invalid();
    return 1;
}

} // namespace VSTGUI
