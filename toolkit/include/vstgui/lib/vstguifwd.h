/*
 * Forward-declares the toolkit's classes and defines the small enumerations shared across its
 * headers: mouse event results, wheel axes, text alignment and faces, draw styles, cursors,
 * platform window kinds, bitmap interpolation quality and slider modes.
 */
#pragma once
// Enumerations and forward declarations shared by the toolkit's headers.

#include "vstgui/lib/vstguibase.h"

#include <functional>
#include <vector>

namespace VSTGUI {

class CView;
class CViewContainer;
class CFrame;
class CControl;
class CDrawContext;
class COffscreenContext;
class CBitmap;
class CFontDesc;
class CGraphicsPath;
class IPlatformFrame;
class IPlatformBitmap;
class IControlListener;
class IKeyboardHook;
class IViewListener;
class CVSTGUITimer;
class CTooltipSupport;
struct CRect;
struct CPoint;
struct CColor;
struct CButtonState;

using CFontRef = CFontDesc*;

// Results a mouse handler returns; only kMouseEventNotImplemented is fixed at 0, and the rest
// follow in order.
enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
    kMouseMoveEventHandledButDontNeedMoreEvents,
};

enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY };

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

// Bit flags that can be combined with |. Bit 0 is unused, and drawString tests the underline and
// strikethrough bits to add its decoration lines.
enum CTxtFace {
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
    kUnderlineFace = 1 << 3,
    kStrikethroughFace = 1 << 4,
};

// CDrawContext fills unless the style is kDrawStroked and strokes unless it is kDrawFilled, so
// kDrawFilledAndStroked does both.
enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };

enum CCursorType {
    kCursorDefault = 0,
    kCursorWait,
    kCursorHSize,
    kCursorVSize,
    kCursorSizeAll,
    kCursorNESWSize,
    kCursorNWSESize,
    kCursorCopy,
    kCursorNotAllowed,
    kCursorHand,
    kCursorIBeam,
    kCursorCrosshair,
};

// Explicit int32_t values; kDefaultNative is the only negative one.
enum class PlatformType : int32_t {
    kHWND = 0,
    kNSView,
    kUIView,
    kHWNDTopLevel,
    kX11EmbedWindowID,
    kGdkWindow,
    kDefaultNative = -1,
};

// drawPlatformBitmap maps kLow, kMedium and kHigh to nearest, bilinear and best cairo filters, and
// kDefault to the good filter.
enum class BitmapInterpolationQuality { kDefault = 0, kLow, kMedium, kHigh };

enum class CSliderMode { Touch = 0, RelativeTouch, FreeClick, Ramp, UseGlobal };

using ModalViewSessionID = uint32_t;

} // namespace VSTGUI
