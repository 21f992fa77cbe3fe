/*
 * Declares a CParamDisplay that shows a stored text instead of a formatted value. getDisplayText
 * returns that text or its truncated form. calculateTruncatedText fills truncatedText according to
 * textTruncateMode, and the text, mode and size setters are the places where the text is set or
 * the size changes.
 */
#pragma once

#include "vstgui/lib/controls/cparamdisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay {
public:
    // kTruncateHead shortens the start of the text and kTruncateTail shortens the end;
    // kTruncateNone shows it whole.
    enum TextTruncateMode { kTruncateNone = 0, kTruncateHead, kTruncateTail };

    CTextLabel(const CRect& size, UTF8StringPtr txt = nullptr, CBitmap* background = nullptr,
               const int32_t style = 0);
    CTextLabel(const CTextLabel&) = default;

    virtual void setText(const UTF8String& txt);
    virtual const UTF8String& getText() const { return text; }
    void setTextTruncateMode(TextTruncateMode mode);
    TextTruncateMode getTextTruncateMode() const { return textTruncateMode; }
    const UTF8String& getTruncatedText() const { return truncatedText; }
    // Returns bool so the caller can tell whether a new size was applied.
    virtual bool sizeToFit();

    void valueChanged() override;
    void setViewSize(const CRect& rect, bool invalid = true) override;
    CBaseObject* newCopy() const override { return new CTextLabel(*this); }

protected:
    std::string getDisplayText() const override;
    void calculateTruncatedText();

    UTF8String text;
    // A cache derived from text, the mode and the view size; it is read through getTruncatedText.
    UTF8String truncatedText;
    TextTruncateMode textTruncateMode = kTruncateNone;
};

} // namespace VSTGUI
