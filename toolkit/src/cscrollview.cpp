/*
 * Scrolling container: children live in an inner CScrollContainer (sc), and scrolling moves those
 * children inside it rather than moving sc. recalculateSubViews sizes sc and creates, moves, hides
 * or removes the two scroll bars according to the style and the content size. Bar values from 0 to
 * 1 go through valueChanged to applyScrollOffset, which clamps a pixel offset and shifts every
 * child by the difference. setContainerSize, setViewSize, resetScrollOffset and makeRectVisible
 * all end in that same bar-to-offset path. When sc holds exactly one child, changes to that
 * child's size are copied into the container size.
 */
#include "vstgui/lib/cscrollview.h"

#include "vstgui/lib/cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

// The transparent content container. With exactly one child, that child's
// size is the scroll view's container size.
class CScrollContainer : public CViewContainer {
public:
    CScrollContainer(const CRect& size, CScrollView* owner) : CViewContainer(size), owner(owner)
    {
        setTransparency(true);
    }
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override
    {
        // inScrolling excludes the size changes made by applyScrollOffset itself; only width and
        // height are copied, and the container origin is kept.
        if (message == kMsgViewSizeChanged && !inScrolling && owner && getNbViews() == 1) {
            auto* view = dynamic_cast<CView*>(sender);
            if (view && isChild(view)) {
                const CRect r = view->getViewSize();
                CRect cs = owner->getContainerSize();
                if (cs.getWidth() != r.getWidth() || cs.getHeight() != r.getHeight()) {
                    cs.setWidth(r.getWidth());
                    cs.setHeight(r.getHeight());
                    // keepVisibleArea is true, so the bars keep showing the same pixel position
                    // where the new size allows.
                    owner->setContainerSize(cs, true);
                }
            }
        }
        return CViewContainer::notify(sender, message);
    }
    bool inScrolling = false;
    CScrollView* owner;
};

CScrollView::CScrollView(const CRect& size, const CRect& containerSize, int32_t style, CCoord scrollbarWidth,
                         CBitmap* pBackground)
    : CViewContainer(size), containerSize(containerSize), scrollbarWidth(scrollbarWidth), style(style)
{
    if (pBackground)
        setBackground(pBackground);
    sc = new CScrollContainer(CRect(0, 0, size.getWidth(), size.getHeight()), this);
    // sc is added straight to this container; the public addView overloads forward to sc instead.
    addViewImpl(sc, nullptr);
    recalculateSubViews();
}

CScrollView::~CScrollView() = default;

CViewContainer* CScrollView::getContentContainer() const
{
    return sc;
}

void CScrollView::recalculateSubViews()
{
    // Guard against reentry, since resizing the bars or sc can lead back here.
    if (recalculating)
        return;
    recalculating = true;
    const CCoord w = getWidth(), h = getHeight();
    CRect scsize(0, 0, w, h);
    // Leaves room for the one-pixel frame.
    if (!(style & kDontDrawFrame))
        scsize.inset(1, 1);
    int32_t active = style & (kHorizontalScrollbar | kVerticalScrollbar);
    if (style & kAutoHideScrollbars) {
        active = 0;
        const bool overlay = style & kOverlayScrollbars;
        // Two passes because showing one bar narrows the area the other must cover: with 200 by
        // 200 visible, bars 16 wide and content 190 by 300, the first pass adds only the vertical
        // bar, and the second sees 184 visible width, below 190, and adds the horizontal bar.
        // Overlay bars never narrow the area.
        for (int pass = 0; pass < 2; ++pass) {
            CCoord visibleW = scsize.getWidth() - ((active & kVerticalScrollbar) && !overlay ? scrollbarWidth : 0);
            CCoord visibleH = scsize.getHeight() - ((active & kHorizontalScrollbar) && !overlay ? scrollbarWidth : 0);
            if ((style & kHorizontalScrollbar) && containerSize.getWidth() > visibleW)
                active |= kHorizontalScrollbar;
            if ((style & kVerticalScrollbar) && containerSize.getHeight() > visibleH)
                active |= kVerticalScrollbar;
        }
    }
    // Without auto-hide this is simply the scroll bar bits of the style.
    activeScrollbarStyle = active;
    const bool both = (active & kHorizontalScrollbar) && (active & kVerticalScrollbar);
    // Overlay bars draw over the content and take no space from it.
    if (!(style & kOverlayScrollbars)) {
        if (active & kHorizontalScrollbar)
            scsize.bottom -= scrollbarWidth;
        if (active & kVerticalScrollbar)
            scsize.right -= scrollbarWidth;
    }
    // Makes, places or removes one scroll bar as the style asks.
    const auto placeScrollbar = [&](CScrollbar*& bar, int32_t kind, const CRect& r, int32_t tag,
                                    CScrollbar::ScrollbarDirection direction, int32_t autosize) {
        // A bar the style no longer asks for is removed and forgotten.
        if (!(style & kind)) {
            if (bar) {
                removeViewImpl(bar, true);
                bar = nullptr;
            }
            return;
        }
        if (!bar) {
            bar = new CScrollbar(r, this, tag, direction, containerSize);
            bar->setAutosizeFlags(autosize);
            addViewImpl(bar, nullptr);
        } else {
            bar->setViewSize(r, true);
            bar->setMouseableArea(r);
        }
        bar->setScrollSize(containerSize);
        bar->setOverlayStyle(style & kOverlayScrollbars);
        // A bar in the style but not needed now stays a child and is only hidden.
        bar->setVisible(active & kind);
    };
    // When both bars show, each stops scrollbarWidth - 1 short of the far edge, so the two meet
    // with a one-pixel overlap at the corner.
    placeScrollbar(hsb, kHorizontalScrollbar, CRect(0, h - scrollbarWidth, w - (both ? scrollbarWidth - 1 : 0), h),
                   kHSBTag, CScrollbar::kHorizontal, kAutosizeLeft | kAutosizeRight | kAutosizeBottom);
    placeScrollbar(vsb, kVerticalScrollbar, CRect(w - scrollbarWidth, 0, w, h - (both ? scrollbarWidth - 1 : 0)),
                   kVSBTag, CScrollbar::kVertical, kAutosizeTop | kAutosizeRight | kAutosizeBottom);
    sc->setViewSize(scsize, true);
    sc->setMouseableArea(scsize);
    if (hsb)
        hsb->onVisualChange();
    if (vsb)
        vsb->onVisualChange();
    recalculating = false;
}

void CScrollView::setStyle(int32_t newStyle)
{
    if (style == newStyle)
        return;
    style = newStyle;
    recalculateSubViews();
    invalid();
}

void CScrollView::setScrollbarWidth(CCoord width)
{
    if (scrollbarWidth == width)
        return;
    scrollbarWidth = width;
    recalculateSubViews();
    invalid();
}

void CScrollView::setContainerSize(const CRect& cs, bool keepVisibleArea)
{
    // The old size is needed to turn the bars' old fractions back into pixels.
    const CRect oldSize = containerSize;
    containerSize = cs;
    recalculateSubViews();
    const CRect visible = sc->getViewSize();
    auto rescale = [&](CScrollbar* bar, CCoord oldLen, CCoord newLen, CCoord visLen) {
        if (!bar)
            return;
        // Content that fits resets the bar to 0. Otherwise the old pixel position is kept: old
        // height 1000, visible 200 and value 0.5 give 400 pixels, and a new height of 600 gives
        // 400 / 400 = 1.0. Without keepVisibleArea, or when the old content fitted, the bar value
        // is left as it was.
        if (newLen <= visLen) {
            bar->setValue(0);
        } else if (keepVisibleArea && oldLen > visLen) {
            const CCoord pixels = bar->getValue() * (oldLen - visLen);
            bar->setValue(static_cast<float>(std::clamp(pixels / (newLen - visLen), 0.0, 1.0)));
        }
        bar->onVisualChange();
    };
    rescale(hsb, oldSize.getWidth(), cs.getWidth(), visible.getWidth());
    rescale(vsb, oldSize.getHeight(), cs.getHeight(), visible.getHeight());
    // Applied even if a bar value did not change, because the same value now maps to a different
    // offset.
    if (hsb)
        valueChanged(hsb);
    if (vsb)
        valueChanged(vsb);
    invalid();
}

void CScrollView::valueChanged(CControl* pControl)
{
    const CRect vsize = sc->getViewSize();
    CPoint newOffset = scrollOffset;
    const float value = pControl->getValue();
    // As the value goes from 0 to 1, x falls from containerSize.left by the overflow: width 500,
    // visible 200, left 0 and value 0.5 give -150. y rises from containerSize.top and is truncated
    // to whole pixels.
    if (pControl == hsb) {
        if (containerSize.getWidth() > vsize.getWidth())
            newOffset.x = containerSize.left - (containerSize.getWidth() - vsize.getWidth()) * value;
        else
            newOffset.x = 0;
    } else if (pControl == vsb) {
        if (containerSize.getHeight() > vsize.getHeight())
            newOffset.y = std::trunc(containerSize.top + (containerSize.getHeight() - vsize.getHeight()) * value);
        else
            newOffset.y = 0;
    } else {
        return;
    }
    applyScrollOffset(newOffset);
}

void CScrollView::applyScrollOffset(const CPoint& requested)
{
    // Rounded to whole pixels, then clamped to the range valueChanged can produce.
    CPoint offset(std::round(requested.x), std::round(requested.y));
    const CRect vsize = sc->getViewSize();
    const CCoord maxX = std::max<CCoord>(0, containerSize.getWidth() - vsize.getWidth());
    const CCoord maxY = std::max<CCoord>(0, containerSize.getHeight() - vsize.getHeight());
    offset.x = std::clamp(offset.x, containerSize.left - maxX, containerSize.left);
    offset.y = std::clamp(offset.y, containerSize.top, containerSize.top + maxY);
    const CPoint diff(offset.x - scrollOffset.x, offset.y - scrollOffset.y);
    // No movement means no child changes and no redraw.
    if (diff.x == 0 && diff.y == 0)
        return;
    scrollOffset = offset;
    // Marks the moves below so the container does not treat them as content resizes.
    sc->inScrolling = true;
    for (const auto& child : sc->getChildren()) {
        CRect r = child->getViewSize();
        CRect m = child->getMouseableArea();
        // Children move by diff.x across and by the opposite of diff.y down, matching the sign
        // rules in valueChanged.
        r.offset(diff.x, -diff.y);
        m.offset(diff.x, -diff.y);
        child->setViewSize(r, false);
        child->setMouseableArea(m);
    }
    sc->inScrolling = false;
    // Children are moved without their own invalidation; sc redraws once after all of them.
    sc->invalid();
}

void CScrollView::resetScrollOffset()
{
    // Each bar is reset and applied on its own, so both offsets return to the content origin.
    if (hsb) {
        hsb->setValue(0);
        hsb->onVisualChange();
        valueChanged(hsb);
    }
    if (vsb) {
        vsb->setValue(0);
        vsb->onVisualChange();
        valueChanged(vsb);
    }
}

void CScrollView::makeRectVisible(const CRect& rect)
{
    const CRect vsize = sc->getViewSize();
    // rect is in content coordinates; the visible window starts at the offset.
    const CCoord visibleLeft = containerSize.left - scrollOffset.x;
    const CCoord visibleTop = scrollOffset.y - containerSize.top;
    // Moves one bar so that [low, high] lies inside the visible span starting at start.
    const auto reveal = [this](CScrollbar* bar, CCoord start, CCoord low, CCoord high, CCoord visible,
                               CCoord content) {
        // Nothing happens without the bar or when the content already fits.
        if (!bar || content <= visible)
            return;
        // Moves only as far as needed: with visible 0 to 200 and rect 250 to 300, the start
        // becomes 100, and the value becomes 100 / (content - visible).
        if (low < start)
            start = low;
        else if (high > start + visible)
            start = high - visible;
        bar->setValue(static_cast<float>(std::clamp(start / (content - visible), 0.0, 1.0)));
        bar->onVisualChange();
        valueChanged(bar);
    };
    reveal(hsb, visibleLeft, rect.left, rect.right, vsize.getWidth(), containerSize.getWidth());
    reveal(vsb, visibleTop, rect.top, rect.bottom, vsize.getHeight(), containerSize.getHeight());
}

CRect CScrollView::calculateOptimalContainerSize() const
{
    CRect r(0, 0, getWidth(), getHeight());
    // Same frame inset as in recalculateSubViews, so the result matches sc's area.
    if (!(style & kDontDrawFrame))
        r.inset(1, 1);
    return r.originize();
}

// Child management is forwarded to sc; the scroll bars and sc itself are not reached this way.
bool CScrollView::addView(CView* pView)
{
    return sc->addView(pView);
}

bool CScrollView::addView(CView* pView, CView* pBefore)
{
    return sc->addView(pView, pBefore);
}

bool CScrollView::removeView(CView* pView, bool withForget)
{
    return sc->removeView(pView, withForget);
}

bool CScrollView::removeAll(bool withForget)
{
    return sc->removeAll(withForget);
}

uint32_t CScrollView::getNbViews() const
{
    return sc->getNbViews();
}

CView* CScrollView::getView(uint32_t index) const
{
    return sc->getView(index);
}

bool CScrollView::changeViewZOrder(CView* view, uint32_t newIndex)
{
    return sc->changeViewZOrder(view, newIndex);
}

void CScrollView::setViewSize(const CRect& rect, bool inv)
{
    CViewContainer::setViewSize(rect, inv);
    recalculateSubViews();
    // Re-applies the unchanged container size so the bars rescale to the new visible area.
    setContainerSize(containerSize, true);
}

void CScrollView::setBackgroundColor(const CColor& color)
{
    CViewContainer::setBackgroundColor(color);
}

void CScrollView::drawBackgroundRect(CDrawContext* pContext, const CRect& localUpdate)
{
    CViewContainer::drawBackgroundRect(pContext, localUpdate);
    if (!(style & kDontDrawFrame)) {
        pContext->saveGlobalState();
        pContext->setDrawMode(kAliasing);
        pContext->setLineWidth(1);
        // Frame colour is half of each background component, fully opaque.
        pContext->setFrameColor(CColor(backgroundColor.red / 2, backgroundColor.green / 2, backgroundColor.blue / 2,
                                       255));
        pContext->drawRect(CRect(0, 0, getWidth(), getHeight()), kDrawStroked);
        pContext->restoreGlobalState();
    }
}

bool CScrollView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                          const CButtonState& buttons)
{
    // Children get the wheel first; the bars get it only when they are visible.
    if (CViewContainer::onWheel(where, axis, distance, buttons))
        return true;
    if (axis == kMouseWheelAxisY && vsb && vsb->isVisible())
        return vsb->onWheel(where, axis, distance, buttons);
    if (axis == kMouseWheelAxisX && hsb && hsb->isVisible())
        return hsb->onWheel(where, axis, distance, buttons);
    return false;
}

bool CScrollView::attached(CView* parent)
{
    const bool result = CViewContainer::attached(parent);
    // A single child's size is adopted as the container size on attach, just as later resizes are
    // through the container's notify.
    if (result && sc->getNbViews() == 1) {
        const CRect r = sc->getView(0)->getViewSize();
        CRect cs = containerSize;
        if (cs.getWidth() != r.getWidth() || cs.getHeight() != r.getHeight()) {
            cs.setWidth(r.getWidth());
            cs.setHeight(r.getHeight());
            setContainerSize(cs, true);
        }
    }
    return result;
}

CMessageResult CScrollView::notify(CBaseObject* sender, IdStringPtr message)
{
    return CViewContainer::notify(sender, message);
}

} // namespace VSTGUI
