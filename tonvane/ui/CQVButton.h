#pragma once
// The editor's buttons. CQVButton draws a two-state background (normal above,
// pressed below) and a 2 x 2 icon sheet (columns not hovered / hovered, rows
// off / on) and tracks pressed, hovered and on itself. CQVRoundedGreyButton is
// a grey pill with a centred title and an optional fading icon right of it.

#include "vstgui/lib/controls/cbuttons.h"

namespace qv1 {

class CQVButton : public VSTGUI::CTextButton {
public:
    // bitmap: bundle resource of the background, or null for none.
    CQVButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
              VSTGUI::CTextButton::Style style, const char* bitmap);
    CQVButton(const CQVButton&) = default;
    ~CQVButton() override;

    VSTGUI::CBaseObject* newCopy() const override { return new CQVButton(*this); }
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    // The press moves the value; on keeps showing the value from before it.
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseCancel() override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    // Stores the value unclamped; on follows it (above 0.5).
    void setValue(float v) override;

    bool isPressed() const { return pressed; }
    bool isHovered() const { return hovered; }
    bool isOn() const { return on; }

protected:
    bool pressed = false;
    bool hovered = false;
    bool on = false;
};

class CQVRoundedGreyButton : public CQVButton {
public:
    CQVRoundedGreyButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                         const char* title, VSTGUI::CTextButton::Style style);
    CQVRoundedGreyButton(const CQVRoundedGreyButton&) = default;
    ~CQVRoundedGreyButton() override;

    VSTGUI::CBaseObject* newCopy() const override { return new CQVRoundedGreyButton(*this); }
    void draw(VSTGUI::CDrawContext* context) override;
    // Title colour while not hovered; redraws nothing.
    void setTextColor(const VSTGUI::CColor& color) override;

    void setRightIcon(VSTGUI::SharedPointer<VSTGUI::CBitmap> icon, float alpha);
    void setLefttIcon(VSTGUI::SharedPointer<VSTGUI::CBitmap> icon, float alpha);
    VSTGUI::CBitmap* getRightIcon() const { return right_icon; }
    float getRightIconAlpha() const { return right_icon_alpha; }

    VSTGUI::CColor hover_text_color{255, 255, 255, 255};
    VSTGUI::CColor text_color{200, 200, 200, 255};
    VSTGUI::CColor fill_color{100, 100, 100, 255};
    VSTGUI::CColor pressed_fill_color{130, 130, 130, 255};
    VSTGUI::CColor frame_color{100, 100, 100, 255};
    double round_radius = 0;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> right_icon;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> left_icon;
    float right_icon_alpha = 1.f;
    float left_icon_alpha = 1.f;
};

} // namespace qv1
