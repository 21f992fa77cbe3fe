/*
 * Declares a text field that is edited in place. While editingText is true, the typed text lives
 * in editText, cursor and selectionStart mark the selection, and textBeforeEdit keeps the text for
 * Escape. commit turns the edit into text and a value, using stringToValue when it is set. A blink
 * timer toggles caretVisible. getDisplayText chooses what draw shows, so the display can differ
 * from the stored text (for example with secureStyle or a placeholder).
 */
#pragma once

#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/controls/ctextlabel.h"

#include <functional>

namespace VSTGUI {

// A text field edited in place: focus selects all, typing replaces, Return
// commits, Escape restores, losing the focus commits.
class CTextEdit : public CTextLabel {
public:
    using StringToValueFunction = std::function<bool(UTF8StringPtr txt, float& result, CTextEdit* textEdit)>;
    // Bit 8 is above every CParamDisplayStyle bit (0 to 6), so it can be or-ed into the same style
    // value.
    enum { kDoubleClickStyle = 1 << 8 };

    // txt may be nullptr.
    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt = nullptr,
              CBitmap* background = nullptr, const int32_t style = 0);
    CTextEdit(const CTextEdit&) = default;
    ~CTextEdit() override;

    void setText(const UTF8String& txt) override;
    void setValue(float val) override;
    // The function returns false when the text cannot be parsed; result is written through the
    // reference.
    void setStringToValueFunction(const StringToValueFunction& f) { stringToValue = f; }
    // Does not call setDirty; it only changes later edits.
    void setImmediateTextChange(bool state) { immediateTextChange = state; }
    bool getImmediateTextChange() const { return immediateTextChange; }
    void setSecureStyle(bool state) { secureStyle = state; setDirty(); }
    bool getSecureStyle() const { return secureStyle; }
    void setPlaceholderString(const UTF8String& str) { placeholderString = str; setDirty(); }
    const UTF8String& getPlaceholderString() const { return placeholderString; }

    bool isEditing() const { return editingText; }
    // The text being edited (the committed text when not editing).
    const std::string& getEditText() const { return editText; }
    // A public flag, written directly by callers and by the key handling.
    bool bWasReturnPressed = false;

    void draw(CDrawContext* pContext) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void takeFocus() override;
    void looseFocus() override;
    bool wantsFocus() const override;
    CBaseObject* newCopy() const override { return new CTextEdit(*this); }

protected:
    std::string getDisplayText() const override;
    void commit();
    void replaceSelection(const std::string& s);
    // cursor and selectionStart are indices into editText; these two give the positions before and
    // after pos.
    size_t prevCharPos(size_t pos) const;
    size_t nextCharPos(size_t pos) const;
    void startBlink();
    void stopBlink();

    StringToValueFunction stringToValue;
    UTF8String placeholderString;
    bool immediateTextChange = false;
    bool secureStyle = false;
    bool editingText = false;
    std::string editText;
    std::string textBeforeEdit;
    size_t cursor = 0;
    // For example, start 5 and cursor 2 give the range [2, 5); equal values mean an empty
    // selection with only a caret.
    size_t selectionStart = 0;  // selection is [min(start,cursor), max(start,cursor))
    bool caretVisible = true;
    // Drives the caret blink by flipping caretVisible; startBlink and stopBlink bracket an edit.
    SharedPointer<CVSTGUITimer> blinkTimer;
};

} // namespace VSTGUI
