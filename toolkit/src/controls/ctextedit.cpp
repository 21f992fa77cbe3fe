/*
 * Implements an editable text label that draws its own caret, selection and text and handles keys
 * and clicks itself. Taking focus copies the label text into editText and starts the caret blink
 * timer. Keys and clicks then change editText, cursor and selectionStart, which are byte offsets
 * moved by prevCharPos and nextCharPos one whole UTF-8 character at a time. Losing focus commits
 * editText back to the label and notifies the parent views. Text that stringToValue parses also
 * sets the control's value and is shown as valueToString formats it, and secure style shows
 * bullets both when drawing and when measuring caret and selection positions.
 */
#include "vstgui/lib/controls/ctextedit.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace VSTGUI {
namespace {

// One bullet per character (per UTF-8 lead byte) of text, as a secure field shows it.
std::string bulletsFor(std::string_view text)
{
    std::string bullets;
    // Continuation bytes (10xxxxxx) are skipped so a multibyte character yields one bullet; e.g.
    // the two-byte "é" gives one.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            bullets += "\xE2\x80\xA2";
    return bullets;
}

std::string encodeUTF8(int32_t c)
{
    std::string s;
    uint32_t u = static_cast<uint32_t>(c);
    // Surrogates and values past U+10FFFF have no UTF-8 form.
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
        u = 0xFFFD;
    // Byte count by range: 1 below 0x80, 2 below 0x800, 3 below 0x10000, else 4; e.g. 0xE9 becomes
    // C3 A9.
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

// Space, tab and . , / - _ separate words for Ctrl+arrow jumps.
bool isWordChar(char c)
{
    return c != ' ' && c != '\t' && c != '.' && c != ',' && c != '/' && c != '-' && c != '_';
}

} // namespace

CTextEdit::CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt,
                     CBitmap* background, const int32_t style)
    : CTextLabel(size, txt, background, style)
{
    // The CTextLabel base takes no listener or tag, so they are set directly here.
    this->listener = listener;
    this->tag = tag;
    setWantsFocus(true);
    editText = getText().getString();
}

CTextEdit::~CTextEdit() = default;

bool CTextEdit::wantsFocus() const
{
    // Double-click style refuses focus until a double click has started editing.
    if (style & kDoubleClickStyle)
        return editingText;
    return CTextLabel::wantsFocus();
}

void CTextEdit::setText(const UTF8String& txt)
{
    // With a parser, valid text sets the value and is shown as valueToString formats it; if the
    // parse fails, or valueToString is missing or declines, the text is shown as given.
    if (stringToValue) {
        float v = 0;
        if (stringToValue(txt.data(), v, this)) {
            // The base setValue is called so that this class's setValue, which rewrites the label
            // from the value, doesn't run here.
            CParamDisplay::setValue(v);
            char formatted[256] = {0};
            if (valueToString && valueToString(getValue(), formatted, this))
                CTextLabel::setText(formatted);
            else
                CTextLabel::setText(txt);
        } else {
            CTextLabel::setText(txt);
        }
    } else {
        CTextLabel::setText(txt);
    }
    // While editing, the buffer follows the new text and the caret moves to its end, dropping any
    // selection.
    if (editingText) {
        editText = getText().getString();
        cursor = selectionStart = editText.size();
        setDirty();
    }
}

void CTextEdit::setValue(float val)
{
    CTextLabel::setValue(val);
    char string[256] = {0};
    // The label text follows the value; e.g. 1.234 with valuePrecision 1 shows "1.2".
    if (!(valueToString && valueToString(getValue(), string, this)))
        std::snprintf(string, sizeof(string), "%.*f", static_cast<int>(valuePrecision), static_cast<double>(getValue()));
    CTextLabel::setText(string);
}

std::string CTextEdit::getDisplayText() const
{
    // While editing, the uncommitted buffer is shown instead of the label text.
    const std::string& t = editingText ? editText : getText().getString();
    return secureStyle ? bulletsFor(t) : t;
}

void CTextEdit::draw(CDrawContext* pContext)
{
    drawBack(pContext);
    const std::string shown = getDisplayText();
    if (!editingText) {
        // The placeholder shows at half alpha only when not editing and the text is empty.
        if (shown.empty() && !placeholderString.empty()) {
            pContext->saveGlobalState();
            pContext->setGlobalAlpha(pContext->getGlobalAlpha() * 0.5f);
            drawPlatformText(pContext, placeholderString.data());
            pContext->restoreGlobalState();
        } else if (!(style & kNoTextStyle)) {
            drawPlatformText(pContext, CTextLabel::getDisplayText().c_str());
        }
        setDirty(false);
        return;
    }
    // Editing: selection, text and caret.
    const CRect textRect = beginTextArea(pContext, getViewSize());
    const CCoord fullWidth = pContext->getStringWidth(shown.c_str());
    CCoord x0 = textRect.left;
    // x0 follows the alignment that drawString applies, so the caret and selection line up with
    // the text; e.g. width 100, text 40 and centring give left + 30.
    if (horiTxtAlign == kCenterText)
        x0 = textRect.left + textRect.getWidth() / 2 - fullWidth / 2;
    else if (horiTxtAlign == kRightText)
        x0 = textRect.right - fullWidth;
    // Measures the text up to a byte offset; in secure style it measures bullets, matching what is
    // drawn.
    auto xAt = [&](size_t pos) {
        const std::string prefix = secureStyle ? bulletsFor(std::string_view(editText).substr(0, pos))
                                               : editText.substr(0, pos);
        return x0 + pContext->getStringWidth(prefix.c_str());
    };
    const size_t selA = std::min(cursor, selectionStart), selB = std::max(cursor, selectionStart);
    const CCoord fontSize = fontID ? fontID->getSize() : 12;
    const CCoord midY = textRect.top + textRect.getHeight() / 2;
    // The selection box goes before the text so the text stays on top; it spans 0.65 font sizes
    // above and below the middle.
    if (selA != selB) {
        pContext->setFillColor(CColor(70, 110, 170, 255));
        pContext->drawRect(CRect(xAt(selA), midY - fontSize * 0.65, xAt(selB), midY + fontSize * 0.65), kDrawFilled);
    }
    pContext->setDrawMode(kAntiAliasing);
    // A fully transparent font colour is made opaque while editing so the typed text shows.
    pContext->setFontColor(fontColor.alpha == 0 ? CColor(fontColor.red, fontColor.green, fontColor.blue, 255)
                                                : fontColor);
    pContext->drawString(shown.c_str(), textRect, horiTxtAlign, antialias);
    if (caretVisible && selA == selB) {
        // Flooring and adding 0.5 puts the 1-pixel line on a pixel centre so it draws sharp.
        const CCoord cx = std::floor(xAt(cursor)) + 0.5;
        pContext->setDrawMode(kAliasing);
        pContext->setLineWidth(1);
        pContext->setFrameColor(pContext->getFontColor());
        pContext->drawLine(CPoint(cx, midY - fontSize * 0.6), CPoint(cx, midY + fontSize * 0.6));
    }
    pContext->restoreGlobalState();
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    if (!editingText) {
        // Double-click style ignores single clicks until editing has started.
        if ((style & kDoubleClickStyle) && !buttons.isDoubleClick())
            return kMouseEventNotHandled;
        takeFocus();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Place the caret at the click.
    CRect textRect = getViewSize();
    textRect.inset(textInset.x, textInset.y);
    // Caret placement needs a font; without one the caret stays where it was.
    if (fontID) {
        const CCoord full = fontID->getStringWidth(editText);
        CCoord x0 = textRect.left;
        if (horiTxtAlign == kCenterText)
            x0 = textRect.left + textRect.getWidth() / 2 - full / 2;
        else if (horiTxtAlign == kRightText)
            x0 = textRect.right - full;
        size_t best = 0;
        CCoord bestDistance = std::abs(where.x - x0);
        // Measures each character boundary and keeps the nearest; e.g. prefix widths 0, 7 and 14
        // with a click at x0 + 9 pick offset 1. Empty text skips the loop and leaves 0.
        for (size_t pos = nextCharPos(0); pos <= editText.size() && pos > 0; pos = nextCharPos(pos)) {
            const CCoord d = std::abs(where.x - (x0 + fontID->getStringWidth(editText.substr(0, pos))));
            if (d < bestDistance) {
                bestDistance = d;
                best = pos;
            }
            // At the end nextCharPos returns the size again, so without this break the loop would
            // never end.
            if (pos == editText.size())
                break;
        }
        cursor = selectionStart = best;
    }
    // A double click selects all the text.
    if (buttons.isDoubleClick()) {
        selectionStart = 0;
        cursor = editText.size();
    }
    caretVisible = true;
    invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus()
{
    if (!editingText) {
        // The first focus starts an edit with all text selected and remembers the text for Escape
        // and Ctrl+Z.
        editingText = true;
        bWasReturnPressed = false;
        textBeforeEdit = getText().getString();
        editText = textBeforeEdit;
        selectionStart = 0;
        cursor = editText.size();
        caretVisible = true;
        startBlink();
        invalid();
    }
    CFrame* frame = getFrame();
    // Keeps the frame's focus view in step when focus is taken directly.
    if (frame && frame->getFocusView() != this)
        frame->setFocusView(this);
    CTextLabel::takeFocus();
}

void CTextEdit::looseFocus()
{
    if (editingText) {
        editingText = false;
        stopBlink();
        // commit runs before the parents are told, so they see the committed text.
        commit();
        // Tell the parents that the edit ended; the first that cares stops it.
        SharedPointer<CTextEdit> keep(this);
        for (CView* p = getParentView(); p; p = p->getParentView())
            if (p->notify(this, kMsgLooseFocus) == kMessageNotified)
                break;
        invalid();
    }
    CTextLabel::looseFocus();
}

void CTextEdit::commit()
{
    // An unchanged text opens no edit and calls no listener.
    if (editText == getText().getString())
        return;
    beginEdit();
    const std::string newText = editText;
    CTextLabel::setText(newText);
    // With a parser, setText runs again to set the value and reformat the shown text.
    if (stringToValue)
        setText(newText);
    valueChanged();
    endEdit();
}

void CTextEdit::startBlink()
{
    blinkTimer = owned(new CVSTGUITimer(
        [this](CVSTGUITimer*) {
            // Each 500 ms tick flips the caret.
            caretVisible = !caretVisible;
            invalid();
        },
        500, true));
}

void CTextEdit::stopBlink()
{
    blinkTimer = nullptr;
    // Left visible so the next edit starts with the caret showing.
    caretVisible = true;
}

size_t CTextEdit::prevCharPos(size_t pos) const
{
    if (pos == 0)
        return 0;
    --pos;
    // Steps back over continuation bytes to the character's lead byte.
    while (pos > 0 && (static_cast<unsigned char>(editText[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

size_t CTextEdit::nextCharPos(size_t pos) const
{
    if (pos >= editText.size())
        return editText.size();
    ++pos;
    while (pos < editText.size() && (static_cast<unsigned char>(editText[pos]) & 0xC0) == 0x80)
        ++pos;
    return pos;
}

void CTextEdit::replaceSelection(const std::string& s)
{
    const size_t a = std::min(cursor, selectionStart), b = std::max(cursor, selectionStart);
    editText.replace(a, b - a, s);
    // The caret lands after the inserted text with no selection; e.g. selection 2..5 replaced by
    // "x" gives cursor 3.
    cursor = selectionStart = a + s.size();
}

int32_t CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    if (!editingText)
        return -1;
    SharedPointer<CTextEdit> keep(this);
    const bool shift = keyCode.modifier & MODIFIER_SHIFT;
    const bool control = keyCode.modifier & MODIFIER_CONTROL;
    CFrame* frame = getFrame();
    auto endEditing = [&] {
        // If this is the frame's focus view, focus is cleared through the frame; otherwise
        // looseFocus runs directly.
        if (frame && frame->getFocusView() == this)
            frame->setFocusView(nullptr);
        else
            looseFocus();
    };
    // Used at the end to tell whether this key changed the text, for immediateTextChange.
    const std::string before = editText;
    auto moveTo = [&](size_t pos) {
        cursor = pos;
        // Shift extends the selection from its anchor; otherwise the selection collapses to the
        // new position.
        if (!shift)
            selectionStart = pos;
    };
    switch (keyCode.virt) {
    case VKEY_RETURN:
        // Return with any modifier is passed on unhandled.
        if (keyCode.modifier != 0)
            return -1;
        bWasReturnPressed = true;
        endEditing();
        return 1;
    case VKEY_ESCAPE:
        // Escape restores the text from when focus was taken, and the commit in looseFocus writes
        // it back if the label differs.
        editText = textBeforeEdit;
        endEditing();
        return 1;
    case VKEY_TAB:
        return -1;  // the frame moves the focus, which commits
    case VKEY_BACK:
        // With no selection, Backspace selects the previous character and then deletes it.
        if (cursor == selectionStart)
            selectionStart = prevCharPos(cursor);
        replaceSelection("");
        break;
    case VKEY_DELETE:
        if (cursor == selectionStart)
            selectionStart = nextCharPos(cursor);
        replaceSelection("");
        break;
    case VKEY_LEFT: {
        size_t pos = prevCharPos(cursor);
        // Ctrl+Left keeps stepping back until pos is at a word start, a word character after a
        // separator, or at 0.
        if (control)
            while (pos > 0 && (!isWordChar(editText[pos]) || isWordChar(editText[pos - 1])))
                pos = prevCharPos(pos);
        // Plain Left on a selection collapses it to its start instead of moving.
        if (!shift && cursor != selectionStart && !control)
            pos = std::min(cursor, selectionStart);
        moveTo(pos);
        break;
    }
    case VKEY_RIGHT: {
        size_t pos = nextCharPos(cursor);
        if (control)
            while (pos < editText.size() && (isWordChar(editText[pos]) || !isWordChar(editText[pos - 1])))
                pos = nextCharPos(pos);
        // Plain Right on a selection collapses it to its end.
        if (!shift && cursor != selectionStart && !control)
            pos = std::max(cursor, selectionStart);
        moveTo(pos);
        break;
    }
    case VKEY_SPACE:
        if (control)
            return -1;
        replaceSelection(" ");
        break;
    case VKEY_HOME:
    // Up and Down act as Home and End in this single-line field.
    case VKEY_UP:
        moveTo(0);
        break;
    case VKEY_END:
    case VKEY_DOWN:
        moveTo(editText.size());
        break;
    // Virtual key 0 is a character key, with its character in keyCode.character.
    case 0:
        if (control) {
            switch (keyCode.character) {
            case 'a':
            case 'A':
                selectionStart = 0;
                cursor = editText.size();
                break;
            case 'x':
            case 'X':
                replaceSelection("");  // no clipboard here: the selection is only removed
                break;
            case 'z':
            case 'Z':
                editText = textBeforeEdit;
                cursor = selectionStart = editText.size();
                break;
            case 'c':
            case 'C':
            case 'v':
            case 'V':
                break;
            default:
                return -1;
            }
        } else if (keyCode.character >= 0x20 && keyCode.character != 0x7F) {
            replaceSelection(encodeUTF8(keyCode.character));
        } else {
            return -1;
        }
        break;
    default:
        return -1;
    }
    caretVisible = true;
    // With immediateTextChange each change is committed at once, not only when focus is lost.
    if (immediateTextChange && editText != before)
        commit();
    invalid();
    return 1;
}

} // namespace VSTGUI
