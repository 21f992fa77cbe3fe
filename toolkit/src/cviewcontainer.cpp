/*
 * Implements a view that holds child views in z order, where later children draw on top and get
 * mouse events first. It draws its background, then each child clipped to the update area under
 * its own origin offset and transform. Mouse-down is routed to the topmost hit child, which is
 * then captured for moved, up and cancel events. Attach, remove, resizing with autosize flags and
 * invalidation pass between parent and children. The auto-layout subclass re-runs layoutViews
 * after each successful change while attached.
 */
#include "vstgui/lib/cviewcontainer.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/ccontrol.h"

#include <algorithm>

namespace VSTGUI {

CViewContainer::CViewContainer(const CRect& size) : CView(size) {}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other),
      backgroundColor(other.backgroundColor),
      backgroundColorDrawStyle(other.backgroundColorDrawStyle),
      backgroundOffset(other.backgroundOffset),
      transform(other.transform)
{
    // Children are duplicated with newCopy; copies that are not views are dropped.
    for (const auto& child : other.children)
        if (auto* copy = dynamic_cast<CView*>(child->newCopy()))
            addView(copy);
}

CViewContainer::~CViewContainer() = default;

void CViewContainer::beforeDelete()
{
    // The capture is cleared first so it never points at a child being torn down.
    mouseDownView = nullptr;
    while (!children.empty())
        removeViewImpl(children.back(), true);
    CView::beforeDelete();
}

bool CViewContainer::addView(CView* pView)
{
    return addViewImpl(pView, nullptr);
}

bool CViewContainer::addView(CView* pView, CView* pBefore)
{
    return addViewImpl(pView, pBefore);
}

bool CViewContainer::addViewImpl(CView* pView, CView* pBefore)
{
    // Null and already-present views are rejected. A pBefore that is not a child leaves pos at
    // end, so the view is appended.
    if (!pView || isChild(pView))
        return false;
    auto pos = children.end();
    if (pBefore)
        pos = std::find(children.begin(), children.end(), pBefore);
    // The SharedPointer takes over the reference the caller passed in instead of adding one.
    children.insert(pos, SharedPointer<CView>(pView, false));
    // A detached container defers attaching until its own attached() runs.
    if (isAttached()) {
        pView->attached(this);
        pView->invalid();
    }
    return true;
}

bool CViewContainer::removeView(CView* pView, bool withForget)
{
    return removeViewImpl(pView, withForget);
}

bool CViewContainer::removeViewImpl(CView* pView, bool withForget)
{
    auto it = std::find(children.begin(), children.end(), pView);
    if (it == children.end())
        return false;
    // Holding a reference keeps the view alive through removed() even after the children list
    // drops it.
    SharedPointer<CView> keep = *it;  // alive until we are done
    // Without withForget, an extra reference is added for the caller to own.
    if (!withForget)
        pView->remember();  // handed back to the caller
    // Invalidation happens before the erase, while the view still has a parent to forward it to.
    pView->invalid();
    if (mouseDownView == pView)
        mouseDownView = nullptr;
    children.erase(std::find(children.begin(), children.end(), pView));
    if (pView->isAttached())
        pView->removed(this);
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    mouseDownView = nullptr;
    // Removal goes from the back, so the topmost child goes first.
    while (!children.empty())
        removeViewImpl(children.back(), withForget);
    return true;
}

bool CViewContainer::changeViewZOrder(CView* view, uint32_t newIndex)
{
    auto it = std::find(children.begin(), children.end(), view);
    // newIndex must name an existing slot and counts after removal. With [A,B,C], moving A to 2
    // gives [B,C] and then [B,C,A].
    if (it == children.end() || newIndex >= children.size())
        return false;
    SharedPointer<CView> keep = *it;
    children.erase(it);
    children.insert(children.begin() + newIndex, keep);
    invalid();
    return true;
}

bool CViewContainer::isChild(CView* pView) const
{
    return isChild(pView, false);
}

// A deep search recurses into child containers, depth first in z order.
bool CViewContainer::isChild(CView* pView, bool deep) const
{
    for (const auto& c : children) {
        if (c == pView)
            return true;
        if (deep)
            if (auto* cc = c->asViewContainer(); cc && cc->isChild(pView, true))
                return true;
    }
    return false;
}

uint32_t CViewContainer::getNbViews() const
{
    return static_cast<uint32_t>(children.size());
}

CView* CViewContainer::getView(uint32_t index) const
{
    // Out-of-range indexes give nullptr.
    return index < children.size() ? children[index].get() : nullptr;
}

void CViewContainer::setBackgroundColor(const CColor& color)
{
    backgroundColor = color;
    setDirty();
}

void CViewContainer::setBackgroundColorDrawStyle(CDrawStyle s)
{
    backgroundColorDrawStyle = s;
    setDirty();
}

void CViewContainer::setBackgroundOffset(const CPoint& p)
{
    backgroundOffset = p;
    setDirty();
}

void CViewContainer::setTransform(const CGraphicsTransform& t)
{
    transform = t;
    invalid();
}

// Subtracts the origin and then undoes the transform. With identity transform and size at
// (100,50), (110,60) becomes (10,10).
CPoint& CViewContainer::parentToLocal(CPoint& p) const
{
    p.offset(-size.left, -size.top);
    return transform.inverse().transform(p);
}

void CViewContainer::drawBackgroundRect(CDrawContext* pContext, const CRect& localUpdate)
{
    // The bitmap covers the whole local rect, shifted by backgroundOffset, but only paints inside
    // the update area.
    if (CBitmap* bmp = getDrawBackground()) {
        CRect r(0, 0, getWidth(), getHeight());
        pContext->saveGlobalState();
        CRect clip;
        pContext->getClipRect(clip);
        clip.bound(localUpdate);
        pContext->setClipRect(clip);
        bmp->draw(pContext, r, backgroundOffset);
        pContext->restoreGlobalState();
        return;
    }
    if (getTransparency() && backgroundColor.alpha == 255)
        return;
    if (getTransparency() && backgroundColor.alpha == 0)
        return;
    pContext->saveGlobalState();
    pContext->setDrawMode(kAliasing);
    pContext->setLineWidth(1);
    pContext->setFillColor(backgroundColor);
    pContext->setFrameColor(backgroundColor);
    pContext->setLineStyle(kLineSolid);
    // Filled styles only repaint the update rect, extended by 1 for aliased edges. Stroked styles
    // draw the full bounds so the outline stays complete.
    if (backgroundColorDrawStyle == kDrawFilled ||
        (backgroundColorDrawStyle == kDrawFilledAndStroked && backgroundColor.alpha == 255)) {
        CRect r = localUpdate;
        r.extend(1, 1);
        pContext->drawRect(r, backgroundColorDrawStyle);
    } else {
        pContext->drawRect(CRect(0, 0, getWidth(), getHeight()), backgroundColorDrawStyle);
    }
    pContext->restoreGlobalState();
}

void CViewContainer::draw(CDrawContext* pContext)
{
    drawRect(pContext, size);
}

// updateRect is in parent coordinates. Example: size (100,50,300,150) and update (0,0,150,80)
// bound to (100,50,150,80), then shift to local (0,0,50,30).
void CViewContainer::drawRect(CDrawContext* pContext, const CRect& updateRect)
{
    CRect localUpdate = updateRect;
    localUpdate.bound(size);
    if (localUpdate.isEmpty())
        return;
    localUpdate.offset(-size.left, -size.top);
    CGraphicsTransform offset;
    offset.translate(size.left, size.top);
    // Translating the context by the origin lets the background and children draw in local
    // coordinates.
    CDrawContext::Transform t(*pContext, offset);
    pContext->saveGlobalState();
    CRect clip;
    pContext->getClipRect(clip);
    clip.bound(localUpdate);
    pContext->setClipRect(clip);
    drawBackgroundRect(pContext, clip);
    {
        CDrawContext::Transform tt(*pContext, transform);
        CRect update = clip;
        // Children live under the container transform, so the clip is mapped back through its
        // inverse to find which children overlap.
        transform.inverse().transform(update);
        drawChildren(pContext, update);
    }
    pContext->restoreGlobalState();
    setDirty(false);
}

void CViewContainer::drawChildren(CDrawContext* pContext, const CRect& update)
{
    // A copy is iterated because a child's draw may add or remove views.
    const auto snapshot = children;
    for (const auto& child : snapshot) {
        if (!child->isVisible())
            continue;
        CRect childRect = child->getViewSize();
        if (!childRect.rectOverlap(update))
            continue;
        CRect clip = childRect;
        clip.bound(update);
        if (clip.isEmpty())
            continue;
        pContext->saveGlobalState();
        CRect current;
        pContext->getClipRect(current);
        clip.bound(current);
        pContext->setClipRect(clip);
        // Alpha multiplies down the tree, so a 0.5 child inside a 0.5 container draws at 0.25.
        pContext->setGlobalAlpha(pContext->getGlobalAlpha() * child->getAlphaValue());
        child->drawRect(pContext, clip);
        pContext->restoreGlobalState();
    }
}

// rect is in children coordinates. It is transformed, shifted into the parent's coordinates and
// clipped to this container: with identity transform and size (100,50,300,150), (0,0,50,30)
// becomes (100,50,150,80).
void CViewContainer::invalidRect(const CRect& rect)
{
    if (!isAttached() || !isVisible() || !getParentView())
        return;
    CRect r = rect;
    transform.transform(r);
    r.offset(size.left, size.top);
    r.bound(size);
    if (!r.isEmpty())
        getParentView()->invalidRect(r);
}

// The container's own override is bypassed so the whole rect goes to the parent in its
// coordinates.
void CViewContainer::invalid()
{
    CView::setDirty(false);
    if (isAttached() && isVisible() && getParentView())
        getParentView()->invalidRect(size);
}

void CViewContainer::setDirty(bool val)
{
    if (val && kDirtyCallAlwaysOnMainThread && isAttached()) {
        invalid();
        return;
    }
    CView::setDirty(val);
}

// Dirty also when any visible descendant is dirty, through the children's own isDirty.
bool CViewContainer::isDirty() const
{
    if (CView::isDirty())
        return true;
    for (const auto& c : children)
        if (c->isVisible() && c->isDirty())
            return true;
    return false;
}

bool CViewContainer::invalidateDirtyViews()
{
    // Hidden containers invalidate nothing.
    if (!isVisible())
        return true;
    // A dirty container repaints entirely, which already covers its children.
    if (CView::isDirty()) {
        invalid();
        return true;
    }
    const auto snapshot = children;
    for (const auto& c : snapshot) {
        if (!c->isVisible() || !c->isDirty())
            continue;
        if (auto* cc = c->asViewContainer())
            cc->invalidateDirtyViews();
        else
            c->invalid();
    }
    return true;
}

void CViewContainer::setViewSize(const CRect& rect, bool inv)
{
    const CRect old = size;
    if (rect == old)
        return;
    CView::setViewSize(rect, inv);
    const CCoord dw = rect.getWidth() - old.getWidth();
    const CCoord dh = rect.getHeight() - old.getHeight();
    // Moves that keep width and height leave children alone.
    if (dw == 0 && dh == 0)
        return;
    // Children follow the size change according to their autosize flags.
    for (const auto& c : children) {
        const int32_t f = c->getAutosizeFlags();
        if (f == kAutosizeNone)
            continue;
        CRect r = c->getViewSize();
        CRect m = c->getMouseableArea();
        // Right without Left moves the child with the right edge; both flags stretch it. With
        // dw=20 and Right only, left and right both grow by 20; with Left|Right, only right grows.
        // Bottom/Top work the same way vertically.
        auto apply = [&](CRect& x) {
            if (f & kAutosizeRight) {
                x.right += dw;
                if (!(f & kAutosizeLeft))
                    x.left += dw;
            }
            if (f & kAutosizeBottom) {
                x.bottom += dh;
                if (!(f & kAutosizeTop))
                    x.top += dh;
            }
        };
        apply(r);
        // The mouseable area gets the same shift so hit testing follows the child.
        apply(m);
        c->setViewSize(r, inv);
        c->setMouseableArea(m);
    }
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    CPoint local(where);
    parentToLocal(local);
    const auto snapshot = children;
    // Children are walked from the top of the z order, using a copy because handlers may change
    // the list.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        CView* child = *it;
        if (!child->isVisible() || !child->getMouseEnabled() || !child->hitTest(local, buttons))
            continue;
        auto* control = dynamic_cast<CControl*>(child);
        // Modifier or right clicks go to the control's listener first, and a nonzero answer
        // consumes the click.
        if (control && control->getListener() && (buttons.getModifierState() || buttons.isRightButton())) {
            if (control->getListener()->controlModifierClicked(control, buttons) != 0)
                return kMouseEventHandled;
        }
        CFrame* frame = getFrame();
        CView* focusBefore = frame ? frame->getFocusView() : nullptr;
        CPoint p(local);
        CMouseEventResult result;
        // Any control resets to its default value on the default-value click.
        if (control && control->checkDefaultValue(buttons))
            result = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        else
            result = child->onMouseDown(p, buttons);
        const bool consumed = result == kMouseEventHandled ||
                              result == kMouseDownEventHandledButDontNeedMovedOrUpEvents ||
                              result == kMouseMoveEventHandledButDontNeedMoreEvents;
        if (consumed) {
            // The handler may have removed the child, so focus and capture only apply if it is
            // still here.
            if (isChild(child)) {
                // Focus moves to the control only if the handler did not change focus itself.
                if (frame && child->wantsFocus() && control && frame->getFocusView() == focusBefore)
                    frame->setFocusView(child);
                // Only kMouseEventHandled captures the child for later moved and up events.
                if (result == kMouseEventHandled)
                    mouseDownView = child;
            }
            return result;
        }
        // An opaque child that declined still stops the search, and its result is returned.
        if (!child->getTransparency())
            return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    // The reference keeps the captured view alive during its handler. The capture is always
    // released, and the event counts as handled.
    SharedPointer<CView> view = mouseDownView;
    CPoint local(where);
    parentToLocal(local);
    view->onMouseUp(local, buttons);
    mouseDownView = nullptr;
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    SharedPointer<CView> view = mouseDownView;
    CPoint local(where);
    parentToLocal(local);
    const CMouseEventResult result = view->onMouseMoved(local, buttons);
    // kMouseEventNotImplemented is treated as handled and keeps the capture; any other non-handled
    // result ends it.
    if (result != kMouseEventHandled && result != kMouseEventNotImplemented) {
        // The captured view does not want more moves.
        mouseDownView = nullptr;
        return kMouseEventHandled;
    }
    return result == kMouseEventNotImplemented ? kMouseEventHandled : result;
}

CMouseEventResult CViewContainer::onMouseCancel()
{
    if (!mouseDownView)
        return kMouseEventNotImplemented;
    SharedPointer<CView> view = mouseDownView;
    // The capture is released before the call, so a cancel handler cannot be re-entered through
    // this container.
    mouseDownView = nullptr;
    CMouseEventResult r = view->onMouseCancel();
    if (r != kMouseEventHandled) {
        // Views that do not handle cancel get a mouse-up with no buttons at a point 10 above and
        // left of their rect, outside it.
        CPoint p = view->getViewSize().getTopLeft();
        p.offset(-10, -10);
        view->onMouseUp(p, 0);
    }
    return kMouseEventHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const CButtonState& buttons)
{
    CPoint local(where);
    parentToLocal(local);
    const auto snapshot = children;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        CView* child = *it;
        // Unlike mouse-down, the mouseable area decides the hit here rather than hitTest.
        if (!child->isVisible() || !child->getMouseEnabled() || !child->getMouseableArea().pointInside(local))
            continue;
        if (child->onWheel(local, axis, distance, buttons))
            return true;
        if (!child->getTransparency())
            return false;
    }
    return false;
}

bool CViewContainer::attached(CView* parent)
{
    if (isAttached())
        return false;
    // The container attaches first so children can reach the frame through it.
    CView::attached(parent);
    const auto snapshot = children;
    for (const auto& c : snapshot)
        c->attached(this);
    return true;
}

bool CViewContainer::removed(CView* parent)
{
    if (!isAttached())
        return false;
    // Teardown runs in reverse: the capture is dropped, children are detached, then the container
    // itself.
    mouseDownView = nullptr;
    const auto snapshot = children;
    for (const auto& c : snapshot)
        c->removed(this);
    return CView::removed(parent);
}

CMessageResult CViewContainer::notify(CBaseObject*, IdStringPtr)
{
    // No messages are handled here, including kMsgViewSizeChanged from children.
    return kMessageUnknown;
}

// ---- auto layout ----

bool CAutoLayoutContainerView::attached(CView* parent)
{
    // Layout runs before attaching, so children are attached at their laid-out positions.
    if (isAttached())
        return false;
    layoutViews();
    return CViewContainer::attached(parent);
}

void CAutoLayoutContainerView::setViewSize(const CRect& rect, bool inv)
{
    // Layout runs after the base autosize pass and replaces its result.
    CViewContainer::setViewSize(rect, inv);
    if (isAttached())
        layoutViews();
}

bool CAutoLayoutContainerView::addView(CView* pView)
{
    return addView(pView, nullptr);
}

bool CAutoLayoutContainerView::addView(CView* pView, CView* pBefore)
{
    // Layout only follows a successful change while attached; detached changes are picked up by
    // attached().
    const bool ok = CViewContainer::addView(pView, pBefore);
    if (ok && isAttached())
        layoutViews();
    return ok;
}

bool CAutoLayoutContainerView::removeView(CView* pView, bool withForget)
{
    // Layout runs again only after a successful removal while attached.
    const bool ok = CViewContainer::removeView(pView, withForget);
    if (ok && isAttached())
        layoutViews();
    return ok;
}

bool CAutoLayoutContainerView::changeViewZOrder(CView* view, uint32_t newIndex)
{
    // Z order feeds the layout, so a successful reorder while attached re-runs it.
    const bool ok = CViewContainer::changeViewZOrder(view, newIndex);
    if (ok && isAttached())
        layoutViews();
    return ok;
}

} // namespace VSTGUI
