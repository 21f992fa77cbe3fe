#pragma once

#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/vstguibase.h"

namespace VSTGUI {

class CFrame;
class CView;
class CVSTGUITimer;

// Shows a view's 'cvtt' text after the pointer rested on it for delay ms.
class CTooltipSupport : public CBaseObject {
public:
    // Installs itself into the frame (which holds a reference).
    CTooltipSupport(CFrame* frame, uint32_t delay = 1000);
    ~CTooltipSupport() override;

    void onMouseEntered(CView* view);
    void onMouseExited(CView* view);
    void onMouseMoved(const CPoint& where);
    void onMouseDown(const CPoint& where);
    void hideTooltip();
    void detach() { frame = nullptr; }

    uint32_t getDelay() const { return delay; }
    bool isShowing() const { return state == kShowing; }
    CView* getCurrentView() const { return currentView; }

    CMessageResult notify(CBaseObject* sender, IdStringPtr msg) override;

private:
    enum State { kHidden, kWaiting, kShowing, kHiding };
    bool showTooltip();

    CFrame* frame;
    SharedPointer<CVSTGUITimer> timer;
    SharedPointer<CView> currentView;
    uint32_t delay;
    CPoint lastMouseMove;
    State state = kHidden;
};

} // namespace VSTGUI
