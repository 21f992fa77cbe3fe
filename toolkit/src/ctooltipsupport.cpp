/*
 * Shows a platform tooltip for the view under the mouse after a delay. The frame feeds mouse
 * events into a small state machine (kHidden, kWaiting, kShowing, kHiding). A single timer moves
 * that machine forward through notify. Shared state is the current view, the state, the timer and
 * the last mouse position, so every handler must leave them consistent for the next timer tick.
 */
#include "vstgui/lib/ctooltipsupport.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"

#include <cmath>
#include <string>

namespace VSTGUI {
namespace {

// Reads the tooltip attribute into text and cuts it at the first NUL, because setTooltipText
// stores the terminator too; for example, "Gain" is stored as 5 bytes and trimmed to 4. Returns
// false for a null view, a missing or zero-size attribute, or text that ends up empty.
bool tooltipText(CView* view, std::string& text)
{
    uint32_t size = 0;
    if (!view || !view->getAttributeSize(kCViewTooltipAttribute, size) || size == 0)
        return false;
    text.assign(size, '\0');
    uint32_t out = 0;
    if (!view->getAttribute(kCViewTooltipAttribute, size, text.data(), out))
        return false;
    text.resize(text.find('\0') == std::string::npos ? out : text.find('\0'));
    return !text.empty();
}

} // namespace

// The timer is created stopped; it only runs once onMouseEntered starts it. Registering with the
// frame is what routes mouse events here.
CTooltipSupport::CTooltipSupport(CFrame* frame, uint32_t delay) : frame(frame), delay(delay)
{
    timer = owned(new CVSTGUITimer(this, delay, false));
    if (frame)
        frame->setTooltipSupport(this);
}

CTooltipSupport::~CTooltipSupport()
{
    if (timer)
        timer->stop();
}

// Views without tooltip text are ignored and leave the state untouched, so any pending show or
// hide for the previous view keeps running.
void CTooltipSupport::onMouseEntered(CView* view)
{
    std::string text;
    if (!tooltipText(view, text))
        return;
    currentView = view;
    // hideTooltip only resets kShowing, so the state is set to kWaiting afterwards for both
    // branches.
    if (state == kHiding || state == kShowing) {
        // Another tooltip was just up: the next one comes quickly.
        hideTooltip();
        state = kWaiting;
        timer->setFireTime(50);
    } else {
        state = kWaiting;
        timer->setFireTime(delay);
    }
    // Stopping before starting restarts the countdown with the new fire time, even if the timer
    // was already running.
    timer->stop();
    timer->start();
}

void CTooltipSupport::onMouseExited(CView* view)
{
    // Exits from any view other than the current one are ignored.
    if (currentView && currentView == view) {
        hideTooltip();
        currentView = nullptr;
        state = kHidden;
        timer->stop();
    }
}

void CTooltipSupport::onMouseMoved(const CPoint& where)
{
    // Only a move of more than 2 on either axis starts hiding, so jitter keeps the tooltip up.
    // lastMouseMove is updated on every call, so the distance is measured from the previous move,
    // not from where the tooltip appeared.
    if (state == kShowing && (std::abs(where.x - lastMouseMove.x) > 2 || std::abs(where.y - lastMouseMove.y) > 2)) {
        state = kHiding;
        timer->setFireTime(200);
        timer->stop();
        timer->start();
    }
    lastMouseMove = where;
}

void CTooltipSupport::onMouseDown(const CPoint&)
{
    hideTooltip();
    timer->stop();
    state = kHidden;
}

void CTooltipSupport::hideTooltip()
{
    if (frame && frame->getPlatformFrame())
        frame->getPlatformFrame()->hideTooltip();
    // Other states are left for the caller to set.
    if (state == kShowing)
        state = kHidden;
}

bool CTooltipSupport::showTooltip()
{
    std::string text;
    if (!frame || !currentView || !tooltipText(currentView, text))
        return false;
    // The visible rect is in the parent's coordinates, so the parent converts both corners into
    // frame coordinates for the platform call.
    CRect r = currentView->getVisibleViewSize();
    CPoint a = r.getTopLeft(), b = r.getBottomRight();
    if (auto* parent = currentView->getParentView()) {
        parent->localToFrame(a);
        parent->localToFrame(b);
    }
    if (!frame->getPlatformFrame())
        return false;
    return frame->getPlatformFrame()->showTooltip(CRect(a.x, a.y, b.x, b.y), text.c_str());
}

CMessageResult CTooltipSupport::notify(CBaseObject* sender, IdStringPtr msg)
{
    // Messages from other senders are reported as unknown so they can be handled elsewhere.
    if (sender != timer.get() || msg != CVSTGUITimer::kMsgTimer)
        return kMessageUnknown;
    timer->stop();
    // Timer ticks in kHidden or kShowing do nothing beyond stopping the timer.
    if (state == kWaiting) {
        if (showTooltip())
            state = kShowing;
        else
            state = kHidden;
    } else if (state == kHiding) {
        hideTooltip();
        state = kHidden;
    }
    return kMessageNotified;
}

} // namespace VSTGUI
