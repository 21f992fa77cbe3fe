/*
 * Declares a control that draws a value as text with a font, colours and an optional frame. The
 * style bitmask chooses the look: shadowed text, 3D in or out, round rect, or no text, drawing or
 * frame. draw is the entry point, and the protected drawBack, drawPlatformText and beginTextArea
 * helpers do its steps. getDisplayText is the hook that CTextLabel and CTextEdit override to show
 * other text. An optional valueToString function can supply the text for a value.
 */
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ccontrol.h"

#include <functional>
#include <string>

namespace VSTGUI {

// Each style is one bit, so styles combine with |; for example kShadowText | kRoundRectStyle is 1
// | 32 = 33.
enum CParamDisplayStyle {
    kShadowText = 1 << 0,
    k3DIn = 1 << 1,
    k3DOut = 1 << 2,
    kNoTextStyle = 1 << 3,
    kNoDrawStyle = 1 << 4,
    kRoundRectStyle = 1 << 5,
    kNoFrame = 1 << 6,
};

// Shows a value (or a text) with a font, colours and a frame.
class CParamDisplay : public CControl {
public:
    using ValueToStringFunction = std::function<bool(float value, char utf8String[256], CParamDisplay* display)>;

    // style takes CParamDisplayStyle bits; a background bitmap is optional.
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    // Member-wise copy, so the copy gets its own copy of the valueToString callable and the same
    // colours, insets and style.
    CParamDisplay(const CParamDisplay&) = default;

    virtual void setFont(CFontRef fontID);
    CFontRef getFont() const { return fontID; }
    virtual void setFontColor(const CColor& color);
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(const CColor& color);
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(const CColor& color);
    CColor getFrameColor() const { return frameColor; }
    virtual void setShadowColor(const CColor& color);
    CColor getShadowColor() const { return shadowColor; }
    void setShadowTextOffset(const CPoint& offset) { shadowTextOffset = offset; setDirty(); }
    virtual void setHoriAlign(CHoriTxtAlign hAlign);
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    virtual void setTextInset(const CPoint& p);
    CPoint getTextInset() const { return textInset; }
    // Unlike most setters here, this one and setAntialias do not call setDirty, so the change
    // shows only at the next redraw.
    virtual void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }
    void setRoundRectRadius(const CCoord& radius) { roundRectRadius = radius; setDirty(); }
    CCoord getRoundRectRadius() const { return roundRectRadius; }
    void setFrameWidth(const CCoord& width) { frameWidth = width; setDirty(); }
    CCoord getFrameWidth() const { return frameWidth; }
    void setTextRotation(double angle) { textRotation = angle; setDirty(); }
    double getTextRotation() const { return textRotation; }
    virtual void setStyle(int32_t val);
    int32_t getStyle() const { return style; }
    void setAntialias(bool state) { antialias = state; }
    bool getAntialias() const { return antialias; }
    // Calls setDirty so the text is drawn again with the new precision.
    void setPrecision(uint8_t val) { valuePrecision = val; setDirty(); }
    uint8_t getPrecision() const { return valuePrecision; }
    // The function returns bool and writes UTF-8 into a 256-byte buffer; no setDirty, so the
    // current text stays until the next draw.
    void setValueToStringFunction(const ValueToStringFunction& f) { valueToString = f; }

    void draw(CDrawContext* pContext) override;
    CBaseObject* newCopy() const override { return new CParamDisplay(*this); }

protected:
    // The text shown for the current value.
    virtual std::string getDisplayText() const;
    virtual void drawBack(CDrawContext* pContext, CBitmap* newBack = nullptr);
    virtual void drawPlatformText(CDrawContext* pContext, UTF8StringPtr string);
    // Same as the other overload, but draws into the given rect instead of a rect chosen by the
    // caller.
    virtual void drawPlatformText(CDrawContext* pContext, UTF8StringPtr string, const CRect& size);
    // Saves the context's state, clips it to size less the text inset and sets
    // the font; returns that text area. The caller restores the state.
    CRect beginTextArea(CDrawContext* pContext, const CRect& size) const;
    // Does nothing here; an override point for subclasses.
    virtual void drawStyleChanged() {}

    ValueToStringFunction valueToString;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    // Has no default here; both constructors must set it.
    int32_t style;
    uint8_t valuePrecision = 2;
    SharedPointer<CFontDesc> fontID;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    CPoint textInset;
    // Used with kShadowText; the default of (1, 1) moves the shadow one unit right and one unit
    // down.
    CPoint shadowTextOffset{1., 1.};
    CPoint backOffset;
    CCoord roundRectRadius = 6;
    CCoord frameWidth = 1;
    double textRotation = 0;
    bool antialias = true;
};

} // namespace VSTGUI
