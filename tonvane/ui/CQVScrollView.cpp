/*
 * Implements a scroll view whose single child is resized by a zoom factor, panned by left-button
 * drags, zoomed by wheel and Ctrl keys through a frame keyboard hook, and overlaid with an
 * optional colour-picker magnifier. The wheel and key handlers change `zoom`, then updateZoom
 * resizes the child from its natural size, places it, and writes matching values back into the
 * scroll bars. A drag records the pointer and both bar values at mouse-down, and each move sets
 * the bars from that start. While the picker is on, drawRect renders the view into an offscreen
 * context, averages the 5 × 5 pixels around the picker point and draws them in a magnifier box.
 * attached creates that context and registers the hook, and removed unregisters it.
 */
#include "CQVScrollView.h"

#include <cmath>

#include "CQVScrollViewContentView.h"
#include "preview_pixels.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

namespace qv1 {

using namespace VSTGUI;

namespace {

// The five mouse-button bits; a drag pans only with the left button alone.
constexpr int32_t mouse_buttons = kLButton | kMButton | kRButton | kButton4 | kButton5;

// Modifier bits fall outside the mask, so Shift with the left button still pans, while left and
// right pressed together do not.
bool left_button_alone(const CButtonState& buttons)
{
    return (buttons() & mouse_buttons) == kLButton;
}

// A drag moves only a bar the user can see: shown and not fully transparent.
bool pans(const CScrollbar* bar)
{
    // A missing bar never pans.
    return bar && bar->isVisible() && bar->getAlphaValue() > 0.f;
}

enum class zoom_key { none, in, out, fit };

// "+" and "-" as the keyboard gives them: "=" is "+" without the shift that
// most layouts need for it, "_" is "-" with shift (the fine step), and the
// keypad's plus and minus are the same keys.
zoom_key zoom_key_of(const VstKeyCode& key)
{
    if (key.virt == VKEY_ADD)
        return zoom_key::in;
    if (key.virt == VKEY_SUBTRACT)
        return zoom_key::out;
    // Any other virtual key is not a zoom key, whatever character comes with it.
    if (key.virt != 0)
        return zoom_key::none;
    switch (key.character) {
    case '+':
    case '=':
        return zoom_key::in;
    case '-':
    case '_':
        return zoom_key::out;
    case '0':
        return zoom_key::fit;
    default:
        return zoom_key::none;
    }
}

double scroll_value(const CScrollbar* bar)
{
    // A missing bar reads as 0, so callers need no null check of their own.
    return bar ? bar->getValue() : 0.0;
}

} // namespace

CQVScrollView::~CQVScrollView() = default;

CBaseObject* CQVScrollView::newCopy() const
{
    auto* copy = new CQVScrollView(getViewSize(), getContainerSize(), getStyle(), getScrollbarWidth());
    copy->pickerPosition = pickerPosition;
    copy->zoom = zoom;
    copy->previousPickerPosition = previousPickerPosition;
    copy->averageColor = averageColor;
    copy->savedHorizontalPosition = savedHorizontalPosition;
    copy->savedVerticalPosition = savedVerticalPosition;
    copy->dragStartHorizontal = dragStartHorizontal;
    copy->dragStartVertical = dragStartVertical;
    copy->dragStart = dragStart;
    copy->colorPickerEnabled = colorPickerEnabled;
    copy->pickerContext = pickerContext;
    return copy;
}

// valueChanged passes the new value on to the bar's listener, so the content follows the bar as if
// the user had moved it.
void CQVScrollView::setScrollValue(CScrollbar* bar, double value)
{
    bar->setValue(static_cast<float>(value));  // the bar keeps it within 0 ... 1
    bar->onVisualChange();
    bar->valueChanged();
    bar->setDirty(true);
}

// Scales the child's natural size by `zoom`, positions it from the old bar values, then puts the
// bars back to the saved positions. A child without the content interface is only redrawn.
void CQVScrollView::updateZoom()
{
    CView* content = getView(0);
    if (!content)
        return;
    auto* sized = dynamic_cast<CQVScrollViewContentView*>(content);
    if (!sized) {
        setDirty(true);
        return;
    }
    const CRect old = content->getViewSize();
    // Worked example: natural (0, 0, 800, 600) at zoom 1.5 becomes (0, 0, 1200, 900) before it is
    // offset.
    CRect next = sized->getContentSize();
    next.right *= zoom;
    next.bottom *= zoom;
    const double h = scroll_value(getHorizontalScrollbar());
    const double v = scroll_value(getVerticalScrollbar());
    const double viewWidth = getWidth();
    const double viewHeight = getHeight();
    // A bar position is saved only while the old content overflowed the view, so a meaningless
    // value never replaces it. Until the first save it stays 0.5, the centre.
    if (old.getWidth() > viewWidth)
        savedHorizontalPosition = static_cast<float>(h);
    if (old.getHeight() > viewHeight)
        savedVerticalPosition = static_cast<float>(v);
    // The bar under the view takes height and is passed for the vertical offset; the bar beside it
    // takes width and is passed for the horizontal one.
    const double barUnder = (getActiveScrollbars() & kHorizontalScrollbar) ? getScrollbarWidth() : 0.0;
    const double barBeside = (getActiveScrollbars() & kVerticalScrollbar) ? getScrollbarWidth() : 0.0;
    // Positive only when the zoomed content is larger than the view on that axis, which is the
    // only case where that axis scrolls.
    const double dx = next.getWidth() - viewWidth;
    const double dy = next.getHeight() - viewHeight;
    next.offset(zoom_geometry::content_offset(next.getWidth(), viewWidth, old.getWidth(), h, barBeside),
                zoom_geometry::content_offset(next.getHeight(), viewHeight, old.getHeight(), v, barUnder));
    content->setViewSize(next, true);
    // The base follows a resized single child with its container size and may
    // shift the child by its stale scroll offset; this placement is the one
    // that counts, and the base's offset is made to agree with it so that the
    // next scroll bar change moves the content from here.
    if (content->getViewSize() != next)
        content->setViewSize(next, true);
    scrollOffset = CPoint(dx > 0 ? next.left : 0, dy > 0 ? -next.top : 0);
    // The content follows the restored positions at once, so bars and content
    // never disagree (a later drag would make the content jump).
    if (getHorizontalScrollbar() && dx > 0)
        setScrollValue(getHorizontalScrollbar(), savedHorizontalPosition);
    if (getVerticalScrollbar() && dy > 0)
        setScrollValue(getVerticalScrollbar(), savedVerticalPosition);
    setDirty(true);
}

// Always returns true, so the base never scrolls on the wheel. `zoom` is updated even when there
// is no content.
bool CQVScrollView::onWheel(const CPoint& where, const CMouseWheelAxis& /*axis*/, const float& distance,
                            const CButtonState& buttons)
{
    const double z0 = zoom;
    zoom = zoom_geometry::wheel_zoom(z0, distance, buttons.isShiftSet());
    CView* content = getView(0);
    // An unchanged zoom, for example at a limit, costs no relayout.
    if (!content || zoom == z0)
        return true;
    // The bar values and rectangle are read before updateZoom, which overwrites them; the anchored
    // values below then replace what updateZoom restored.
    const double h = scroll_value(getHorizontalScrollbar());
    const double v = scroll_value(getVerticalScrollbar());
    const CRect old = content->getViewSize();
    updateZoom();
    const CRect now = content->getViewSize();
    // Keep the content point under the mouse where it is.
    if (auto* bar = getHorizontalScrollbar())
        setScrollValue(bar, zoom_geometry::anchored_scroll_value(h, where.x, old.left, old.getWidth(), now.getWidth(),
                                                                 getWidth(), z0, zoom));
    if (auto* bar = getVerticalScrollbar())
        setScrollValue(bar, zoom_geometry::anchored_scroll_value(v, where.y, old.top, old.getHeight(),
                                                                 now.getHeight(), getHeight(), z0, zoom));
    return true;
}

CMouseEventResult CQVScrollView::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The base gets the click first, so scroll bars still take their own clicks. A press in the
    // bottom and right strips of bar width never starts a drag, even when the bars are hidden.
    const CMouseEventResult result = CViewContainer::onMouseDown(where, buttons);
    const CRect& r = getViewSize();
    const CCoord strip = getScrollbarWidth();
    const bool inContent = where.x >= r.left && where.x < r.right - strip && where.y >= r.top &&
                           where.y < r.bottom - strip;
    if (!inContent || !left_button_alone(buttons))
        return result;
    dragStart = where;
    dragStartHorizontal = static_cast<float>(scroll_value(getHorizontalScrollbar()));
    dragStartVertical = static_cast<float>(scroll_value(getVerticalScrollbar()));
    // The point equals dragStart here, so nothing moves yet. The call returns handled, which keeps
    // later moves coming to this view.
    return onMouseMoved(where, buttons);
}

// Offsets are taken from the mouse-down point and values, not from the previous move, so repeated
// moves do not add up rounding errors.
CMouseEventResult CQVScrollView::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Moves without the left button alone, hovering included, go to the base.
    if (!left_button_alone(buttons))
        return CViewContainer::onMouseMoved(where, buttons);
    CView* content = getView(0);
    if (!content)
        return kMouseEventHandled;
    CScrollbar* hbar = getHorizontalScrollbar();
    if (pans(hbar) && where.x != dragStart.x)
        setScrollValue(hbar, zoom_geometry::dragged_scroll_value(dragStartHorizontal, where.x - dragStart.x,
                                                                 content->getWidth(), getWidth()));
    CScrollbar* vbar = getVerticalScrollbar();
    if (pans(vbar) && where.y != dragStart.y)
        setScrollValue(vbar, zoom_geometry::dragged_scroll_value(dragStartVertical, where.y - dragStart.y,
                                                                 content->getHeight(), getHeight()));
    return kMouseEventHandled;
}

int32_t CQVScrollView::onKeyDown(const VstKeyCode& key, CFrame* /*frame*/)
{
    const double z0 = zoom;
    int32_t result = -1;
    // Only Ctrl combinations zoom, and Shift selects the fine step. Every other key returns -1 and
    // is passed on.
    if (key.modifier & MODIFIER_CONTROL) {
        const double step = (key.modifier & MODIFIER_SHIFT) ? zoom_geometry::key_fine_factor
                                                             : zoom_geometry::key_factor;
        switch (zoom_key_of(key)) {
        case zoom_key::in:
            zoom = zoom_geometry::zoom_in(z0, step);
            result = 1;
            break;
        case zoom_key::out:
            zoom = zoom_geometry::zoom_out(z0, step);
            result = 1;
            break;
        case zoom_key::fit:
            // Ctrl+Alt+0 sets zoom 1, and plain Ctrl+0 fits the content to the view scaled by
            // fit_fraction.
            if (key.modifier & MODIFIER_ALTERNATE) {
                zoom = 1.0;
            } else if (auto* sized = dynamic_cast<CQVScrollViewContentView*>(getView(0))) {
                const CRect content = sized->getContentSize();
                zoom = zoom_geometry::fit_fraction * preview_pixels::fit_scale(getWidth(), getHeight(),
                                                                               content.getWidth(),
                                                                               content.getHeight());
                // Laying out here also re-places the content when the fit zoom equals the current
                // one, a case the check below skips.
                updateZoom();
            }
            // The fit key is consumed even when the child has no natural size to fit.
            result = 1;
            break;
        case zoom_key::none:
            break;
        }
    }
    if (zoom != z0)
        updateZoom();
    return result;
}

int32_t CQVScrollView::onKeyUp(const VstKeyCode& /*key*/, CFrame* /*frame*/)
{
    // Key releases are never consumed.
    return -1;
}

// The context has the view's size at scale 1, so the bitmap pixel (x, y) is view point (x, y).
// Without a platform frame, or with a size under one point, it becomes null and no pixels are
// sampled.
void CQVScrollView::makePickerContext(const CRect& size)
{
    CFrame* frame = getFrame();
    IPlatformFrame* platform = frame ? frame->getPlatformFrame() : nullptr;
    if (platform && size.getWidth() >= 1 && size.getHeight() >= 1)
        pickerContext = platform->createOffscreenContext(size.getWidth(), size.getHeight(), 1.0);
    else
        pickerContext = nullptr;
}

void CQVScrollView::setViewSize(const CRect& rect, bool invalidate)
{
    // The context is rebuilt only while attached to a frame.
    if (getFrame())
        makePickerContext(rect);
    // Resized as a plain container: the zoom, not the base, decides where the
    // content lies, and auto-hidden bars must not be laid out half way.
    const int32_t style = getStyle();
    // Auto-hide is switched off just for the base resize and then restored.
    if (style & kAutoHideScrollbars)
        setStyle(style & ~kAutoHideScrollbars);
    CViewContainer::setViewSize(rect, invalidate);
    if (style & kAutoHideScrollbars)
        setStyle(style);
    // Re-applying the same container size makes the base lay its bars out again for the new
    // rectangle.
    setContainerSize(getContainerSize(), true);
}

bool CQVScrollView::attached(CView* parent)
{
    // Only a frame parent creates the context and registers the key hook; inside another container
    // neither happens here.
    if (auto* frame = dynamic_cast<CFrame*>(parent)) {
        IPlatformFrame* platform = frame->getPlatformFrame();
        const CRect& r = getViewSize();
        if (platform && r.getWidth() >= 1 && r.getHeight() >= 1)
            pickerContext = platform->createOffscreenContext(r.getWidth(), r.getHeight(), 1.0);
        else
            pickerContext = nullptr;
        frame->registerKeyboardHook(this);
    }
    return CScrollView::attached(parent);
}

bool CQVScrollView::removed(CView* parent)
{
    // Unregisters exactly where attached registered, so the frame never keeps a hook to a removed
    // view.
    if (auto* frame = dynamic_cast<CFrame*>(parent))
        frame->unregisterKeyboardHook(this);
    return CScrollView::removed(parent);
}

void CQVScrollView::setColorPickerEnabled(bool on)
{
    // Repeating the current state changes nothing, not even the cursor.
    if (on == colorPickerEnabled)
        return;
    if (CFrame* frame = getFrame(); frame && frame->getPlatformFrame())
        frame->setCursor(on ? kCursorCopy : kCursorDefault);
    // The picker reads the colours as the image holds them.
    if (auto* sized = dynamic_cast<CQVScrollViewContentView*>(getView(0)))
        sized->setColorConversionEnabled(!on);
    colorPickerEnabled = on;
    // Only enabling forces a redraw.
    if (on)
        invalid();
}

void CQVScrollView::setColorPickerPosition(const CPoint& p)
{
    // The previous position changes only when the point actually moves, so pickerArea sees the
    // size of the last step.
    if (p != pickerPosition) {
        previousPickerPosition = pickerPosition;
        pickerPosition = p;
        invalid();
    }
    // (-1, -1) means no point, and clearing the previous one as well resets the inset to 1.
    if (p == CPoint(-1, -1))
        previousPickerPosition = CPoint(-1, -1);
}

// Worked example: previous (10, 10) and current (13, 8) give an inset of (4, 3). With no previous
// point the inset is (1, 1).
CRect CQVScrollView::pickerArea() const
{
    // The view shrunk on every side by the picker's last move (1 when it has none).
    const bool hasPrevious = previousPickerPosition.x != -1 && previousPickerPosition.y != -1;
    const CPoint inset = hasPrevious ? CPoint(std::abs(pickerPosition.x - previousPickerPosition.x) + 1,
                                              std::abs(pickerPosition.y - previousPickerPosition.y) + 1)
                                     : CPoint(1, 1);
    CRect area = getViewSize();
    area.inset(inset.x, inset.y);
    return area;
}

void CQVScrollView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // Each draw re-renders the whole view offscreen before the on-screen pass, so the samples
    // match what is shown.
    if (colorPickerEnabled && pickerContext) {
        pickerContext->beginDraw();
        CViewContainer::drawRect(pickerContext, getViewSize());
        pickerContext->endDraw();
    }
    CViewContainer::drawRect(context, updateRect);

    // Samples start white, so white is what shows when no bitmap can be read.
    CColor samples[25];
    for (auto& s : samples)
        s = CColor(255, 255, 255, 255);
    if (pickerContext && pickerContext->getBitmap()) {
        if (auto access = owned(CBitmapPixelAccess::create(pickerContext->getBitmap(), true))) {
            const int64_t X = static_cast<int64_t>(pickerPosition.x);
            const int64_t Y = static_cast<int64_t>(pickerPosition.y);
            const int64_t width = access->getBitmapWidth();
            const int64_t height = access->getBitmapHeight();
            float sum[3] = {0, 0, 0};
            int i = 0;
            // The 5 × 5 block is read row by row from (X − 2, Y − 2), so sample i lies at row i /
            // 5, column i % 5, the order drawMagnifier uses.
            for (int64_t y = Y - 2; y <= Y + 2; ++y)
                for (int64_t x = X - 2; x <= X + 2; ++x, ++i) {
                    // Outside the bitmap the access stays where it was.
                    if (x >= 0 && y >= 0 && x < width && y < height)
                        access->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                    access->getColor(samples[i]);
                    sum[0] += samples[i].red;
                    sum[1] += samples[i].green;
                    sum[2] += samples[i].blue;
                }
            // 0.04 is 1/25, the mean of the 25 samples per channel.
            averageColor = CColor(static_cast<uint8_t>(0.04f * sum[0]), static_cast<uint8_t>(0.04f * sum[1]),
                                  static_cast<uint8_t>(0.04f * sum[2]), 255);
        }
    }

    // The magnifier appears only while the picker point lies inside pickerArea.
    if (pickerArea().pointInside(pickerPosition))
        drawMagnifier(context, samples);
    setDirty(false);
}

// Draws a 74-point rounded box filled with the average colour, with a 5 × 5 grid of the samples
// inside it.
void CQVScrollView::drawMagnifier(CDrawContext* context, const CColor (&samples)[25])
{
    constexpr CCoord box = 74;
    constexpr CCoord corner = 6;
    const CRect shrunk = pickerArea();
    // Right of and below the point, unless that leaves the view.
    const CCoord dx = pickerPosition.x > shrunk.right - 94 ? -box : 20;
    const CCoord dy = pickerPosition.y > shrunk.bottom - 94 ? -box : 20;
    const CRect frame(pickerPosition.x + dx, pickerPosition.y + dy, pickerPosition.x + dx + box,
                      pickerPosition.y + dy + box);

    context->setDrawMode(kAntiAliasing);
    if (auto path = owned(context->createGraphicsPath())) {
        // Four 6-point corner arcs joined clockwise from the top edge make one rounded rectangle,
        // which is filled and then stroked 2 points wide.
        path->beginSubpath(CPoint(frame.right - corner / 2, frame.top));
        path->addArc(CRect(frame.right - corner, frame.top, frame.right, frame.top + corner), 270, 360, true);
        path->addArc(CRect(frame.right - corner, frame.bottom - corner, frame.right, frame.bottom), 0, 90, true);
        path->addArc(CRect(frame.left, frame.bottom - corner, frame.left + corner, frame.bottom), 90, 180, true);
        path->addArc(CRect(frame.left, frame.top, frame.left + corner, frame.top + corner), 180, 270, true);
        path->closeSubpath();
        context->setFrameColor(kBlackCColor);
        context->setLineWidth(2);
        context->setFillColor(averageColor);
        context->drawGraphicsPath(path, CDrawContext::kPathFilled);
        context->drawGraphicsPath(path, CDrawContext::kPathStroked);
    }
    context->setDrawMode(kAliasing);
    context->setLineWidth(1);
    context->setFrameColor(kBlackCColor);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            // Cells are 12 points wide but only 11 apart, so neighbouring outlines overlap into
            // single lines. The grid spans 9 to 65 inside the 74-point box, a margin of 9 on every
            // side.
            const CPoint cell(frame.left + 9 + 11 * column, frame.top + 9 + 11 * row);
            context->setFillColor(samples[row * 5 + column]);
            context->drawRect(CRect(cell.x, cell.y, cell.x + 12, cell.y + 12), kDrawFilledAndStroked);
        }
}

} // namespace qv1
