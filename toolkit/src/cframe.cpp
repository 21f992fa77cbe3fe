/*
 * Acts as the root view container tied to a platform window. It creates the platform frame on
 * open, maps between device (zoomed) and view coordinates through transform, and routes platform
 * events to views. Each platformOn* entry point opens an EventScope, so functions queued with
 * doAfterEventProcessing run when the outermost event ends. Mouse input keeps a hover chain built
 * by viewsAt and sends enter and exit calls only to the part that changed. A stack of modal
 * sessions limits hit testing, wheel and key fallback to its top view. Keys go to keyboard hooks
 * first, then to the focus view and its ancestors, then to Tab navigation.
 */
#include "vstgui/lib/cframe.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/ctooltipsupport.h"
#include "vstgui/lib/cvstguitimer.h"

#include "platform_frame_factory.h"

#include <algorithm>

namespace VSTGUI {

// Keeps the frame alive during an event and runs the deferred functions after it.
struct CFrame::EventScope {
    // Takes a reference before counting the event, so the frame stays alive even if a handler
    // closes it.
    explicit EventScope(CFrame& f) : frame(f)
    {
        frame.remember();
        ++frame.eventDepth;
    }
    ~EventScope()
    {
        // Only the outermost scope runs the deferred functions; a nested event just adds to the
        // queue. forget comes last so the frame is still valid while they run.
        if (--frame.eventDepth == 0)
            frame.runAfterEventFunctions();
        frame.forget();
    }
    CFrame& frame;
};

SharedPointer<COffscreenContext> IPlatformFrame::createOffscreenContext(CCoord width, CCoord height,
                                                                        double scaleFactor)
{
    return COffscreenContext::create(CPoint(width, height), scaleFactor);
}

// Stores a copy of the given theme, or a default one for null, and always reports success.
bool IPlatformFrame::setupGenericOptionMenu(bool, GenericOptionMenuTheme* theme)
{
    menuTheme = theme ? *theme : GenericOptionMenuTheme();
    return true;
}

CFrame::CFrame(const CRect& size, VSTGUIEditorInterface* editor)
    : CViewContainer(size), editor(editor), originalSize(size)
{
}

CFrame::~CFrame() = default;

void CFrame::beforeDelete()
{
    // Tooltip support is detached and released and the idle timer dropped before the platform
    // window closes and the container removes its children.
    if (tooltips) {
        tooltips->detach();
        tooltips->forget();
        tooltips = nullptr;
    }
    idleTimer = nullptr;
    if (platformFrame) {
        platformFrame->close();
        platformFrame = nullptr;
    }
    CViewContainer::beforeDelete();
}

bool CFrame::open(void* parent, PlatformType parentType, IPlatformFrameConfig*)
{
    // Refuses a null parent or a second open. Only native and X11-embed parent types are accepted.
    if (!parent || isAttached() || platformFrame)
        return false;
    if (parentType != PlatformType::kDefaultNative && parentType != PlatformType::kX11EmbedWindowID)
        return false;
    // The platform window is sized in device pixels, so 400×300 at zoom 1.5 becomes 600×450.
    CRect deviceSize(0, 0, getWidth() * zoom, getHeight() * zoom);
    platformFrame = createPlatformFrame(this, deviceSize, parent, parentType);
    if (!platformFrame)
        return false;
    // The frame is attached with no parent and then serves as its own frame.
    CViewContainer::attached(nullptr);
    parentFrame = this;
    invalid();
    return true;
}

void CFrame::close()
{
    // One forget balances this remember. The second drops a further reference, so the frame must
    // not be used after close unless the caller holds another reference.
    remember();
    clearHoverChain(0);
    // Modal sessions and focus are cleared before removeAll, so no session or focus pointer refers
    // to a removed child.
    modalViews.clear();
    setCursor(kCursorDefault);
    if (tooltips)
        tooltips->hideTooltip();
    focusView = nullptr;
    removeAll();
    if (platformFrame) {
        platformFrame->close();
        platformFrame = nullptr;
    }
    if (isAttached())
        CView::removed(nullptr);
    forget();
    forget();
}

bool CFrame::removed(CView* parent)
{
    return CViewContainer::removed(parent);
}

bool CFrame::setZoom(double zoomFactor)
{
    // A zoom of zero or below is rejected. If the platform window refuses the new size, zoom and
    // transform are restored and false is returned.
    if (zoomFactor <= 0)
        return false;
    const double old = zoom;
    zoom = zoomFactor;
    CGraphicsTransform t;
    t.scale(zoom, zoom);
    transform = t;
    if (platformFrame) {
        CRect r(0, 0, getWidth() * zoom, getHeight() * zoom);
        if (!platformFrame->setSize(r)) {
            zoom = old;
            CGraphicsTransform back;
            back.scale(old, old);
            transform = back;
            return false;
        }
    }
    invalid();
    return true;
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    // The top-left stays and only width and height change. An unchanged size returns true without
    // asking the editor. The editor can veto the change, and the platform resize is in device
    // pixels.
    CRect newSize(size.left, size.top, size.left + width, size.top + height);
    if (newSize == size)
        return true;
    if (editor && !editor->beforeSizeChange(newSize, size))
        return false;
    if (platformFrame && !platformFrame->setSize(CRect(0, 0, width * zoom, height * zoom)))
        return false;
    CViewContainer::setViewSize(newSize, true);
    invalid();
    return true;
}

void CFrame::setViewSize(const CRect& rect, bool inv)
{
    CViewContainer::setViewSize(rect, inv);
}

bool CFrame::getSize(CRect& r) const
{
    r = size;
    return true;
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const
{
    if (!platformFrame || !platformFrame->getCurrentMousePosition(where))
        return false;
    // The platform reports device coordinates. At zoom 1.5, device (150,75) maps back to frame
    // (100,50).
    transform.inverse().transform(where);
    return true;
}

CButtonState CFrame::getCurrentMouseButtons() const
{
    CButtonState buttons;
    if (!platformFrame || !platformFrame->getCurrentMouseButtons(buttons))
        return 0;
    return buttons;
}

void CFrame::setCursor(CCursorType type)
{
    if (cursor == type)
        return;
    cursor = type;
    if (platformFrame)
        platformFrame->setMouseCursor(type);
}

void CFrame::setFocusView(CView* pView)
{
    if (pView == focusView)
        return;
    CView* old = focusView;
    focusView = pView;
    // looseFocus on the old view may set another focus view; the check then stops pView from
    // taking focus it no longer has.
    if (old)
        old->looseFocus();
    if (focusView && focusView == pView)
        focusView->takeFocus();
}

void CFrame::collectFocusViews(CViewContainer* container, std::vector<CView*>& out) const
{
    for (const auto& c : container->getChildren()) {
        // Hidden or mouse-disabled views are skipped together with their subtrees. The depth-first
        // child order is the Tab order.
        if (!c->isVisible() || !c->getMouseEnabled())
            continue;
        if (c->wantsFocus())
            out.push_back(c);
        if (auto* cc = c->asViewContainer())
            collectFocusViews(cc, out);
    }
}

bool CFrame::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    std::vector<CView*> views;
    CView* modal = getModalView();
    if (modal && modal->asViewContainer())
        collectFocusViews(modal->asViewContainer(), views);
    else
        collectFocusViews(this, views);
    if (views.empty())
        return false;
    // Wraps around: with three views, forward from index 2 goes to 0 and reverse from 0 goes to 2.
    // If the old focus is not in the list, forward starts at the first view and reverse at the
    // last.
    auto it = std::find(views.begin(), views.end(), oldFocus);
    size_t next = 0;
    if (it == views.end())
        next = reverse ? views.size() - 1 : 0;
    else {
        const size_t i = static_cast<size_t>(it - views.begin());
        next = reverse ? (i + views.size() - 1) % views.size() : (i + 1) % views.size();
    }
    setFocusView(views[next]);
    return true;
}

void CFrame::registerKeyboardHook(IKeyboardHook* hook)
{
    // Null and already registered hooks are ignored.
    if (hook && std::find(keyboardHooks.begin(), keyboardHooks.end(), hook) == keyboardHooks.end())
        keyboardHooks.push_back(hook);
}

void CFrame::unregisterKeyboardHook(IKeyboardHook* hook)
{
    std::erase(keyboardHooks, hook);
}

ModalViewSessionID CFrame::beginModalViewSession(CView* view)
{
    // A null view gets session id 0. A running mouse drag is cancelled and hover cleared, so no
    // view behind the modal keeps press or hover state.
    if (!view)
        return 0;
    if (!isChild(view))
        addView(view);  // adopts the caller's reference, like addView
    if (mouseDownView)
        CViewContainer::onMouseCancel();
    clearHoverChain(0);
    const ModalViewSessionID id = nextModalSession++;
    // The session holds its own reference to the view.
    modalViews.emplace_back(id, SharedPointer<CView>(view));
    return id;
}

bool CFrame::endModalViewSession(ModalViewSessionID sessionID)
{
    auto it = std::find_if(modalViews.begin(), modalViews.end(), [&](auto& s) { return s.first == sessionID; });
    if (it == modalViews.end())
        return false;
    // This local copy keeps the view alive across erase and removeView.
    SharedPointer<CView> view = it->second;
    modalViews.erase(it);
    if (mouseDownView == view)
        mouseDownView = nullptr;
    removeView(view);
    return true;
}

CView* CFrame::getModalView() const
{
    return modalViews.empty() ? nullptr : modalViews.back().second.get();
}

void CFrame::enableTooltips(bool state, uint32_t delayTimeInMs)
{
    if (state) {
        // A delay change replaces the current support with a new one.
        if (!tooltips || tooltips->getDelay() != delayTimeInMs)
            new CTooltipSupport(this, delayTimeInMs);  // installs itself
    } else {
        setTooltipSupport(nullptr);
    }
}

void CFrame::setTooltipSupport(CTooltipSupport* support)
{
    if (support == tooltips)
        return;
    // The old support is hidden, detached and released before the new one takes its place.
    if (tooltips) {
        tooltips->hideTooltip();
        tooltips->detach();
        tooltips->forget();
    }
    tooltips = support;  // adopts the creator's reference
}

bool CFrame::doAfterEventProcessing(const std::function<void()>& fn)
{
    // Outside any event nothing is queued and false is returned, so the caller must run fn itself.
    if (eventDepth == 0)
        return false;
    afterEvent.push_back(fn);
    return true;
}

void CFrame::runAfterEventFunctions()
{
    // Loops because deferred functions may queue more. Each batch is moved out first, so appending
    // while it runs cannot disturb the iteration.
    while (!afterEvent.empty()) {
        auto fns = std::move(afterEvent);
        afterEvent.clear();
        for (auto& fn : fns)
            fn();
    }
}

void CFrame::idle()
{
    // Dirty views are redrawn here only when kDirtyCallAlwaysOnMainThread is false.
    if (!kDirtyCallAlwaysOnMainThread)
        invalidateDirtyViews();
}

void CFrame::beginEdit(int32_t index)
{
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    if (editor)
        editor->endEdit(index);
}

void CFrame::onViewAdded(CView*) {}

void CFrame::onViewRemoved(CView* view)
{
    // Drops every pointer the frame keeps to the removed view: focus, hover chain, modal sessions,
    // idle list and tooltip.
    if (focusView == view)
        focusView = nullptr;
    std::erase_if(hoverChain, [view](const SharedPointer<CView>& v) { return v.get() == view; });
    std::erase_if(modalViews, [view](const auto& s) { return s.second.get() == view; });
    std::erase(idleViews, view);
    if (tooltips && tooltips->getCurrentView() == view)
        tooltips->onMouseExited(view);
}

void CFrame::registerIdleView(CView* view, bool state)
{
    if (state) {
        if (std::find(idleViews.begin(), idleViews.end(), view) == idleViews.end())
            idleViews.push_back(view);
        // One timer serves all idle views and is created with the first one. Its period is
        // 1000/idleRate ms, for example 33 ms at a rate of 30; the max guards against a rate of 0.
        // The timer is dropped when the last view unregisters.
        if (!idleTimer) {
            idleTimer = owned(new CVSTGUITimer(
                [this](CVSTGUITimer*) {
                    // Iterates a copy and rechecks membership, because onIdle may unregister
                    // views.
                    auto views = idleViews;
                    for (CView* v : views)
                        if (std::find(idleViews.begin(), idleViews.end(), v) != idleViews.end())
                            v->onIdle();
                },
                1000 / std::max<uint32_t>(1, idleRate), true));
        }
    } else {
        std::erase(idleViews, view);
        if (idleViews.empty())
            idleTimer = nullptr;
    }
}

void CFrame::invalidRect(const CRect& rect)
{
    if (!platformFrame)
        return;
    CRect r = rect;
    // The rect is mapped to device coordinates and rounded to whole pixels; an empty result is not
    // sent to the platform.
    transform.transform(r);
    r.makeIntegral();
    if (!r.isEmpty())
        platformFrame->invalidRect(r);
}

void CFrame::invalid()
{
    CView::setDirty(false);
    invalidRect(CRect(0, 0, getWidth(), getHeight()));
}

void CFrame::drawRect(CDrawContext* pContext, const CRect& updateRect)
{
    // updateRect is in window (zoomed) coordinates.
    pContext->saveGlobalState();
    CRect clip;
    pContext->getClipRect(clip);
    // The clip is narrowed to updateRect. Children draw under transform, so the update area is
    // mapped back to view coordinates for them.
    clip.bound(updateRect);
    pContext->setClipRect(clip);
    {
        CDrawContext::Transform t(*pContext, transform);
        CRect update = clip;
        transform.inverse().transform(update);
        drawBackgroundRect(pContext, update);
        drawChildren(pContext, update);
    }
    pContext->restoreGlobalState();
    setDirty(false);
}

void CFrame::platformDrawRect(CDrawContext* context, const CRect& rect)
{
    drawRect(context, rect);
}

// ---- mouse ----

std::vector<CView*> CFrame::viewsAt(const CPoint& devicePoint) const
{
    // Builds the hit chain from outermost to innermost view. Children are tested topmost first,
    // and the point is converted into each container's local coordinates. With a modal view, a
    // point outside it yields an empty chain.
    std::vector<CView*> chain;
    CPoint p(devicePoint);
    transform.inverse().transform(p);
    const CViewContainer* container = this;
    if (CView* modal = getModalView()) {
        if (!modal->isVisible() || !modal->getMouseEnabled() || !modal->getMouseableArea().pointInside(p))
            return chain;
        chain.push_back(modal);
        container = modal->asViewContainer();
        if (!container)
            return chain;
        container->parentToLocal(p);
    }
    while (container) {
        CView* hit = nullptr;
        const auto& kids = container->getChildren();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            CView* c = *it;
            if (c->isVisible() && c->getMouseEnabled() && c->getMouseableArea().pointInside(p)) {
                hit = c;
                break;
            }
        }
        if (!hit)
            break;
        chain.push_back(hit);
        container = hit->asViewContainer();
        if (container)
            container->parentToLocal(p);
    }
    return chain;
}

CPoint CFrame::toParentCoords(CView* view, CPoint devicePoint) const
{
    // Converts the device point to the coordinates of the view's parent, which enter, exit and
    // move handlers expect.
    if (CView* parent = view->getParentView())
        parent->frameToLocal(devicePoint);
    return devicePoint;
}

void CFrame::updateHoverChain(const CPoint& devicePoint, const CButtonState& buttons)
{
    const auto now = viewsAt(devicePoint);
    size_t common = 0;
    // Counts the shared prefix: for old [A,B,C] and new [A,B,D], common is 2, so only C gets an
    // exit call and only D an enter call. Exits run innermost first.
    while (common < now.size() && common < hoverChain.size() && hoverChain[common].get() == now[common])
        ++common;
    const CButtonState modifiers = buttons.getModifierState();
    auto old = hoverChain;
    for (size_t i = old.size(); i-- > common;) {
        CPoint p = toParentCoords(old[i], devicePoint);
        old[i]->onMouseExited(p, modifiers);
        if (tooltips)
            tooltips->onMouseExited(old[i]);
    }
    // The new chain is stored before the enter calls, so their handlers already see it.
    hoverChain.assign(now.begin(), now.end());
    for (size_t i = common; i < now.size(); ++i) {
        CPoint p = toParentCoords(now[i], devicePoint);
        now[i]->onMouseEntered(p, modifiers);
    }
    if (tooltips && now.size() > common)
        tooltips->onMouseEntered(now.back());
}

void CFrame::clearHoverChain(const CButtonState& buttons)
{
    // Moved out first, so a handler that re-enters sees an empty chain. No pointer position is
    // known, so the exit point is each view's top-left.
    auto old = std::move(hoverChain);
    hoverChain.clear();
    for (size_t i = old.size(); i-- > 0;) {
        CPoint p = old[i]->getViewSize().getTopLeft();
        old[i]->onMouseExited(p, buttons.getModifierState());
        if (tooltips)
            tooltips->onMouseExited(old[i]);
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // While a modal view exists, only it receives presses. It becomes the drag target only if it
    // handled the press and is still a child afterwards.
    if (CView* modal = getModalView()) {
        if (!modal->isVisible() || !modal->getMouseEnabled())
            return kMouseEventNotHandled;
        CPoint local(where);
        parentToLocal(local);
        SharedPointer<CView> keep(modal);
        const auto result = modal->onMouseDown(local, buttons);
        if (result == kMouseEventHandled && isChild(modal))
            mouseDownView = modal;
        return result;
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    return CViewContainer::onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseExited(CPoint&, const CButtonState& buttons)
{
    // During a drag the hover chain is kept, so the dragging view keeps its state.
    if (!mouseDownView)
        clearHoverChain(buttons);
    if (tooltips)
        tooltips->hideTooltip();
    return kMouseEventHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons)
{
    if (CView* modal = getModalView()) {
        CPoint local(where);
        parentToLocal(local);
        return modal->isVisible() && modal->getMouseEnabled() && modal->onWheel(local, axis, distance, buttons);
    }
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

CMouseEventResult CFrame::platformOnMouseDown(CPoint& where, const CButtonState& buttons)
{
    EventScope scope(*this);
    CPoint local(where);
    parentToLocal(local);
    if (tooltips)
        tooltips->onMouseDown(local);
    // A drag still in progress is cancelled before the new press is dispatched.
    if (mouseDownView)
        CViewContainer::onMouseCancel();
    // A click outside the text being edited ends the edit (and commits it).
    if (auto* edit = dynamic_cast<CTextEdit*>(focusView)) {
        // Tests the click in the edit's parent coordinates; a click outside it, or a hidden edit,
        // drops focus.
        CPoint p(where);
        if (edit->getParentView())
            edit->getParentView()->frameToLocal(p);
        if (!edit->getViewSize().pointInside(p) || !edit->isVisible())
            setFocusView(nullptr);
    }
    return onMouseDown(where, buttons);
}

CMouseEventResult CFrame::platformOnMouseMoved(CPoint& where, const CButtonState& buttons)
{
    EventScope scope(*this);
    CPoint local(where);
    parentToLocal(local);
    if (tooltips)
        tooltips->onMouseMoved(local);
    // Hover is recomputed only when no drag is running.
    if (!mouseDownView)
        updateHoverChain(where, buttons);
    CMouseEventResult result = kMouseEventNotHandled;
    if (mouseDownView)
        result = onMouseMoved(where, buttons);
    if (result == kMouseEventHandled || result == kMouseMoveEventHandledButDontNeedMoreEvents)
        return result;
    // Unhandled moves go to the hover chain, innermost first, with modifiers only; the first view
    // that handles one ends the walk.
    const CButtonState modifiersOnly = buttons.getModifierState();
    auto chain = hoverChain;
    for (size_t i = chain.size(); i-- > 0;) {
        CPoint p = toParentCoords(chain[i], where);
        const auto r = chain[i]->onMouseMoved(p, modifiersOnly);
        if (r == kMouseEventHandled || r == kMouseMoveEventHandledButDontNeedMoreEvents)
            return r;
    }
    return result;
}

CMouseEventResult CFrame::platformOnMouseUp(CPoint& where, const CButtonState& buttons)
{
    EventScope scope(*this);
    const auto result = onMouseUp(where, buttons);
    // After release the hover chain is recomputed with no buttons, so views under the pointer get
    // their enter and exit calls.
    updateHoverChain(where, 0);
    return result;
}

CMouseEventResult CFrame::platformOnMouseExited(CPoint& where, const CButtonState& buttons)
{
    EventScope scope(*this);
    return onMouseExited(where, buttons);
}

bool CFrame::platformOnMouseWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                  const CButtonState& buttons)
{
    EventScope scope(*this);
    const bool result = onWheel(where, axis, distance, buttons);
    updateHoverChain(where, buttons);
    return result;
}

// ---- keys ----

// The focus view, then its enabled ancestors below the frame, then the modal view.
int32_t CFrame::dispatchKey(VstKeyCode& keyCode, int32_t (CView::*handler)(VstKeyCode&))
{
    if (CView* v = focusView) {
        SharedPointer<CView> keep(v);
        if (v->getMouseEnabled()) {
            // -1 means not handled. A mouse-disabled view is skipped, but its enabled ancestors
            // still get the key, and the modal view is the last resort.
            const int32_t r = (v->*handler)(keyCode);
            if (r != -1)
                return r;
        }
        for (CView* p = v->getParentView(); p && p != this; p = p->getParentView()) {
            if (!p->getMouseEnabled())
                continue;
            const int32_t r = (p->*handler)(keyCode);
            if (r != -1)
                return r;
        }
    }
    if (CView* modal = getModalView())
        return (modal->*handler)(keyCode);
    return -1;
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    const int32_t r = dispatchKey(keyCode, &CView::onKeyDown);
    if (r != -1)
        return r;
    // An unhandled Tab or Shift+Tab moves focus, backwards with Shift. The key counts as handled
    // even when no view can take focus.
    if (keyCode.virt == VKEY_TAB && (keyCode.modifier == 0 || keyCode.modifier == MODIFIER_SHIFT)) {
        advanceNextFocusView(focusView, keyCode.modifier == MODIFIER_SHIFT);
        return 1;
    }
    return -1;
}

int32_t CFrame::onKeyUp(VstKeyCode& keyCode)
{
    return dispatchKey(keyCode, &CView::onKeyUp);
}

// Hooks first, last registered first; one that returns 1 ends the dispatch.
bool CFrame::dispatchToHooks(VstKeyCode& keyCode, bool down)
{
    // Iterates a copy because a hook may change the list.
    const auto hooks = keyboardHooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        // A hook may unregister others while we dispatch.
        if (std::find(keyboardHooks.begin(), keyboardHooks.end(), *it) == keyboardHooks.end())
            continue;
        if ((down ? (*it)->onKeyDown(keyCode, this) : (*it)->onKeyUp(keyCode, this)) > 0)
            return true;
    }
    return false;
}

bool CFrame::platformOnKeyDown(VstKeyCode& keyCode)
{
    EventScope scope(*this);
    // Short-circuits, so views never see a key that a hook consumed.
    return dispatchToHooks(keyCode, true) || onKeyDown(keyCode) != -1;
}

bool CFrame::platformOnKeyUp(VstKeyCode& keyCode)
{
    EventScope scope(*this);
    return dispatchToHooks(keyCode, false) || onKeyUp(keyCode) != -1;
}

void CFrame::platformOnActivate(bool state)
{
    EventScope scope(*this);
    // Deactivating the window ends any text edit in progress.
    if (!state && dynamic_cast<CTextEdit*>(focusView))
        setFocusView(nullptr);
}

void CFrame::platformIdle()
{
    EventScope scope(*this);
    idle();
}

} // namespace VSTGUI
