/*
 * Two text buttons on top of the toolkit's CTextButton. CQVButton draws a background sheet split
 * into a normal and a pressed half, and an icon sheet split into quarters chosen by hover and on
 * state. It keeps pressed, hovered and on apart from value: on changes only on release, cancel or
 * setValue, never during a drag. CQVRoundedGreyButton draws its own pill with fill, frame, centred
 * title and an optional icon right of the title, and uses none of CQVButton's sheets.
 */
#include "CQVButton.h"

#include <cmath>

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

namespace qv1 {

using namespace VSTGUI;

CQVButton::CQVButton(const CRect& size, IControlListener* listener, int32_t tag, CTextButton::Style style,
                     const char* bitmap)
    : CTextButton(size, listener, tag, nullptr, style)
{
    // Without a resource name there is no background; with one, the loaded bitmap becomes the
    // background.
    if (bitmap) {
        auto background = makeOwned<CBitmap>(CResourceDescription(bitmap));
        setBackground(background);
    }
}

CQVButton::~CQVButton() = default;

CMouseEventResult CQVButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // Records the value at press time, which is restored on cancel and compared on release.
    fEntryState = value;
    // The edit is opened before the move handler can change the value.
    beginEdit();
    const CMouseEventResult result = onMouseMoved(where, buttons);
    // Only a press that the move handler accepts shows as pressed.
    if (result == kMouseEventHandled) {
        pressed = true;
        setDirty(true);
    }
    return result;
}

CMouseEventResult CQVButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // The toolkit moves the value through setValue, which would switch on.
    const bool shown = on;
    const CMouseEventResult result = CTextButton::onMouseMoved(where, buttons);
    // Restored so the icon keeps its pre-press row until release.
    on = shown;
    return result;
}

CMouseEventResult CQVButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (isEditing()) {
        if (value != fEntryState) {
            valueChanged();
            // A kick button sends a pulse: the listener sees the new value and then the minimum,
            // for example 0 to 1 back to 0.
            if (getStyle() == kKickStyle) {
                value = getMin();
                valueChanged();
            }
        }
        if (isDirty())
            invalid();
        endEdit();
    }
    pressed = false;
    // The shown state follows the final value, where anything above 0.5 is on.
    on = value > 0.5f;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult CQVButton::onMouseCancel()
{
    // A cancelled press shows the restored state, not the pressed one.
    pressed = false;
    if (isEditing()) {
        // The entry value is restored without calling valueChanged.
        value = fEntryState;
        if (isDirty())
            invalid();
        endEdit();
    }
    on = value > 0.5f;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult CQVButton::onMouseEntered(CPoint&, const CButtonState&)
{
    hovered = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult CQVButton::onMouseExited(CPoint&, const CButtonState&)
{
    hovered = false;
    setDirty(true);
    return kMouseEventHandled;
}

void CQVButton::setValue(float v)
{
    // An unchanged value triggers no redraw.
    if (v == value)
        return;
    value = v;
    // Threshold example: 0.5 shows off, 0.51 shows on.
    on = v > 0.5f;
    setDirty(true);
}

void CQVButton::draw(CDrawContext* context)
{
    // Keeps value within the control's range before drawing.
    bounceValue();
    const CRect& r = getViewSize();
    // The disabled background is used only when one is set and mouse input is off.
    CBitmap* background = getDisabledBackground() && !getMouseEnabled() ? getDisabledBackground() : getBackground();
    if (background) {
        // Normal state in the upper half, pressed state in the lower half.
        const CPoint offset(0, pressed ? background->getHeight() / 2 : 0);
        // Example: a 40-high sheet drawn pressed is read from y 20.
        context->drawBitmap(background, r, offset, 1.f);
    }
    if (CBitmap* sheet = getIcon()) {
        const CCoord w = sheet->getWidth();
        const CCoord h = sheet->getHeight();
        const CPoint centre = r.getCenter();
        auto round = [](CCoord x) { return std::floor(x + 0.5); };
        // The icon sheet is a 2 x 2 grid, with columns chosen by hover and rows by on. The cell is
        // a quarter of the sheet, centred in the view and rounded to whole pixels. A 40 x 40 sheet
        // centred at (50, 20) gives (40, 10)-(60, 30), and hovered-and-on reads from (20, 20).
        const CRect cell(round(centre.x - w / 4), round(centre.y - h / 4), round(centre.x + w / 4),
                         round(centre.y + h / 4));
        context->drawBitmap(sheet, cell, CPoint(hovered ? w / 2 : 0, on ? h / 2 : 0), 1.f);
    }
    // Marks the view clean after the full repaint.
    setDirty(false);
}

// The radius is half the height, so both ends are semicircles; a height of 24 gives 12.
CQVRoundedGreyButton::CQVRoundedGreyButton(const CRect& size, IControlListener* listener, int32_t tag,
                                           const char* title, CTextButton::Style style)
    : CQVButton(size, listener, tag, style, nullptr), round_radius((size.bottom - size.top) / 2)
{
    setWantsFocus(true);
    if (title)
        setTitle(title);
}

CQVRoundedGreyButton::~CQVRoundedGreyButton() = default;

void CQVRoundedGreyButton::setTextColor(const CColor& color)
{
    // Only stored; the new colour appears at the next redraw.
    text_color = color;
}

void CQVRoundedGreyButton::setRightIcon(SharedPointer<CBitmap> icon, float alpha)
{
    right_icon = icon;
    right_icon_alpha = alpha;
    // Redraws at once, unlike setTextColor.
    invalid();
}

void CQVRoundedGreyButton::setLefttIcon(SharedPointer<CBitmap> icon, float alpha)
{
    left_icon = icon;
    left_icon_alpha = alpha;
    invalid();
}

void CQVRoundedGreyButton::draw(CDrawContext* context)
{
    const CRect& r = getViewSize();
    // Saved so that the draw mode, colours, line width and font set below last only for this draw.
    context->saveGlobalState();
    context->setDrawMode(kAliasing);

    auto* path = context->createGraphicsPath();
    // Without a path the pill is skipped, but the title is still drawn.
    if (path) {
        if (round_radius > 0) {
            // Four quarter arcs, clockwise from the top right.
            const double d = round_radius * 2;
            // Starts at the right end of the top edge, and each arc continues from where the
            // previous one ended.
            path->beginSubpath(CPoint(r.right - round_radius, r.top));
            path->addArc(CRect(r.right - d, r.top, r.right, r.top + d), 270, 360, true);
            path->addArc(CRect(r.right - d, r.bottom - d, r.right, r.bottom), 0, 90, true);
            path->addArc(CRect(r.left, r.bottom - d, r.left + d, r.bottom), 90, 180, true);
            path->addArc(CRect(r.left, r.top, r.left + d, r.top + d), 180, 270, true);
            path->closeSubpath();
        } else {
            // A radius of 0 gives a plain rectangle.
            path->addRect(r);
        }
        context->setFillColor(pressed ? pressed_fill_color : fill_color);
        context->drawGraphicsPath(path, CDrawContext::kPathFilled);
        context->setFrameColor(frame_color);
        context->setLineWidth(1);
        context->drawGraphicsPath(path, CDrawContext::kPathStroked);
        // Releases this method's reference to the path.
        path->forget();
    }

    context->setFontColor(hovered ? hover_text_color : text_color);
    context->setFont(kNormalFontBig);
    const UTF8String& label = getTitle();
    context->drawString(label.data(), r, kCenterText, true);

    if (right_icon) {
        const CCoord measured = context->getStringWidth(label.data());
        // A negative measurement is taken as -1.
        const CCoord w = measured >= 0 ? measured : -1;
        // Right end of the centred title.
        const CCoord titleEnd = r.left + (r.getWidth() - w) / 2 + w;
        const CCoord iconWidth = right_icon->getWidth();
        const CCoord iconHeight = right_icon->getHeight();
        // The icon sits 5 pixels after the title while the title ends left of r.right - iconWidth;
        // otherwise it is flush with the right edge. Example: view 0..200, title 60 wide and icon
        // 16 wide give titleEnd 130 and the icon at 135.
        const CCoord left = titleEnd < r.right - iconWidth ? titleEnd + 5 : r.right - iconWidth;
        // Centres the icon vertically.
        const CCoord top = r.top + (r.getHeight() - iconHeight) / 2;
        context->drawBitmap(right_icon, CRect(left, top, left + iconWidth, top + iconHeight), CPoint(0, 0),
                            right_icon_alpha);
    }
    // A left icon is stored but has no place in the pill; it is not drawn.
    context->restoreGlobalState();
    // Marks the view clean after drawing.
    setDirty(false);
}

} // namespace qv1
