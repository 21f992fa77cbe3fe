/*
 * Implements the base view. It keeps the view's rectangle in its parent's coordinates and turns
 * dirty flags into invalidation requests passed up the parent chain. Mouse and key handlers
 * default to "not implemented", so containers move on to other children. Points are converted
 * between local and frame coordinates by walking the container chain. Arbitrary byte attributes
 * are stored per ID, which is where tooltip text lives. Attach and remove register the view with
 * its frame and notify listeners, and attached() must run before any invalidation reaches the
 * screen.
 */
#include "vstgui/lib/cview.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cviewcontainer.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

// Sent to the parent's notify after a size change; the message is compared by pointer, so senders
// must pass this variable itself.
IdStringPtr kMsgViewSizeChanged = "kMsgViewSizeChanged";
IdStringPtr kMsgLooseFocus = "LooseFocus";
uint32_t CView::idleRate = 30;
// When true, setDirty(true) on an attached view invalidates at once instead of only setting the
// flag.
bool CView::kDirtyCallAlwaysOnMainThread = false;

CView::CView(const CRect& size) : size(size) {}

CView::CView(const CView& v)
    : CBaseObject(v),
      size(v.size),
      mouseableArea(v.mouseableArea),
      hasMouseableArea(v.hasMouseableArea),
      autosizeFlags(v.autosizeFlags),
      background(v.background),
      disabledBackground(v.disabledBackground),
      hitTestPath(v.hitTestPath),
      attributes(v.attributes),
      alphaValue(v.alphaValue),
      mouseEnabled(v.mouseEnabled),
      visible(v.visible),
      transparent(v.transparent),
      wantsFocusFlag(v.wantsFocusFlag),
      wantsIdleFlag(v.wantsIdleFlag)
{
}

CView::~CView() = default;

// Listeners hear viewWillDelete once, and the list is then cleared so no later callback reaches
// them.
void CView::beforeDelete()
{
    forEachListener([this](IViewListener* l) { l->viewWillDelete(this); });
    viewListeners.clear();
}

// The background bitmap fills the whole view rect, and drawing clears the dirty flag.
void CView::draw(CDrawContext* pContext)
{
    if (CBitmap* bmp = getDrawBackground())
        bmp->draw(pContext, size);
    setDirty(false);
}

void CView::drawRect(CDrawContext* pContext, const CRect&)
{
    draw(pContext);
}

CBitmap* CView::getDrawBackground() const
{
    if (!mouseEnabled && disabledBackground)
        return disabledBackground;
    return background;
}

// In immediate mode, the invalidation replaces the flag, so dirty stays unchanged.
void CView::setDirty(bool val)
{
    if (val && kDirtyCallAlwaysOnMainThread && isAttached()) {
        invalid();
        return;
    }
    dirty = val;
}

// The rect is in parent coordinates (invalid passes size). Nothing is forwarded while the view is
// detached, hidden or parentless.
void CView::invalidRect(const CRect& rect)
{
    if (attachedFlag && visible && parentView)
        parentView->invalidRect(rect);
}

// The dirty flag is cleared because the pending repaint already covers this view.
void CView::invalid()
{
    setDirty(false);
    invalidRect(size);
}

// The order matters because invalidRect ignores hidden views. When showing, the flag is set before
// invalidating; when hiding, the area is invalidated while the view still counts as visible.
void CView::setVisible(bool state)
{
    if (visible == state)
        return;
    if (state) {
        visible = true;
        invalid();
    } else {
        invalid();
        visible = false;
    }
}

// The defaults report kMouseEventNotImplemented, so a container's hit loop can go on to views
// below.
CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseCancel()
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

// Only the Y axis reaches the single-axis overload; X-axis wheel events return false here.
bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                    const CButtonState& buttons)
{
    if (axis == kMouseWheelAxisY)
        return onWheel(where, distance, buttons);
    return false;
}

bool CView::onWheel(const CPoint&, const float&, const CButtonState&)
{
    return false;
}

void CView::setMouseEnabled(bool bEnable)
{
    if (mouseEnabled == bEnable)
        return;
    mouseEnabled = bEnable;
    if (disabledBackground)
        setDirty();
    forEachListener([&](IViewListener* l) { l->viewOnMouseEnabled(this, bEnable); });
}

// Passing the view's own size just clears the flag and leaves the stored area unchanged.
void CView::setMouseableArea(const CRect& rect)
{
    if (rect == size) {
        hasMouseableArea = false;
        return;
    }
    mouseableArea = rect;
    hasMouseableArea = true;
}

// A hit-test path is in view-local coordinates, so the point is shifted by the view origin: with
// size at (10,20), the point (15,25) tests (5,5).
bool CView::hitTest(const CPoint& where, const CButtonState&)
{
    if (hitTestPath) {
        CPoint p(where);
        p.offset(-size.left, -size.top);
        return hitTestPath->hitTest(p);
    }
    return getMouseableArea().pointInside(where);
}

void CView::setHitTestPath(CGraphicsPath* path)
{
    hitTestPath = path;
}

// -1 signals that the key was not handled.
int32_t CView::onKeyDown(VstKeyCode&)
{
    return -1;
}
int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

// In immediate mode, the old area is invalidated before the rect changes, so both old and new
// areas repaint. Listeners receive the old size for comparison.
void CView::setViewSize(const CRect& rect, bool inv)
{
    if (rect == size)
        return;
    const CRect oldSize = size;
    if (inv && kDirtyCallAlwaysOnMainThread)
        invalid();
    size = rect;
    if (inv)
        setDirty();
    if (parentView)
        parentView->notify(this, kMsgViewSizeChanged);
    forEachListener([&](IViewListener* l) { l->viewSizeChanged(this, oldSize); });
}

// Returns the part of the view not clipped by any ancestor, in the parent's coordinates. With no
// parent, the whole size is returned.
CRect CView::getVisibleViewSize() const
{
    if (!parentView)
        return size;
    // Into frame coordinates, clipped by every ancestor there, and back.
    auto toFrame = [](const CView* parent, const CRect& r) {
        CPoint a = r.getTopLeft(), b = r.getBottomRight();
        if (parent) {
            parent->localToFrame(a);
            parent->localToFrame(b);
        }
        // normalize keeps left <= right even when a transform mirrors the coordinates.
        return CRect(a.x, a.y, b.x, b.y).normalize();
    };
    CRect visible = toFrame(parentView, size);
    for (const CView* p = parentView; p; p = p->parentView) {
        // Each ancestor's rect is expressed in frame coordinates through that ancestor's own
        // parent. The root has no parent, so only its transform is applied.
        CRect bounds = toFrame(p->parentView, p->size);
        if (!p->parentView)
            if (auto* c = p->asViewContainer())
                c->getTransform().transform(bounds);
        visible.bound(bounds);
    }
    CPoint a = visible.getTopLeft(), b = visible.getBottomRight();
    parentView->frameToLocal(a);
    parentView->frameToLocal(b);
    return CRect(a.x, a.y, b.x, b.y);
}

// A point in this view's own children coordinates (for containers) or its
// parent's coordinates (for plain views) from frame coordinates.
CPoint& CView::frameToLocal(CPoint& point) const
{
    // Containers are collected from this view upward and then applied from the root down, because
    // frame coordinates are outermost. The frame only undoes its transform, while other containers
    // also subtract their origin.
    std::vector<const CViewContainer*> chain;
    for (const CView* v = this; v; v = v->parentView)
        if (auto* c = v->asViewContainer())
            chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (dynamic_cast<const CFrame*>(*it))
            (*it)->getTransform().inverse().transform(point);
        else
            (*it)->parentToLocal(point);
    }
    return point;
}

// Each container applies its transform and then adds its origin; for example, (5,5) inside a
// container at left 100, top 50 with identity transform becomes (105,55). The frame contributes
// only its transform.
CPoint& CView::localToFrame(CPoint& point) const
{
    for (const CView* v = this; v; v = v->parentView) {
        auto* c = v->asViewContainer();
        if (!c)
            continue;
        c->getTransform().transform(point);
        if (!dynamic_cast<const CFrame*>(c))
            point.offset(c->getViewSize().left, c->getViewSize().top);
    }
    return point;
}

bool CView::getAttributeSize(const CViewAttributeID id, uint32_t& outSize) const
{
    auto it = attributes.find(id);
    if (it == attributes.end())
        return false;
    // The size counts every stored byte, which for tooltip text includes the terminator.
    outSize = static_cast<uint32_t>(it->second.size());
    return true;
}

bool CView::getAttribute(const CViewAttributeID id, const uint32_t inSize, void* outData, uint32_t& outSize) const
{
    auto it = attributes.find(id);
    // A buffer smaller than the stored data fails, and outSize is then left untouched.
    if (it == attributes.end() || !outData || inSize < it->second.size())
        return false;
    outSize = static_cast<uint32_t>(it->second.size());
    std::memcpy(outData, it->second.data(), it->second.size());
    return true;
}

bool CView::setAttribute(const CViewAttributeID id, const uint32_t inSize, const void* inData)
{
    // Empty attributes cannot be stored; an existing value for the ID is replaced.
    if (!inData || inSize == 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(inData);
    attributes[id].assign(bytes, bytes + inSize);
    return true;
}

bool CView::removeAttribute(const CViewAttributeID id)
{
    return attributes.erase(id) > 0;
}

void CView::setTooltipText(UTF8StringPtr text)
{
    // The terminator is stored along with the text; a null text removes the attribute.
    if (text)
        setAttribute(kCViewTooltipAttribute, static_cast<uint32_t>(std::strlen(text) + 1), text);
    else
        removeAttribute(kCViewTooltipAttribute);
}

void CView::setBackground(CBitmap* bmp)
{
    background = bmp;
    setDirty();
}

void CView::setDisabledBackground(CBitmap* bmp)
{
    disabledBackground = bmp;
    // Only marked dirty when the disabled background is the one being drawn.
    if (!mouseEnabled)
        setDirty();
}

void CView::setTransparency(bool val)
{
    if (transparent == val)
        return;
    transparent = val;
    setDirty();
}

void CView::setAlphaValue(float alpha)
{
    if (alphaValue == alpha)
        return;
    alphaValue = alpha;
    // The alpha change is invalidated through the parent rather than by setDirty.
    if (parentView && attachedFlag)
        parentView->invalidRect(size);
}

void CView::looseFocus()
{
    forEachListener([this](IViewListener* l) { l->viewLostFocus(this); });
}

void CView::takeFocus()
{
    forEachListener([this](IViewListener* l) { l->viewTookFocus(this); });
}

void CView::setWantsIdle(bool state)
{
    if (wantsIdleFlag == state)
        return;
    wantsIdleFlag = state;
    // While detached, only the flag changes; attached() does the registration later.
    if (attachedFlag && parentFrame)
        parentFrame->registerIdleView(this, state);
}

bool CView::attached(CView* parent)
{
    // A second attach is refused. When the parent has no frame, the parent itself may be the
    // frame.
    if (attachedFlag)
        return false;
    parentView = parent;
    parentFrame = parent ? parent->getFrame() : nullptr;
    if (!parentFrame)
        parentFrame = dynamic_cast<CFrame*>(parent);
    // The flag is set before onViewAdded, so the frame already sees an attached view.
    attachedFlag = true;
    if (parentFrame) {
        parentFrame->onViewAdded(this);
        if (wantsIdleFlag)
            parentFrame->registerIdleView(this, true);
    }
    forEachListener([this](IViewListener* l) { l->viewAttached(this); });
    return true;
}

bool CView::removed(CView*)
{
    if (!attachedFlag)
        return false;
    // Teardown mirrors attached(): idle unregistration and frame notice come first, then the links
    // are cleared, then listeners are told.
    if (parentFrame) {
        if (wantsIdleFlag)
            parentFrame->registerIdleView(this, false);
        parentFrame->onViewRemoved(this);
    }
    attachedFlag = false;
    parentView = nullptr;
    parentFrame = nullptr;
    forEachListener([this](IViewListener* l) { l->viewRemoved(this); });
    return true;
}

void CView::registerViewListener(IViewListener* listener)
{
    // Null and duplicate listeners are ignored, so each listener is called once per event.
    if (listener && std::find(viewListeners.begin(), viewListeners.end(), listener) == viewListeners.end())
        viewListeners.push_back(listener);
}

void CView::unregisterViewListener(IViewListener* listener)
{
    // Removes every matching entry; an unknown listener is a no-op.
    std::erase(viewListeners, listener);
}

} // namespace VSTGUI
