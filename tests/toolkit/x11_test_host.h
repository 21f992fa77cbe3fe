/*
 * Test fixture that hosts a VSTGUI frame in a real X window and drives it with synthetic XTest
 * input. SetUp obtains an input-capable display, maps a 400 × 300 host window, waits until it is
 * viewable, creates the frame and calls populate(). A test then calls openFrame() to embed the
 * frame and give it focus. After that it uses moveTo, press, click, drag, tap and type, which all
 * take frame-window coordinates or keysyms and settle after each event. TearDown closes the frame,
 * destroys the host window and releases mouse buttons 1–3.
 */
#pragma once
// A host window with a frame in it on the suite's private display, driven by
// real input events (XTest).

#include "recording_listener.h"
#include "test_display.h"

#include "vstgui/vstgui.h"

#include "platform/event_loop.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

namespace toolkit_test {

inline void pumpFor(int ms)
{
    test_support::pump_for(ms);
}

inline bool pumpUntil(const std::function<bool()>& done, int maxMs = 2000)
{
    return test_support::pump_until(done, maxMs);
}

class FrameHost : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    // SetUp is final, so a subclass adds its views only through populate(), after the window and
    // frame exist.
    void SetUp() final
    {
        display = test_support::require_display(test_support::display_need::input);
        // Without a display, SetUp stops here and TearDown returns early on the same null check.
        if (!display)
            return;
        const int screen = DefaultScreen(display);
        host = XCreateSimpleWindow(display, RootWindow(display, screen), 20, 20, kWidth, kHeight, 0, 0, 0);
        XSelectInput(display, host, StructureNotifyMask);
        XMapRaised(display, host);
        XSync(display, False);
        // Mapping is asynchronous; the loop polls until the server reports the window viewable, or
        // fails after pumpUntil's default of 2000 ms.
        ASSERT_TRUE(pumpUntil([&] {
            XWindowAttributes wa;
            return XGetWindowAttributes(display, host, &wa) && wa.map_state == IsViewable;
        }));
        frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, kWidth, kHeight), nullptr);
        frame->setBackgroundColor(VSTGUI::CColor(47, 47, 47, 255));
        populate();
    }

    // The fixture's own views; runs only once host window and frame are there.
    virtual void populate() {}

    void TearDown() override
    {
        if (!display)
            return;
        if (frame)
            frame->close();
        frame = nullptr;
        if (host)
            XDestroyWindow(display, host);
        XSync(display, False);
        pumpFor(10);
        // Leave no button or modifier pressed for the next test.
        for (unsigned b = 1; b <= 3; ++b)
            XTestFakeButtonEvent(display, b, False, CurrentTime);
        XSync(display, False);
        pumpFor(5);
    }

    void openFrame()
    {
        // The host window is the parent; frameWindow is the frame's own child X window, which all
        // later coordinates refer to.
        ASSERT_TRUE(frame->open(reinterpret_cast<void*>(host)));
        frameWindow = reinterpret_cast<Window>(frame->getPlatformFrame()->getPlatformRepresentation());
        ASSERT_TRUE(pumpUntil([&] {
            XWindowAttributes wa;
            return XGetWindowAttributes(display, frameWindow, &wa) && wa.map_state == IsViewable;
        }));
        // Focus goes to the frame window so that the faked key events reach it.
        XSetInputFocus(display, frameWindow, RevertToParent, CurrentTime);
        settle();
    }

    // Lets the server and our pump catch up.
    void settle(int ms = 40)
    {
        XSync(display, False);
        pumpFor(ms);
    }

    // XTest motion takes screen coordinates, so frame-relative x and y are translated to the root
    // window first. Fractions are truncated: 12.7 becomes 12.
    void moveTo(double x, double y)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, frameWindow, DefaultRootWindow(display), static_cast<int>(x),
                              static_cast<int>(y), &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        settle(20);
    }
    void press(unsigned button = 1)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        settle(20);
    }
    void release(unsigned button = 1)
    {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        settle(20);
    }
    void click(double x, double y, unsigned button = 1)
    {
        moveTo(x, y);
        press(button);
        release(button);
    }
    // Always uses button 1 and moves step by step: from (0, 0) to (80, 0) with 8 steps, it visits
    // x = 10, 20, …, 80 before releasing.
    void drag(double x0, double y0, double x1, double y1, int steps = 8)
    {
        moveTo(x0, y0);
        press();
        for (int i = 1; i <= steps; ++i)
            moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        release();
    }
    void keyDown(KeySym sym)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
        settle(10);
    }
    void keyUp(KeySym sym)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
        settle(10);
    }
    void tap(KeySym sym)
    {
        keyDown(sym);
        keyUp(sym);
    }
    // Capitals are typed as their keysym with Shift_L held. Space, period and slash get named
    // keysyms. Any other character is passed as its code, which equals its keysym for Latin-1.
    void type(const std::string& text)
    {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            if (upper)
                keyDown(XK_Shift_L);
            tap(c == ' ' ? XK_space : c == '.' ? XK_period : c == '/' ? XK_slash : static_cast<KeySym>(c));
            if (upper)
                keyUp(XK_Shift_L);
        }
    }

    Display* display = nullptr;
    Window host = 0;
    // Set by openFrame; moveTo translates from this window.
    Window frameWindow = 0;
    VSTGUI::CFrame* frame = nullptr;
};

} // namespace toolkit_test
