#pragma once

#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/ctooltipsupport.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformframe.h"

#include <functional>
#include <vector>

namespace VSTGUI {

// Receives edit brackets and may refuse size changes.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void beginEdit(int32_t /*index*/) {}
    virtual void endEdit(int32_t /*index*/) {}
    virtual bool beforeSizeChange(const CRect& /*newSize*/, const CRect& /*oldSize*/) { return true; }
};

// Sees every key before the focus view. 1 consumes the key, -1 passes it on.
class IKeyboardHook {
public:
    virtual ~IKeyboardHook() = default;
    virtual int32_t onKeyDown(const VstKeyCode& code, CFrame* frame) = 0;
    virtual int32_t onKeyUp(const VstKeyCode& code, CFrame* frame) = 0;
};

class IPlatformFrameConfig {
public:
    virtual ~IPlatformFrameConfig() = default;
};

// The root view, shown in a child window of a native window.
class CFrame : public CViewContainer, public IPlatformFrameCallback {
public:
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);

    // parent is the X11 window id cast to a pointer. False when parent is null,
    // the frame is open already, or there is no display.
    bool open(void* parent, PlatformType parentType = PlatformType::kDefaultNative,
              IPlatformFrameConfig* config = nullptr);
    // Closes the window, removes all children and releases the frame itself.
    void close();
    bool isOpen() const { return platformFrame != nullptr; }

    IPlatformFrame* getPlatformFrame() const { return platformFrame; }
    VSTGUIEditorInterface* getEditor() const { return editor; }

    bool setZoom(double zoomFactor);
    double getZoom() const { return zoom; }
    double getScaleFactor() const { return zoom; }

    bool setSize(CCoord width, CCoord height);
    bool getSize(CRect& size) const;
    bool getCurrentMouseLocation(CPoint& where) const;
    CButtonState getCurrentMouseButtons() const;
    void setCursor(CCursorType type);
    CCursorType getCursor() const { return cursor; }

    // Focus
    virtual void setFocusView(CView* pView);
    CView* getFocusView() const { return focusView; }
    virtual bool advanceNextFocusView(CView* oldFocus, bool reverse = false);

    // Keyboard hooks are asked last-registered first.
    void registerKeyboardHook(IKeyboardHook* hook);
    void unregisterKeyboardHook(IKeyboardHook* hook);

    // While a modal view session runs, input goes only to that view.
    ModalViewSessionID beginModalViewSession(CView* view);
    bool endModalViewSession(ModalViewSessionID sessionID);
    CView* getModalView() const;

    void enableTooltips(bool state, uint32_t delayTimeInMs = 1000);
    CTooltipSupport* getTooltipSupport() const { return tooltips; }
    void setTooltipSupport(CTooltipSupport* support);

    // Queues fn to run when the current event has been handled; false outside events.
    bool doAfterEventProcessing(const std::function<void()>& fn);
    bool inEventProcessing() const { return eventDepth > 0; }

    // Turns dirty flags into invalid regions (unless dirty calls are immediate).
    void idle();
    void beginEdit(int32_t index);
    void endEdit(int32_t index);

    // Views report here when they attach, detach or want idle calls.
    void onViewAdded(CView* view);
    void onViewRemoved(CView* view);
    void registerIdleView(CView* view, bool state);

    // CView / CViewContainer
    void invalidRect(const CRect& rect) override;
    void invalid() override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    bool removed(CView* parent) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    using CViewContainer::onWheel;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;
    void drawRect(CDrawContext* pContext, const CRect& updateRect) override;

    // IPlatformFrameCallback
    void platformDrawRect(CDrawContext* context, const CRect& rect) override;
    CMouseEventResult platformOnMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult platformOnMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult platformOnMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult platformOnMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool platformOnMouseWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                              const CButtonState& buttons) override;
    bool platformOnKeyDown(VstKeyCode& keyCode) override;
    bool platformOnKeyUp(VstKeyCode& keyCode) override;
    void platformOnActivate(bool state) override;
    void platformIdle() override;

protected:
    ~CFrame() override;
    void beforeDelete() override;

private:
    struct EventScope;
    void updateHoverChain(const CPoint& framePoint, const CButtonState& buttons);
    void clearHoverChain(const CButtonState& buttons);
    std::vector<CView*> viewsAt(const CPoint& framePoint) const;
    CPoint toParentCoords(CView* view, CPoint framePoint) const;
    void collectFocusViews(CViewContainer* container, std::vector<CView*>& out) const;
    void runAfterEventFunctions();
    int32_t dispatchKey(VstKeyCode& keyCode, int32_t (CView::*handler)(VstKeyCode&));
    bool dispatchToHooks(VstKeyCode& keyCode, bool down);

    VSTGUIEditorInterface* editor;
    SharedPointer<IPlatformFrame> platformFrame;
    CRect originalSize;
    double zoom = 1.0;
    CCursorType cursor = kCursorDefault;
    CView* focusView = nullptr;
    std::vector<IKeyboardHook*> keyboardHooks;
    std::vector<std::pair<ModalViewSessionID, SharedPointer<CView>>> modalViews;
    ModalViewSessionID nextModalSession = 1;
    std::vector<SharedPointer<CView>> hoverChain;
    CTooltipSupport* tooltips = nullptr;
    std::vector<std::function<void()>> afterEvent;
    int eventDepth = 0;
    std::vector<CView*> idleViews;
    SharedPointer<CVSTGUITimer> idleTimer;
};

} // namespace VSTGUI
