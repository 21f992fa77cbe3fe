/*
 * Tests the frame in a real X window through FrameHost, which supplies the display, frameWindow
 * and helpers to move, click, tap and pump events. The areas covered are keyboard hooks, timers
 * while pumping, hover and click coordinates, zoom, focus order, tooltips, redrawing of dirty
 * views, the rules for open, and reference release on close. Probe views record what reaches them,
 * so the tests compare counts, points and key codes.
 */
#include "x11_test_host.h"

#include <X11/Xutil.h>

using namespace VSTGUI;
using toolkit_test::FrameHost;
using toolkit_test::pumpFor;
using toolkit_test::pumpUntil;

namespace {

// Records every key down and key up. onKeyDown returns 1 to consume the key or -1 to let the frame
// pass it on, chosen by consume; key ups are always passed on.
struct RecordingHook : IKeyboardHook {
    int32_t onKeyDown(const VstKeyCode& code, CFrame*) override
    {
        downs.push_back(code);
        return consume ? 1 : -1;
    }
    int32_t onKeyUp(const VstKeyCode& code, CFrame*) override
    {
        ups.push_back(code);
        return -1;
    }
    std::vector<VstKeyCode> downs, ups;
    bool consume = true;
};

// A view that records hover and key events.
class ProbeView : public CView {
public:
    using CView::CView;
    CMouseEventResult onMouseEntered(CPoint&, const CButtonState&) override
    {
        ++entered;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override
    {
        ++exited;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        downs.push_back(where);
        // Returning this result means each click records exactly one point and no move or up
        // events follow.
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    int32_t onKeyDown(VstKeyCode& code) override
    {
        keys.push_back(code);
        // Returns 1, so keys stop at this view.
        return 1;
    }
    int entered = 0, exited = 0;
    std::vector<CPoint> downs;
    std::vector<VstKeyCode> keys;
};

TEST_F(FrameHost, KeyboardHookSeesKeysFirstAndCanPassThemOn)
{
    auto* view = new ProbeView(CRect(10, 10, 50, 50));
    view->setWantsFocus(true);
    frame->addView(view);
    openFrame();
    frame->setFocusView(view);
    RecordingHook hook;
    frame->registerKeyboardHook(&hook);

    // Control and Shift are held around '+', so the hook sees the character '+' with both modifier
    // bits.
    keyDown(XK_Control_L);
    keyDown(XK_Shift_L);
    tap(XK_plus);
    keyUp(XK_Shift_L);
    keyUp(XK_Control_L);
    ASSERT_FALSE(hook.downs.empty());
    EXPECT_EQ(hook.downs.back().character, '+');
    EXPECT_EQ(hook.downs.back().modifier, MODIFIER_CONTROL | MODIFIER_SHIFT);
    EXPECT_TRUE(view->keys.empty());  // consumed by the hook

    // With the hook no longer consuming, Escape reaches the focused view as VKEY_ESCAPE.
    hook.consume = false;
    tap(XK_Escape);
    ASSERT_FALSE(view->keys.empty());
    EXPECT_EQ(view->keys.back().virt, VKEY_ESCAPE);

    frame->unregisterKeyboardHook(&hook);
    // After unregistering, the hook's count must stay the same while the view still gets 'a'.
    const size_t seen = hook.downs.size();
    tap(XK_a);
    EXPECT_EQ(hook.downs.size(), seen);
    EXPECT_EQ(view->keys.back().character, 'a');
}

TEST_F(FrameHost, TimerTicksInsideAModalLoopThatPumps)
{
    openFrame();
    int ticks = 0;
    auto timer = owned(new CVSTGUITimer([&](CVSTGUITimer*) { ++ticks; }, 10, true));
    // A modal loop in the middle of an event handler: timers keep running.
    bool loopDone = false;
    auto* view = new ProbeView(CRect(0, 0, 100, 100));
    frame->addView(view);
    struct Target : CBaseObject {
        CMessageResult notify(CBaseObject*, IdStringPtr msg) override
        {
            if (msg == CVSTGUITimer::kMsgTimer)
                ++count;
            return kMessageNotified;
        }
        int count = 0;
    } target;
    target.remember();  // on the stack: never released to zero
    auto targetTimer = owned(new CVSTGUITimer(&target, 10, true));
    // Pumps events until both the callback timer and the notify-based timer have ticked at least
    // five times.
    pumpUntil([&] {
        loopDone = ticks >= 5 && target.count >= 5;
        return loopDone;
    });
    EXPECT_TRUE(loopDone);
    timer->stop();
    const int stopped = ticks;
    // After stop(), 40 more of pumping must add no ticks.
    pumpFor(40);
    EXPECT_EQ(ticks, stopped);
    // Releases the timer before the stack target it notifies goes out of scope.
    targetTimer = nullptr;
}

TEST_F(FrameHost, HoverEnterExitAndClicksArriveInParentCoordinates)
{
    auto* container = new CViewContainer(CRect(100, 100, 300, 250));
    auto* view = new ProbeView(CRect(20, 30, 80, 90));
    container->addView(view);
    frame->addView(container);
    openFrame();
    // Starts outside the view, so the next move produces exactly one enter.
    moveTo(10, 10);
    moveTo(150, 160);  // inside the view: (150-100, 160-100) = (50, 60)
    EXPECT_EQ(view->entered, 1);
    click(150, 160);
    ASSERT_EQ(view->downs.size(), 1u);
    EXPECT_EQ(view->downs[0], CPoint(50, 60));
    moveTo(10, 10);
    EXPECT_EQ(view->exited, 1);
}

TEST_F(FrameHost, ZoomScalesTheWindowAndMapsThePointerBack)
{
    auto* view = new ProbeView(CRect(20, 30, 80, 90));
    frame->addView(view);
    openFrame();
    // Zoom 2 doubles the window width. A click at window (100,120) is halved to (50,60) in frame
    // coordinates, and a zoom of 0 is refused.
    ASSERT_TRUE(frame->setZoom(2.0));
    EXPECT_EQ(frame->getZoom(), 2.0);
    settle();
    XWindowAttributes wa;
    XGetWindowAttributes(display, frameWindow, &wa);
    EXPECT_EQ(wa.width, kWidth * 2);
    click(100, 120);  // window pixels -> (50, 60) in the frame
    ASSERT_EQ(view->downs.size(), 1u);
    EXPECT_EQ(view->downs[0], CPoint(50, 60));
    EXPECT_FALSE(frame->setZoom(0));
}

TEST_F(FrameHost, TabMovesFocusInAddingOrder)
{
    auto* a = new ProbeView(CRect(0, 0, 10, 10));
    auto* b = new ProbeView(CRect(20, 0, 30, 10));
    auto* c = new ProbeView(CRect(40, 0, 50, 10));
    // b does not want focus. Tab first focuses a, advancing from a skips b to c, and going back
    // from c returns to a.
    a->setWantsFocus(true);
    c->setWantsFocus(true);
    frame->addView(a);
    frame->addView(b);
    frame->addView(c);
    openFrame();
    tap(XK_Tab);
    EXPECT_EQ(frame->getFocusView(), a);
    // ProbeView consumes keys, so let the frame see Tab by focusing nothing.
    frame->setFocusView(nullptr);
    VstKeyCode tab{0, VKEY_TAB, 0};
    frame->advanceNextFocusView(a);
    EXPECT_EQ(frame->getFocusView(), c);
    frame->advanceNextFocusView(c, true);
    EXPECT_EQ(frame->getFocusView(), a);
    (void)tab;
}

TEST_F(FrameHost, TooltipShowsAfterTheDelayAndHidesOnLeave)
{
    auto* view = new ProbeView(CRect(50, 50, 150, 100));
    view->setTooltipText("Analyze the image");
    frame->addView(view);
    openFrame();
    // Tooltips use a delay of 100. Right after the move nothing shows; pumpUntil waits up to 1000
    // for the tooltip, and leaving hides it at once.
    frame->enableTooltips(true, 100);
    ASSERT_NE(frame->getTooltipSupport(), nullptr);
    moveTo(10, 10);
    moveTo(100, 75);
    EXPECT_FALSE(frame->getTooltipSupport()->isShowing());
    EXPECT_TRUE(pumpUntil([&] { return frame->getTooltipSupport()->isShowing(); }, 1000));
    moveTo(10, 10);
    EXPECT_FALSE(frame->getTooltipSupport()->isShowing());
}

// A view painted in one colour; setDirty marks it for the next redraw.
class SwatchView : public CView {
public:
    using CView::CView;
    void draw(CDrawContext* context) override
    {
        context->setFillColor(colour);
        context->drawRect(getViewSize(), kDrawFilled);
        // Clears the dirty flag after painting, so the frame's idle redraws the view only after
        // another setDirty(true).
        setDirty(false);
    }
    CColor colour{200, 0, 0, 255};
};

CColor windowPixel(Display* display, Window window, int x, int y)
{
    // Grabs a 1×1 image at (x,y) and reads red, green and blue from bits 16–23, 8–15 and 0–7 of
    // the pixel value; a failed grab gives transparent black.
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return CColor(0, 0, 0, 0);
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return CColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255);
}

TEST_F(FrameHost, WindowShowsTheBackgroundAndRedrawsDirtyViews)
{
    auto* swatch = new SwatchView(CRect(100, 100, 150, 150));
    frame->addView(swatch);
    openFrame();
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(display, frameWindow, 120, 120) == CColor(200, 0, 0, 255); }));
    // (5,5) lies outside the swatch, so it shows the frame background colour.
    EXPECT_EQ(windowPixel(display, frameWindow, 5, 5), CColor(47, 47, 47, 255));
    swatch->colour = CColor(0, 0, 200, 255);
    swatch->setDirty(true);  // picked up by the frame's idle, no explicit invalid()
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(display, frameWindow, 120, 120) == CColor(0, 0, 200, 255); }));
    frame->setCursor(kCursorHand);
    EXPECT_EQ(frame->getCursor(), kCursorHand);
}

TEST_F(FrameHost, OpenFailsWithoutParentOrTwice)
{
    // open fails with a null parent; after a successful open, a second open also fails.
    EXPECT_FALSE(frame->open(nullptr));
    openFrame();
    EXPECT_FALSE(frame->open(reinterpret_cast<void*>(host)));
}

TEST(CFrameOffscreen, ClosingAFrameThatNeverOpenedReleasesItsViews)
{
    auto* frame = new CFrame(CRect(0, 0, 10, 10), nullptr);
    auto* view = new CView(CRect(0, 0, 5, 5));
    view->remember();
    frame->addView(view);
    // Two references, ours and the frame's; close() on a frame that never opened drops the frame's
    // reference, leaving ours for forget().
    EXPECT_EQ(view->getNbReference(), 2);
    frame->close();
    EXPECT_EQ(view->getNbReference(), 1);
    view->forget();
}

} // namespace
