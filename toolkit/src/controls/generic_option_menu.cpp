/*
 * Draws a pop-up menu as a modal view that covers the whole frame, with one column (Pane) per open
 * menu level in panes, from the top-level menu to the deepest submenu. open() maps the owner
 * control into frame coordinates, opens the first pane, installs a keyboard hook and starts a
 * modal session. Mouse tracking and arrow keys then push or pop panes and move each pane's
 * highlighted row. close() runs once: it removes the hook, ends the session and reports any pick
 * to the owner through applyPick and popupClosed. rowRect and rowAt both use the shared rowHeight
 * and the pane's own scroll offset, so drawing and hit-testing agree.
 */
#include "generic_option_menu.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/coptionmenu.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <cmath>

namespace VSTGUI {
namespace {

// One open column of the menu: a menu, where it is drawn, its highlighted row.
struct Pane {
    SharedPointer<COptionMenu> menu;
    CRect rect;
    // Pixels the rows are moved up by, kept between 0 and the content height minus the pane
    // height.
    CCoord scroll = 0;
    // Highlighted row, or -1 for none.
    int32_t selected = -1;
};

class GenericMenuView : public CView, public IKeyboardHook {
public:
    GenericMenuView(const CRect& size, COptionMenu* owner, const GenericOptionMenuTheme& theme)
        : CView(size), owner(owner), theme(theme)
    {
        font = theme.font ? theme.font.get() : kSystemFont;
        // Row height is the font size plus 8, rounded up; a 12-point font gives 20. checkWidth is
        // the margin on each side of a row's text, and the left margin holds the check mark.
        rowHeight = std::ceil(font->getSize() + 8);
        checkWidth = font->getSize() * 1.6;
    }

    void open(CFrame* f)
    {
        frame = f;
        // Where the control is, in the frame's (unzoomed) coordinates.
        CPoint a = owner->getViewSize().getTopLeft(), b = owner->getViewSize().getBottomRight();
        if (auto* parent = owner->getParentView()) {
            parent->localToFrame(a);
            parent->localToFrame(b);
        }
        const auto inverse = frame->getTransform().inverse();
        inverse.transform(a);
        inverse.transform(b);
        // Anchor rectangle in frame coordinates, used to place the first pane.
        anchor = CRect(a.x, a.y, b.x, b.y);
        openPane(owner, anchor, true);
        frame->registerKeyboardHook(this);
        session = frame->beginModalViewSession(this);  // the frame adopts our reference
        // Opened with the button still down: the release over an item picks it.
        if (frame->getCurrentMouseButtons().isLeftButton() || frame->getCurrentMouseButtons().isRightButton()) {
            // Making this the mouse-down view sends the coming release to onMouseUp, even though
            // the press did not start on this view.
            frame->setMouseDownView(this);
            frame->getCurrentMouseLocation(openPoint);
            // openPoint and openTime let onMouseUp tell the release of the opening click from a
            // drag that ends on an item.
            openTime = std::chrono::steady_clock::now();
            pressedAtOpen = true;
        }
    }

    void draw(CDrawContext* context) override
    {
        context->saveGlobalState();
        for (const auto& pane : panes)
            drawPane(context, pane);
        context->restoreGlobalState();
        setDirty(false);
    }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        // A press outside every pane closes the menu with no pick.
        if (paneAt(where) < 0) {
            close(nullptr, -1);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        track(where);
        return kMouseEventHandled;
    }

    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        track(where);
        return kMouseEventHandled;
    }

    // pressedAtOpen is cleared by the first release whatever happens, so only that one release can
    // be ignored, and only if it comes within 300 ms and within 3 pixels of the opening point; a
    // release 10 pixels away picks normally.
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override
    {
        // The release of the click that opened the menu picks nothing.
        if (std::exchange(pressedAtOpen, false) &&
            std::chrono::steady_clock::now() - openTime < std::chrono::milliseconds(300) &&
            std::abs(where.x - openPoint.x) <= 3 && std::abs(where.y - openPoint.y) <= 3)
            return kMouseEventHandled;
        const int32_t p = paneAt(where);
        if (p < 0)
            return kMouseEventHandled;
        const int32_t row = rowAt(panes[p], where);
        // Rows that own a submenu are never picked; hovering them only opens their column.
        if (selectable(panes[p].menu, row) && !panes[p].menu->getEntry(row)->getSubmenu())
            close(panes[p].menu, row);
        return kMouseEventHandled;
    }

    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState&) override
    {
        const int32_t p = paneAt(where);
        // Returning true reports the wheel as handled even when the pane ignores it.
        if (p < 0 || axis != kMouseWheelAxisY)
            return true;
        Pane& pane = panes[p];
        // Content height is all rows plus 2 for the one-pixel border at top and bottom: 30 rows of
        // 20 give 602, and a 400-high pane then allows 202 of scroll.
        const CCoord content = pane.menu->getNbEntries() * rowHeight + 2;
        const CCoord maxScroll = std::max<CCoord>(0, content - pane.rect.getHeight());
        // One wheel unit moves one row, and a positive distance lowers the scroll, which moves the
        // content down.
        pane.scroll = std::clamp(pane.scroll - distance * rowHeight, 0.0, maxScroll);
        invalid();
        return true;
    }

    int32_t onKeyDown(const VstKeyCode& code, CFrame*) override
    {
        // With no panes the key is passed on; otherwise every key is consumed.
        if (panes.empty())
            return -1;
        // Keys act on the rightmost, most recently opened pane.
        Pane& pane = panes.back();
        switch (code.virt) {
        case VKEY_ESCAPE:
            close(nullptr, -1);
            return 1;
        case VKEY_UP:
        case VKEY_DOWN: {
            const int32_t step = code.virt == VKEY_UP ? -1 : 1;
            int32_t i = pane.selected;
            // At most one full lap with wraparound, so a menu with no selectable row leaves the
            // highlight as it was. From -1, Down reaches row 0 and Up reaches the last row.
            for (int32_t n = 0; n < pane.menu->getNbEntries(); ++n) {
                i += step;
                if (i < 0)
                    i = pane.menu->getNbEntries() - 1;
                if (i >= pane.menu->getNbEntries())
                    i = 0;
                if (selectable(pane.menu, i)) {
                    pane.selected = i;
                    scrollIntoView(pane);
                    break;
                }
            }
            invalid();
            return 1;
        }
        case VKEY_RIGHT:
            if (selectable(pane.menu, pane.selected))
                if (auto* sub = pane.menu->getEntry(pane.selected)->getSubmenu()) {
                    // Opens the submenu beside the highlighted row and highlights its first
                    // selectable entry, or none.
                    openPane(sub, rowRect(pane, pane.selected), false);
                    panes.back().selected = firstSelectable(sub);
                    invalid();
                }
            return 1;
        case VKEY_LEFT:
            // The top-level pane is never popped, so Left does nothing there.
            if (panes.size() > 1) {
                panes.pop_back();
                invalid();
            }
            return 1;
        case VKEY_RETURN:
        case VKEY_ENTER:
            if (selectable(pane.menu, pane.selected) && !pane.menu->getEntry(pane.selected)->getSubmenu())
                close(pane.menu, pane.selected);
            return 1;
        default:
            return 1;  // the menu has the keyboard while open
        }
    }

    // Key-up events are consumed as well.
    int32_t onKeyUp(const VstKeyCode&, CFrame*) override { return 1; }

private:
    // Separators, titles and disabled entries can be neither highlighted nor picked; a null menu
    // or entry also counts as not selectable.
    static bool selectable(COptionMenu* menu, int32_t i)
    {
        CMenuItem* item = menu ? menu->getEntry(i) : nullptr;
        return item && !item->isSeparator() && !item->isTitle() && item->isEnabled();
    }

    static int32_t firstSelectable(COptionMenu* menu)
    {
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            if (selectable(menu, i))
                return i;
        return -1;
    }

    // Width is the widest title plus checkWidth on each side, plus one rowHeight column when any
    // item has a submenu arrow or an icon; the first pane is at least as wide as the control. A
    // popup-style menu puts the current item's row over the control: with index 3, rowHeight 20
    // and anchor top 100, the pane top is 100 - 60 - 1 = 39, so row 3 starts at 100. Submenus open
    // to the right of their row and flip to the left when they would pass the right edge of the
    // bounds.
    void openPane(COptionMenu* menu, const CRect& from, bool first)
    {
        CCoord widest = 0;
        bool extraColumn = false;
        for (const auto& item : menu->getItems()) {
            widest = std::max(widest, font->getStringWidth(item->getTitle()));
            extraColumn = extraColumn || item->getSubmenu() || item->getIcon();
        }
        CCoord width = widest + 2 * checkWidth + (extraColumn ? rowHeight : 0);
        if (first)
            width = std::max(width, from.getWidth());
        const CCoord height = menu->getNbEntries() * rowHeight + 2;
        CRect bounds = getViewSize();
        bounds.inset(theme.inset);
        CRect r(0, 0, width, height);
        if (first) {
            if (menu->getStyle() & COptionMenu::kPopupStyle)
                r.moveTo(from.left, from.top - std::max(0, menu->getCurrentIndex(true)) * rowHeight - 1);
            else
                r.moveTo(from.left, from.bottom);
        } else {
            r.moveTo(from.right, from.top - 1);
            if (r.right > bounds.right)
                r.moveTo(from.left - width, from.top - 1);
        }
        // Keep it inside the frame; what does not fit scrolls.
        if (r.getHeight() > bounds.getHeight())
            r.setHeight(bounds.getHeight());
        // Height is already limited to the bounds, so these shifts only move the pane and never
        // resize it.
        if (r.bottom > bounds.bottom)
            r.offset(0, bounds.bottom - r.bottom);
        if (r.top < bounds.top)
            r.offset(0, bounds.top - r.top);
        if (r.right > bounds.right)
            r.offset(bounds.right - r.right, 0);
        if (r.left < bounds.left)
            r.offset(bounds.left - r.left, 0);
        Pane pane;
        pane.menu = menu;
        pane.rect = r;
        // Only the first pane highlights the menu's current item; a submenu opened by hovering
        // starts with nothing highlighted.
        pane.selected = first ? menu->getCurrentIndex(true) : -1;
        panes.push_back(pane);
        // Only the first pane scrolls at once, to bring its current item into view.
        if (first)
            scrollIntoView(panes.back());
    }

    CRect rowRect(const Pane& pane, int32_t row) const
    {
        // Rows start below the one-pixel top border and move up by the pane's scroll.
        const CCoord top = pane.rect.top + 1 + row * rowHeight - pane.scroll;
        return CRect(pane.rect.left + 1, top, pane.rect.right - 1, top + rowHeight);
    }

    void scrollIntoView(Pane& pane)
    {
        if (pane.selected < 0)
            return;
        const CRect r = rowRect(pane, pane.selected);
        if (r.top < pane.rect.top)
            pane.scroll -= pane.rect.top - r.top;
        else if (r.bottom > pane.rect.bottom)
            pane.scroll += r.bottom - pane.rect.bottom;
    }

    int32_t paneAt(const CPoint& p) const
    {
        // Searching from the last pane lets the most recently opened column win where columns
        // overlap.
        for (int32_t i = static_cast<int32_t>(panes.size()) - 1; i >= 0; --i)
            if (panes[static_cast<size_t>(i)].rect.pointInside(p))
                return i;
        return -1;
    }

    int32_t rowAt(const Pane& pane, const CPoint& p) const
    {
        // Inverse of rowRect: with pane top 39, scroll 0 and rowHeight 20, y = 105 gives
        // floor((105 - 40) / 20) = 3.
        const int32_t row = static_cast<int32_t>(std::floor((p.y - pane.rect.top - 1 + pane.scroll) / rowHeight));
        return row >= 0 && row < pane.menu->getNbEntries() ? row : -1;
    }

    void track(const CPoint& where)
    {
        const int32_t p = paneAt(where);
        if (p < 0)
            return;
        // Hovering a column closes the columns opened right of it.
        while (static_cast<int32_t>(panes.size()) > p + 1)
            panes.pop_back();
        Pane& pane = panes[static_cast<size_t>(p)];
        const int32_t row = rowAt(pane, where);
        const int32_t selected = selectable(pane.menu, row) ? row : -1;
        // A submenu opens only when the highlight changes, so moving within one row does not
        // reopen it; columns to the right were popped above, so the new column takes their place.
        if (selected != pane.selected) {
            pane.selected = selected;
            if (selected >= 0)
                if (auto* sub = pane.menu->getEntry(selected)->getSubmenu())
                    openPane(sub, rowRect(pane, selected), false);
            invalid();
        }
    }

    void drawPane(CDrawContext* context, const Pane& pane)
    {
        // Border is the background colour with its lightness cut to 70%.
        CColor border = theme.backgroundColor;
        double h, s, l;
        border.toHSL(h, s, l);
        border.fromHSL(h, s, l * 0.7);
        context->setDrawMode(kAliasing);
        context->setLineWidth(1);
        context->setFillColor(theme.backgroundColor);
        context->setFrameColor(border);
        context->drawRect(pane.rect, kDrawFilledAndStroked);
        // The nested save lets the clip to the inner rect be undone before the next pane draws.
        context->saveGlobalState();
        CRect inner = pane.rect;
        inner.inset(1, 1);
        context->setClipRect(inner);
        context->setFont(font);
        for (int32_t i = 0; i < pane.menu->getNbEntries(); ++i) {
            CMenuItem* item = pane.menu->getEntry(i);
            const CRect r = rowRect(pane, i);
            // Rows scrolled out of the pane are skipped.
            if (!r.rectOverlap(inner))
                continue;
            if (item->isSeparator()) {
                context->setFrameColor(theme.separatorColor);
                const CCoord y = std::floor(r.top + r.getHeight() / 2);
                context->drawLine(CPoint(r.left + 2, y), CPoint(r.right - 2, y));
                continue;
            }
            CColor textColor = theme.textColor;
            if (i == pane.selected) {
                context->setFillColor(theme.selectedBackgroundColor);
                context->drawRect(r, kDrawFilled);
                textColor = theme.selectedTextColor;
            } else if (item->isTitle()) {
                textColor = theme.titleTextColor;
            } else if (!item->isEnabled()) {
                textColor = theme.disabledTextColor;
            }
            // Text is inset by checkWidth on both sides, leaving the left margin for the check
            // mark.
            CRect textRect(r.left + checkWidth, r.top, r.right - checkWidth, r.bottom);
            if (item->isTitle()) {
                // Titles are bold and centred, and the plain font is restored afterwards for the
                // rows that follow.
                context->setFont(font, 0, font->getStyle() | kBoldFace);
                context->setFontColor(textColor);
                context->drawString(item->getTitle().data(), textRect, kCenterText);
                context->setFont(font);
            } else {
                context->setFontColor(textColor);
                context->drawString(item->getTitle().data(), textRect, kLeftText);
            }
            if (item->isChecked()) {
                // The check mark is drawn antialiased and 2 pixels wide, then the 1-pixel aliased
                // mode used for borders and separators is restored.
                context->setDrawMode(kAntiAliasing);
                context->setLineWidth(2);
                context->setFrameColor(textColor);
                const CCoord cx = r.left + checkWidth / 2, cy = r.top + r.getHeight() / 2;
                context->drawLines({{CPoint(cx - 4, cy), CPoint(cx - 1, cy + 3)},
                                    {CPoint(cx - 1, cy + 3), CPoint(cx + 4, cy - 4)}});
                context->setDrawMode(kAliasing);
                context->setLineWidth(1);
            }
            // A submenu arrow takes precedence over an icon; either is centred in the last
            // rowHeight-wide column.
            if (item->getSubmenu()) {
                context->setDrawMode(kAntiAliasing);
                context->setFillColor(textColor);
                const CCoord cx = r.right - rowHeight / 2, cy = r.top + r.getHeight() / 2;
                context->drawPolygon({CPoint(cx - 3, cy - 4), CPoint(cx + 3, cy), CPoint(cx - 3, cy + 4)}, kDrawFilled);
                context->setDrawMode(kAliasing);
            } else if (CBitmap* icon = item->getIcon()) {
                const CPoint isz = icon->getSize();
                CRect ir(0, 0, isz.x, isz.y);
                ir.moveTo(r.right - rowHeight / 2 - isz.x / 2, r.top + (r.getHeight() - isz.y) / 2);
                icon->draw(context, ir);
            }
        }
        context->restoreGlobalState();
    }

    void close(COptionMenu* picked, int32_t index)
    {
        // Guard so a second close, such as a key after a pick, does nothing.
        if (closed)
            return;
        closed = true;
        // Local strong references keep this view and the owner alive while the session ends, since
        // ending it can drop the frame's reference to this view, and while the owner's callbacks
        // run.
        SharedPointer<GenericMenuView> keep(this);
        SharedPointer<COptionMenu> ownerKeep(owner);
        frame->unregisterKeyboardHook(this);
        frame->endModalViewSession(session);
        // The pick is applied before popupClosed, which is told whether anything was picked.
        if (picked)
            owner->applyPick(picked, index);
        owner->popupClosed(picked != nullptr);
    }

    COptionMenu* owner;
    GenericOptionMenuTheme theme;
    CFontRef font;
    // Set in open(), which must run before any event reaches the view.
    CFrame* frame = nullptr;
    CRect anchor;
    // Index 0 is the top-level menu; each later entry is a submenu opened from the pane before it.
    std::vector<Pane> panes;
    CCoord rowHeight, checkWidth;
    ModalViewSessionID session = 0;
    bool closed = false;
    bool pressedAtOpen = false;
    CPoint openPoint;
    std::chrono::steady_clock::time_point openTime;
};

} // namespace

void openGenericOptionMenu(CFrame* frame, COptionMenu* owner, const GenericOptionMenuTheme& theme)
{
    // The view covers the whole frame; open() hands it to the frame through the modal session.
    auto* view = new GenericMenuView(CRect(0, 0, frame->getWidth(), frame->getHeight()), owner, theme);
    view->open(frame);
}

} // namespace VSTGUI
