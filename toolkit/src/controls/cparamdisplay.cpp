/*
 * Draws a read-only parameter value as a background plus a line of text. The background is either
 * a bitmap, or a filled plain or rounded rectangle with an optional frame or 3D bevel. Every
 * setter stores its field and marks the view dirty, and setStyle also calls drawStyleChanged. draw
 * renders the background first and then the text from getDisplayText, which prefers the
 * valueToString callback and otherwise prints the value with valuePrecision decimals. Text drawing
 * goes through beginTextArea, which saves the context state and clips to the inset rect, so each
 * caller must call restoreGlobalState afterwards.
 */
#include "vstgui/lib/controls/cparamdisplay.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

#include <cstdio>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, -1, background), style(style), fontID(kNormalFont)
{
}

void CParamDisplay::setFont(CFontRef f)
{
    fontID = f;
    setDirty();
}
void CParamDisplay::setFontColor(const CColor& color)
{
    fontColor = color;
    setDirty();
}
void CParamDisplay::setBackColor(const CColor& color)
{
    backColor = color;
    setDirty();
}
void CParamDisplay::setFrameColor(const CColor& color)
{
    frameColor = color;
    setDirty();
}
void CParamDisplay::setShadowColor(const CColor& color)
{
    shadowColor = color;
    setDirty();
}
void CParamDisplay::setHoriAlign(CHoriTxtAlign hAlign)
{
    horiTxtAlign = hAlign;
    setDirty();
}
void CParamDisplay::setTextInset(const CPoint& p)
{
    textInset = p;
    setDirty();
}
void CParamDisplay::setStyle(int32_t val)
{
    style = val;
    drawStyleChanged();
    setDirty();
}

std::string CParamDisplay::getDisplayText() const
{
    // Zero-filled so the result is empty if the callback returns true without writing anything.
    char text[256] = {0};
    if (valueToString && valueToString(getValue(), text, const_cast<CParamDisplay*>(this)))
        return text;
    // Fallback formatting: e.g. value 0.5 with valuePrecision 2 gives "0.50"; snprintf truncates
    // anything past 255 characters.
    std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(valuePrecision), static_cast<double>(getValue()));
    return text;
}

void CParamDisplay::draw(CDrawContext* pContext)
{
    // kNoDrawStyle skips both background and text but still clears the dirty flag, as the normal
    // path does.
    if (style & kNoDrawStyle) {
        setDirty(false);
        return;
    }
    drawBack(pContext);
    if (!(style & kNoTextStyle))
        drawPlatformText(pContext, getDisplayText().c_str());
    setDirty(false);
}

void CParamDisplay::drawBack(CDrawContext* pContext, CBitmap* newBack)
{
    // Paired with the restore at the end so the draw mode, colours and line width set here don't
    // affect later drawing.
    pContext->saveGlobalState();
    const CRect r = getViewSize();
    // A bitmap passed in overrides the control's own background; whenever any bitmap is used, no
    // colour fill, frame or bevel is drawn.
    CBitmap* bmp = newBack ? newBack : getDrawBackground();
    if (bmp) {
        bmp->draw(pContext, r, backOffset);
    } else if (!getTransparency()) {
        pContext->setDrawMode(kAntiAliasing);
        pContext->setFillColor(backColor);
        // The flat frame is drawn only when neither bevel style nor kNoFrame is set, so a bevel
        // replaces the frame.
        const bool frame = !(style & (k3DIn | k3DOut | kNoFrame));
        // A frameWidth of 0 or less falls back to the context's hairline width.
        const CCoord lw = frameWidth > 0 ? frameWidth : pContext->getHairlineSize();
        pContext->setLineWidth(lw);
        pContext->setFrameColor(frameColor);
        if (style & kRoundRectStyle) {
            CRect pr = r;
            // Inset by half the line width so the stroke, which is centred on the path, stays
            // inside the view; e.g. lw 2 insets 1 on each side.
            pr.inset(lw / 2, lw / 2);
            SharedPointer<CGraphicsPath> path = owned(pContext->createRoundRectGraphicsPath(pr, roundRectRadius));
            pContext->drawGraphicsPath(path, CDrawContext::kPathFilled);
            if (frame)
                pContext->drawGraphicsPath(path, CDrawContext::kPathStroked);
        } else {
            pContext->setDrawMode(kAliasing);
            pContext->drawRect(r, frame ? kDrawFilledAndStroked : kDrawFilled);
        }
        if (style & (k3DIn | k3DOut)) {
            // Semi-transparent white and black: k3DIn puts the dark edge on top and left and the
            // light edge on bottom and right, and k3DOut does the reverse.
            const CColor light(255, 255, 255, 120), dark(0, 0, 0, 120);
            pContext->setDrawMode(kAliasing);
            pContext->setLineWidth(1);
            pContext->setFrameColor(style & k3DIn ? dark : light);
            // Lines use right - 1 and bottom - 1 so they fall on the last pixel column and row
            // inside the view.
            pContext->drawLine(CPoint(r.left, r.bottom - 1), CPoint(r.left, r.top));
            pContext->drawLine(CPoint(r.left, r.top), CPoint(r.right - 1, r.top));
            pContext->setFrameColor(style & k3DIn ? light : dark);
            pContext->drawLine(CPoint(r.right - 1, r.top), CPoint(r.right - 1, r.bottom - 1));
            pContext->drawLine(CPoint(r.right - 1, r.bottom - 1), CPoint(r.left, r.bottom - 1));
        }
    }
    pContext->restoreGlobalState();
}

CRect CParamDisplay::beginTextArea(CDrawContext* pContext, const CRect& size) const
{
    CRect textRect = size;
    // The inset applies to both sides; e.g. a width of 100 with textInset.x 4 leaves 92.
    textRect.inset(textInset.x, textInset.y);
    // This saved state is still open on return, so callers must restoreGlobalState once the text
    // is drawn.
    pContext->saveGlobalState();
    CRect clip;
    pContext->getClipRect(clip);
    // The new clip is the intersection of the current clip and the text area, so text can't draw
    // outside either.
    clip.bound(textRect);
    pContext->setClipRect(clip);
    pContext->setFont(fontID);
    return textRect;
}

void CParamDisplay::drawPlatformText(CDrawContext* pContext, UTF8StringPtr string)
{
    drawPlatformText(pContext, string, getViewSize());
}

void CParamDisplay::drawPlatformText(CDrawContext* pContext, UTF8StringPtr string, const CRect& size)
{
    // Returns before beginTextArea for a null or empty string or a missing font, so no saved state
    // is left open.
    if (!string || !*string || !fontID)
        return;
    const CRect textRect = beginTextArea(pContext, size);
    pContext->setDrawMode(kAntiAliasing);
    // The shadow is drawn first, shifted by shadowTextOffset, so the main text lands on top of it.
    if (style & kShadowText) {
        CRect shadow = textRect;
        shadow.offset(shadowTextOffset);
        pContext->setFontColor(shadowColor);
        pContext->drawString(string, shadow, horiTxtAlign, antialias);
    }
    pContext->setFontColor(fontColor);
    pContext->drawString(string, textRect, horiTxtAlign, antialias);
    pContext->restoreGlobalState();
}

} // namespace VSTGUI
