#pragma once

#include "vstgui/lib/cbuttonstate.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/crect.h"
#include "vstgui/lib/vstguifwd.h"
#include "vstgui/lib/vstkeycode.h"

#include <memory>

namespace VSTGUI {

// Colours and timing of the drawn pop-up menu.
struct GenericOptionMenuTheme {
    SharedPointer<CFontDesc> font;  // null: the system font
    CColor backgroundColor{0x39, 0x3c, 0x3f, 252};
    CColor selectedBackgroundColor{200, 200, 200, 235};
    CColor textColor{255, 255, 255, 255};
    CColor selectedTextColor{0, 0, 0, 255};
    CColor disabledTextColor{150, 150, 150, 255};
    CColor titleTextColor{150, 150, 150, 255};
    CColor separatorColor{100, 100, 100, 255};
    CPoint inset{6, 6};
    uint32_t menuAnimationTime = 240;
};

// What the native window reports to its frame.
class IPlatformFrameCallback {
public:
    virtual ~IPlatformFrameCallback() = default;
    virtual void platformDrawRect(CDrawContext* context, const CRect& rect) = 0;
    virtual CMouseEventResult platformOnMouseDown(CPoint& where, const CButtonState& buttons) = 0;
    virtual CMouseEventResult platformOnMouseMoved(CPoint& where, const CButtonState& buttons) = 0;
    virtual CMouseEventResult platformOnMouseUp(CPoint& where, const CButtonState& buttons) = 0;
    virtual CMouseEventResult platformOnMouseExited(CPoint& where, const CButtonState& buttons) = 0;
    virtual bool platformOnMouseWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                      const CButtonState& buttons) = 0;
    virtual bool platformOnKeyDown(VstKeyCode& keyCode) = 0;
    virtual bool platformOnKeyUp(VstKeyCode& keyCode) = 0;
    virtual void platformOnActivate(bool state) = 0;
    virtual void platformIdle() = 0;
};

// The native side of a frame: an X11 child window here.
class IPlatformFrame : public AtomicReferenceCounted {
public:
    ~IPlatformFrame() override = default;

    virtual bool getSize(CRect& size) const = 0;
    virtual bool setSize(const CRect& newSize) = 0;
    virtual bool getGlobalPosition(CPoint& pos) const = 0;
    virtual bool getCurrentMousePosition(CPoint& mousePosition) const = 0;
    virtual bool getCurrentMouseButtons(CButtonState& buttons) const = 0;
    virtual bool setMouseCursor(CCursorType type) = 0;
    virtual bool invalidRect(const CRect& rect) = 0;
    virtual bool showTooltip(const CRect& rect, const char* utf8Text) = 0;
    virtual bool hideTooltip() = 0;
    virtual void takeFocus() = 0;
    // The X11 window id.
    virtual void* getPlatformRepresentation() const = 0;
    virtual void close() = 0;

    // An offscreen context of width × height at scaleFactor; null when a side is below 1.
    SharedPointer<COffscreenContext> createOffscreenContext(CCoord width, CCoord height, double scaleFactor = 1.);
    // The drawn menu is the only kind here: use is ignored, the theme is copied
    // (null restores the defaults).
    bool setupGenericOptionMenu(bool use, GenericOptionMenuTheme* theme = nullptr);
    const GenericOptionMenuTheme& getGenericOptionMenuTheme() const { return menuTheme; }
    double getScaleFactor() const { return 1.0; }

private:
    GenericOptionMenuTheme menuTheme;
};

} // namespace VSTGUI
