/*
 * Declares a titled push button whose look comes from a title font, text colors, a two-color
 * vertical gradient, a frame, a corner radius and optional icons, most with a separate highlighted
 * variant. The style setters that have bodies here store their value and call invalid() so the
 * next draw picks it up. Copies are made member by member through the defaulted copy constructor,
 * which newCopy uses.
 */
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ccontrol.h"

namespace VSTGUI {

namespace CDrawMethods {
// Where the icon is placed relative to the title.
enum IconPosition { kIconLeft = 0, kIconCenterAbove, kIconCenterBelow, kIconRight };
}

// A push button with a title: kick style goes back to min on release,
// on/off style toggles.
class CTextButton : public CControl {
public:
    enum Style { kKickStyle = 0, kOnOffStyle };

    CTextButton(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
                UTF8StringPtr title = nullptr, Style style = kKickStyle);
    // Copies every member, including the SharedPointer font and icon fields; newCopy relies on it.
    CTextButton(const CTextButton&) = default;

    virtual void setTitle(const UTF8String& newTitle);
    const UTF8String& getTitle() const { return title; }
    virtual void setFont(CFontRef newFont);
    CFontRef getFont() const { return font; }
    virtual void setTextColor(const CColor& color);
    CColor getTextColor() const { return textColor; }
    // Like the other inline style setters, this stores the value and then calls invalid() to
    // schedule a redraw.
    void setTextColorHighlighted(const CColor& color) { textColorHighlighted = color; invalid(); }
    CColor getTextColorHighlighted() const { return textColorHighlighted; }
    void setFrameColor(const CColor& color) { frameColor = color; invalid(); }
    CColor getFrameColor() const { return frameColor; }
    void setFrameColorHighlighted(const CColor& color) { frameColorHighlighted = color; invalid(); }
    void setFrameWidth(CCoord width) { frameWidth = width; invalid(); }
    CCoord getFrameWidth() const { return frameWidth; }
    void setRoundRadius(CCoord radius) { roundRadius = radius; invalid(); }
    CCoord getRoundRadius() const { return roundRadius; }
    // Both gradient ends change together, so one invalid() covers the pair.
    void setGradient(const CColor& top, const CColor& bottom) { gradientTop = top; gradientBottom = bottom; invalid(); }
    void setGradientHighlighted(const CColor& top, const CColor& bottom)
    {
        gradientHighlightedTop = top;
        gradientHighlightedBottom = bottom;
        invalid();
    }
    void setTextAlignment(CHoriTxtAlign align) { horiTxtAlign = align; invalid(); }
    CHoriTxtAlign getTextAlignment() const { return horiTxtAlign; }
    void setTextMargin(CCoord margin) { textMargin = margin; invalid(); }

    virtual void setIcon(CBitmap* bitmap);
    CBitmap* getIcon() const { return icon; }
    virtual void setIconHighlighted(CBitmap* bitmap);
    CBitmap* getIconHighlighted() const { return iconHighlighted; }
    void setIconPosition(CDrawMethods::IconPosition pos) { iconPosition = pos; invalid(); }

    // Unlike the color and layout setters, this only stores the style and requests no redraw.
    void setStyle(Style newStyle) { style = newStyle; }
    Style getStyle() const { return style; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    CBaseObject* newCopy() const override { return new CTextButton(*this); }

protected:
    UTF8String title;
    // The font and both icons are held by SharedPointer rather than raw pointers.
    SharedPointer<CFontDesc> font;
    SharedPointer<CBitmap> icon;
    SharedPointer<CBitmap> iconHighlighted;
    CDrawMethods::IconPosition iconPosition = CDrawMethods::kIconLeft;
    CColor textColor = kBlackCColor;
    CColor textColorHighlighted = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor frameColorHighlighted = kBlackCColor;
    // By default the fill runs from grey 220 at the top to 180 at the bottom, and the highlighted
    // pair shifts it darker, from 180 to 100, all fully opaque.
    CColor gradientTop{220, 220, 220, 255};
    CColor gradientBottom{180, 180, 180, 255};
    CColor gradientHighlightedTop{180, 180, 180, 255};
    CColor gradientHighlightedBottom{100, 100, 100, 255};
    CCoord frameWidth = 1;
    // Corner radius of the frame, 6 by default.
    CCoord roundRadius = 6;
    CCoord textMargin = 0;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    // The only style field without an in-class initializer, so a constructor must set it.
    Style style;
    float fEntryState = 0.f;
};

} // namespace VSTGUI
