// The native side of a frame: an X11 child window of the host's window,
// drawn through a back buffer, with input translated to toolkit events.

#include "../platform_frame_factory.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"

#include "platform/event_loop.h"

#include <cairo-xlib.h>
#include <cairo.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace VSTGUI {
namespace {

using clock = std::chrono::steady_clock;

// Maps the X modifier state to toolkit bits; Mod1 and Mod5 both count as Alt.
int32_t buttonModifiers(unsigned state)
{
    int32_t b = 0;
    if (state & ShiftMask)
        b |= kShift;
    if (state & ControlMask)
        b |= kControl;
    if (state & (Mod1Mask | Mod5Mask))
        b |= kAlt;
    return b;
}

// Only the first three buttons are reported as held.
int32_t heldButtons(unsigned state)
{
    int32_t b = 0;
    if (state & Button1Mask)
        b |= kLButton;
    if (state & Button2Mask)
        b |= kMButton;
    if (state & Button3Mask)
        b |= kRButton;
    return b;
}

// Looks up keys that have a virtual code; 0 sends translateKey to the character path. Keypad
// navigation keys share the codes of the main keys.
unsigned char virtualKey(KeySym sym, unsigned state)
{
    static const std::map<KeySym, unsigned char> table = {
        {XK_BackSpace, VKEY_BACK}, {XK_Tab, VKEY_TAB}, {XK_ISO_Left_Tab, VKEY_TAB}, {XK_Clear, VKEY_CLEAR},
        {XK_Return, VKEY_RETURN}, {XK_Pause, VKEY_PAUSE}, {XK_Escape, VKEY_ESCAPE}, {XK_space, VKEY_SPACE},
        {XK_End, VKEY_END}, {XK_Home, VKEY_HOME}, {XK_Left, VKEY_LEFT}, {XK_Up, VKEY_UP},
        {XK_Right, VKEY_RIGHT}, {XK_Down, VKEY_DOWN}, {XK_Page_Up, VKEY_PAGEUP}, {XK_Page_Down, VKEY_PAGEDOWN},
        {XK_Select, VKEY_SELECT}, {XK_Print, VKEY_PRINT}, {XK_KP_Enter, VKEY_ENTER}, {XK_Insert, VKEY_INSERT},
        {XK_Delete, VKEY_DELETE}, {XK_Help, VKEY_HELP}, {XK_KP_Multiply, VKEY_MULTIPLY}, {XK_KP_Add, VKEY_ADD},
        {XK_KP_Separator, VKEY_SEPARATOR}, {XK_KP_Subtract, VKEY_SUBTRACT}, {XK_KP_Decimal, VKEY_DECIMAL},
        {XK_KP_Divide, VKEY_DIVIDE}, {XK_F1, VKEY_F1}, {XK_F2, VKEY_F2}, {XK_F3, VKEY_F3}, {XK_F4, VKEY_F4},
        {XK_F5, VKEY_F5}, {XK_F6, VKEY_F6}, {XK_F7, VKEY_F7}, {XK_F8, VKEY_F8}, {XK_F9, VKEY_F9},
        {XK_F10, VKEY_F10}, {XK_F11, VKEY_F11}, {XK_F12, VKEY_F12}, {XK_Num_Lock, VKEY_NUMLOCK},
        {XK_Scroll_Lock, VKEY_SCROLL}, {XK_KP_Home, VKEY_HOME}, {XK_KP_End, VKEY_END},
        {XK_KP_Page_Up, VKEY_PAGEUP}, {XK_KP_Page_Down, VKEY_PAGEDOWN}, {XK_KP_Left, VKEY_LEFT},
        {XK_KP_Right, VKEY_RIGHT}, {XK_KP_Up, VKEY_UP}, {XK_KP_Down, VKEY_DOWN}, {XK_KP_Delete, VKEY_DELETE},
        {XK_KP_Insert, VKEY_INSERT},
    };
    (void)state;
    auto it = table.find(sym);
    return it == table.end() ? 0 : it->second;
}

VstKeyCode translateKey(XKeyEvent& e)
{
    char buffer[32];
    KeySym sym = NoSymbol;
    // Only the keysym filled in by XLookupString is used.
    XLookupString(&e, buffer, sizeof(buffer), &sym, nullptr);
    VstKeyCode code;
    code.virt = virtualKey(sym, e.state);
    if (code.virt == 0) {
        // Latin-1 keysyms equal their code point, so 0x61 gives 'a'. Keysyms from 0x01000100 to
        // 0x0110FFFF carry a Unicode code point plus 0x01000000, so 0x010020AC gives U+20AC.
        if (sym >= 0x20 && sym < 0x100)
            code.character = static_cast<int32_t>(sym);
        else if (sym >= 0x01000100 && sym <= 0x0110FFFF)
            code.character = static_cast<int32_t>(sym - 0x01000000);
    }
    if (e.state & ShiftMask)
        code.modifier |= MODIFIER_SHIFT;
    if (e.state & ControlMask)
        code.modifier |= MODIFIER_CONTROL;
    if (e.state & (Mod1Mask | Mod5Mask))
        code.modifier |= MODIFIER_ALTERNATE;
    return code;
}

// The frame's native window: an X11 child of the host window, drawn into an image back buffer that
// is then copied to the window. A 16 ms timer runs the frame's idle work and draws the dirty
// rects. Events arrive in handleEvent through the platform handler registry. After close, callback
// is null and window is 0, and the methods check for both.
class X11Frame : public IPlatformFrame {
public:
    X11Frame(IPlatformFrameCallback* callback, Display* display, Window parent, const CRect& size)
        : callback(callback), display(display), parent(parent)
    {
        // Sizes are rounded and at least 1, since X does not accept zero-sized windows.
        width = std::max(1, static_cast<int>(std::lround(size.getWidth())));
        height = std::max(1, static_cast<int>(std::lround(size.getHeight())));
        XSetWindowAttributes attributes{};
        // With no background pixmap, X leaves exposed areas as they are; the back buffer paints
        // them.
        attributes.background_pixmap = None;
        attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask |
                                FocusChangeMask | StructureNotifyMask;
        window = XCreateWindow(display, parent, 0, 0, width, height, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
        XWindowAttributes wa;
        // A failed creation leaves window at 0, which valid reports and createPlatformFrame
        // rejects. No surfaces, handler or timer exist then.
        if (!window || !XGetWindowAttributes(display, window, &wa)) {
            window = 0;
            return;
        }
        visual = wa.visual;
        createSurfaces();
        platform::register_window_handler(window, [this](const void* e) {
            handleEvent(*static_cast<const XEvent*>(e));
        });
        XMapWindow(display, window);
        XFlush(display);
        redrawTimer = platform::add_timer(16, [this] { tick(); });
    }

    ~X11Frame() override { close(); }

    bool valid() const { return window != 0; }

    bool getSize(CRect& size) const override
    {
        size = CRect(0, 0, width, height);
        return true;
    }

    // Surfaces are rebuilt at the new size. The whole area replaces any older dirty rects, as the
    // new back buffer holds nothing yet.
    bool setSize(const CRect& newSize) override
    {
        if (!window)
            return false;
        width = std::max(1, static_cast<int>(std::lround(newSize.getWidth())));
        height = std::max(1, static_cast<int>(std::lround(newSize.getHeight())));
        XResizeWindow(display, window, width, height);
        destroySurfaces();
        createSurfaces();
        dirty.clear();
        dirty.push_back(CRect(0, 0, width, height));
        return true;
    }

    bool getGlobalPosition(CPoint& pos) const override
    {
        if (!window)
            return false;
        int x = 0, y = 0;
        Window child;
        // Translates the window's origin into root-window coordinates.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        pos = CPoint(x, y);
        return true;
    }

    bool getCurrentMousePosition(CPoint& p) const override
    {
        int wx = 0, wy = 0;
        unsigned mask = 0;
        if (!queryPointer(wx, wy, mask))
            return false;
        p = CPoint(wx, wy);
        return true;
    }

    bool getCurrentMouseButtons(CButtonState& buttons) const override
    {
        int wx = 0, wy = 0;
        unsigned mask = 0;
        if (!queryPointer(wx, wy, mask))
            return false;
        // Held buttons and modifiers share one bit set.
        buttons = heldButtons(mask) | buttonModifiers(mask);
        return true;
    }

    bool setMouseCursor(CCursorType type) override
    {
        if (!window)
            return false;
        static const unsigned shapes[] = {XC_left_ptr,          XC_watch,          XC_sb_h_double_arrow,
                                          XC_sb_v_double_arrow, XC_fleur,          XC_bottom_left_corner,
                                          XC_bottom_right_corner, XC_plus,         XC_X_cursor,
                                          XC_hand2,             XC_xterm,          XC_crosshair};
        // The cursor type indexes the shapes table directly, and types past its end are refused.
        // Each X cursor is created once and cached until close.
        const auto index = static_cast<size_t>(type);
        if (index >= std::size(shapes))
            return false;
        auto it = cursors.find(index);
        if (it == cursors.end())
            it = cursors.emplace(index, XCreateFontCursor(display, shapes[index])).first;
        XDefineCursor(display, window, it->second);
        XFlush(display);
        return true;
    }

    bool invalidRect(const CRect& rect) override
    {
        // Clipped to the window: in a 100x100 window, (-10,-10,20,20) becomes (0,0,20,20). Returns
        // false when nothing is left.
        CRect r = rect;
        r.bound(CRect(0, 0, width, height));
        if (r.isEmpty())
            return false;
        // Merge with an overlapping rect so the list stays short.
        for (auto& d : dirty) {
            if (d.rectOverlap(r)) {
                d.unite(r);
                return true;
            }
        }
        dirty.push_back(r);
        return true;
    }

    bool showTooltip(const CRect& rect, const char* text) override;
    bool hideTooltip() override
    {
        if (tooltipWindow) {
            XUnmapWindow(display, tooltipWindow);
            XFlush(display);
        }
        tooltipText.clear();
        return true;
    }

    void takeFocus() override
    {
        if (window)
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }

    void* getPlatformRepresentation() const override { return reinterpret_cast<void*>(window); }

    // The timer goes first, so no tick runs during teardown; then the tooltip, cursors, surfaces
    // and window follow. A window that X already reported destroyed is not destroyed again. A
    // second call finds everything reset.
    void close() override
    {
        if (redrawTimer) {
            platform::remove_timer(redrawTimer);
            redrawTimer = 0;
        }
        if (tooltipWindow) {
            platform::unregister_window_handler(tooltipWindow);
            XDestroyWindow(display, tooltipWindow);
            tooltipWindow = 0;
        }
        for (auto& [i, c] : cursors)
            XFreeCursor(display, c);
        cursors.clear();
        destroySurfaces();
        if (window) {
            platform::unregister_window_handler(window);
            if (!windowGone)
                XDestroyWindow(display, window);
            window = 0;
            XFlush(display);
        }
        // With callback cleared, tick and handleEvent return at once.
        callback = nullptr;
    }

private:
    // The pointer in window coordinates and the button and modifier mask.
    bool queryPointer(int& wx, int& wy, unsigned& mask) const
    {
        if (!window)
            return false;
        Window root, child;
        int rx, ry;
        return XQueryPointer(display, window, &root, &child, &rx, &ry, &wx, &wy, &mask);
    }

    void createSurfaces()
    {
        // The window surface is used only as the target of the copy; all drawing goes to the ARGB
        // back buffer.
        windowSurface = cairo_xlib_surface_create(display, window, visual, width, height);
        backBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }

    void destroySurfaces()
    {
        if (windowSurface)
            cairo_surface_destroy(windowSurface);
        if (backBuffer)
            cairo_surface_destroy(backBuffer);
        windowSurface = backBuffer = nullptr;
    }

    void tick()
    {
        if (!callback)
            return;
        // keep holds a reference in case platformIdle leads to the frame's release. callback is
        // checked again because idle work may close the frame.
        SharedPointer<X11Frame> keep(this);
        callback->platformIdle();
        if (callback)
            drawDirty();
    }

    void drawDirty()
    {
        if (dirty.empty() || !window || windowGone || !backBuffer)
            return;
        // The rects are moved out first, so invalidations made while drawing land in a fresh list
        // for the next tick.
        auto rects = std::move(dirty);
        dirty.clear();
        {
            CDrawContext context(backBuffer, CRect(0, 0, width, height), 1.0);
            context.beginDraw();
            for (const auto& r : rects) {
                // Each rect is cleared and drawn under its own clip, and the state is restored
                // afterwards, so one rect's settings do not carry into the next.
                context.saveGlobalState();
                context.setClipRect(r);
                context.clearRect(r);
                callback->platformDrawRect(&context, r);
                context.restoreGlobalState();
            }
            context.endDraw();
        }
        cairo_surface_flush(backBuffer);
        cairo_t* cr = cairo_create(windowSurface);
        // SOURCE copies back-buffer pixels, alpha included, instead of blending over the window;
        // the clip limits the copy to the dirty rects.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        for (const auto& r : rects)
            cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
        cairo_clip(cr);
        cairo_set_source_surface(cr, backBuffer, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(windowSurface);
        XFlush(display);
    }

    void handleEvent(const XEvent& event);

    IPlatformFrameCallback* callback;
    Display* display;
    Window parent;
    Window window = 0;
    Visual* visual = nullptr;
    bool windowGone = false;
    int width = 1, height = 1;
    cairo_surface_t* windowSurface = nullptr;
    cairo_surface_t* backBuffer = nullptr;
    std::vector<CRect> dirty;
    platform::timer_id redrawTimer = 0;
    std::map<size_t, Cursor> cursors;
    // double click detection
    unsigned lastButton = 0;
    clock::time_point lastPressTime;
    CPoint lastPressPoint;
    // tooltip
    Window tooltipWindow = 0;
    std::string tooltipText;
    int tooltipWidth = 0, tooltipHeight = 0;
    void drawTooltip();
};

void X11Frame::handleEvent(const XEvent& constEvent)
{
    if (!callback)
        return;
    SharedPointer<X11Frame> keep(this);
    // A copy, because motion compression below may replace it with a later event.
    XEvent event = constEvent;
    switch (event.type) {
    case Expose:
        invalidRect(CRect(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                          event.xexpose.y + event.xexpose.height));
        break;
    case ButtonPress: {
        const unsigned b = event.xbutton.button;
        CPoint where(event.xbutton.x, event.xbutton.y);
        int32_t state = buttonModifiers(event.xbutton.state);
        // Buttons 4 and 5 are the vertical wheel, 6 and 7 the horizontal one. Buttons 4 and 7 give
        // +1, 5 and 6 give -1.
        if (b >= 4 && b <= 7) {
            const float distance = (b == 4 || b == 7) ? 1.f : -1.f;
            const CMouseWheelAxis axis = b <= 5 ? kMouseWheelAxisY : kMouseWheelAxisX;
            callback->platformOnMouseWheel(where, axis, distance, state);
            break;
        }
        state |= b == 1 ? kLButton : b == 2 ? kMButton : b == 3 ? kRButton : 0;
        const auto now = clock::now();
        // A double click is a press of the same button within 250 ms and 5 pixels of the previous
        // press. lastButton is then reset, so a third quick press starts a new pair.
        if (b == lastButton && now - lastPressTime < std::chrono::milliseconds(250) &&
            std::abs(where.x - lastPressPoint.x) <= 5 && std::abs(where.y - lastPressPoint.y) <= 5) {
            state |= kDoubleClick;
            lastButton = 0;
        } else {
            lastButton = b;
        }
        lastPressTime = now;
        lastPressPoint = where;
        const auto result = callback->platformOnMouseDown(where, state);
        // Only a handled press takes keyboard focus. callback and window are checked again because
        // the handler may close the frame.
        if (callback && window && result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        break;
    }
    case ButtonRelease: {
        const unsigned b = event.xbutton.button;
        // Wheel buttons have no release to report.
        if (b >= 4)
            break;
        CPoint where(event.xbutton.x, event.xbutton.y);
        int32_t state = buttonModifiers(event.xbutton.state);
        // Any button number other than 1 or 2 counts as the right button here.
        state |= b == 1 ? kLButton : b == 2 ? kMButton : kRButton;
        callback->platformOnMouseUp(where, state);
        break;
    }
    case MotionNotify: {
        // Only the latest position matters.
        while (XPending(display) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
            // Stops at the first event that is not motion for this window, so the order of other
            // events is kept.
            if (next.type != MotionNotify || next.xmotion.window != window)
                break;
            XNextEvent(display, &event);
        }
        CPoint where(event.xmotion.x, event.xmotion.y);
        callback->platformOnMouseMoved(where, heldButtons(event.xmotion.state) | buttonModifiers(event.xmotion.state));
        break;
    }
    case EnterNotify: {
        CPoint where(event.xcrossing.x, event.xcrossing.y);
        callback->platformOnMouseMoved(where, heldButtons(event.xcrossing.state) |
                                                  buttonModifiers(event.xcrossing.state));
        break;
    }
    case LeaveNotify: {
        // Moving into a child window is not leaving the frame.
        if (event.xcrossing.detail == NotifyInferior)
            break;
        CPoint where(event.xcrossing.x, event.xcrossing.y);
        callback->platformOnMouseExited(where, buttonModifiers(event.xcrossing.state));
        break;
    }
    case KeyPress: {
        VstKeyCode code = translateKey(event.xkey);
        // Keys with neither a virtual code nor a character, such as plain modifier keys, are not
        // reported.
        if (code.virt || code.character)
            callback->platformOnKeyDown(code);
        break;
    }
    case KeyRelease: {
        // X reports auto-repeat as release + press pairs; only the press counts.
        if (XEventsQueued(display, QueuedAfterReading)) {
            XEvent next;
            XPeekEvent(display, &next);
            // The matching press, with the same time and keycode, stays queued and is later
            // handled as a key down.
            if (next.type == KeyPress && next.xkey.time == event.xkey.time &&
                next.xkey.keycode == event.xkey.keycode)
                break;
        }
        VstKeyCode code = translateKey(event.xkey);
        if (code.virt || code.character)
            callback->platformOnKeyUp(code);
        break;
    }
    case FocusOut:
        // Only an ordinary loss of focus to another window deactivates the frame; grab, inferior
        // and pointer focus changes are ignored.
        if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
            event.xfocus.detail != NotifyPointer)
            callback->platformOnActivate(false);
        break;
    case DestroyNotify:
        // Records that X destroyed the window, so close does not destroy it again.
        if (event.xdestroywindow.window == window)
            windowGone = true;
        break;
    default:
        break;
    }
}

// The tooltip is an override-redirect top-level window 4 pixels below the rect's bottom-left
// corner. It is 20 pixels high and the text width plus 12 wide, so text 80 wide gives 92. It is
// created once, then moved and resized for later tips.
bool X11Frame::showTooltip(const CRect& rect, const char* text)
{
    if (!window || !text || !*text)
        return false;
    tooltipText = text;
    const CCoord textWidth = kNormalFontSmall->getStringWidth(text);
    tooltipWidth = static_cast<int>(textWidth) + 12;
    tooltipHeight = 20;
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), static_cast<int>(rect.left),
                          static_cast<int>(rect.bottom) + 4, &rootX, &rootY, &child);
    if (!tooltipWindow) {
        XSetWindowAttributes a{};
        // override_redirect keeps the window manager from decorating or placing the tooltip.
        a.override_redirect = True;
        a.event_mask = ExposureMask;
        a.background_pixel = 0;
        tooltipWindow = XCreateWindow(display, DefaultRootWindow(display), rootX, rootY, tooltipWidth,
                                      tooltipHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
        // Redrawn on every expose, since the window has no stored content.
        platform::register_window_handler(tooltipWindow, [this](const void* e) {
            if (static_cast<const XEvent*>(e)->type == Expose)
                drawTooltip();
        });
    } else {
        XMoveResizeWindow(display, tooltipWindow, rootX, rootY, tooltipWidth, tooltipHeight);
    }
    XMapRaised(display, tooltipWindow);
    drawTooltip();
    XFlush(display);
    return true;
}

void X11Frame::drawTooltip()
{
    if (!tooltipWindow || tooltipText.empty())
        return;
    XWindowAttributes wa;
    if (!XGetWindowAttributes(display, tooltipWindow, &wa))
        return;
    // A fresh xlib surface for each draw, destroyed right after.
    cairo_surface_t* s = cairo_xlib_surface_create(display, tooltipWindow, wa.visual, tooltipWidth, tooltipHeight);
    {
        CDrawContext context(s, CRect(0, 0, tooltipWidth, tooltipHeight), 1.0);
        const CRect r(0, 0, tooltipWidth, tooltipHeight);
        context.setFillColor(CColor(30, 30, 30, 255));
        context.setFrameColor(CColor(100, 100, 100, 255));
        context.drawRect(r, kDrawFilledAndStroked);
        context.setFont(kNormalFontSmall);
        context.setFontColor(CColor(220, 220, 220, 255));
        context.drawString(tooltipText.c_str(), r, kCenterText);
        context.endDraw();
    }
    cairo_surface_destroy(s);
    XFlush(display);
}

} // namespace

SharedPointer<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                                  PlatformType)
{
    auto* display = static_cast<Display*>(platform::x11_display());
    // Returns null without a display or parent, when X does not know the parent, or when the child
    // window could not be made.
    if (!display || !parent)
        return nullptr;
    const Window parentWindow = reinterpret_cast<Window>(parent);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(display, parentWindow, &wa))
        return nullptr;
    // owned takes over the creation reference, so the frame is released if it is not valid.
    auto result = owned(new X11Frame(frame, display, parentWindow, size));
    if (!result->valid())
        return nullptr;
    return result;
}

} // namespace VSTGUI
