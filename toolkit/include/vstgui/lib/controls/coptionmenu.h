/*
 * Declares menu entries and the option-menu control that holds them. Each CMenuItem packs its
 * states into a single bit mask and holds an optional submenu and icon by SharedPointer, so nested
 * menus form a tree of shared objects. COptionMenu keeps an ordered list of items and the index of
 * the current one. It fixes the low end of its value range at 0 and ignores attempts to set min or
 * max. Because the result of a popup arrives after popup returns, the callback is stored in the
 * menu until the pick or the close is reported.
 */
#pragma once

#include "vstgui/lib/controls/cparamdisplay.h"

#include <functional>
#include <vector>

namespace VSTGUI {

class COptionMenu;

// One entry of a menu: a title, a separator, or a submenu.
class CMenuItem : public CBaseObject {
public:
    // Each flag is a single bit, so states combine: kDisabled | kChecked is 5.
    enum Flags { kNoFlags = 0, kDisabled = 1 << 0, kTitle = 1 << 1, kChecked = 1 << 2, kSeparator = 1 << 3 };

    CMenuItem(const UTF8String& title, const UTF8String& keycode = "", int32_t keyModifiers = 0,
              CBitmap* icon = nullptr, int32_t flags = kNoFlags);
    CMenuItem(const UTF8String& title, COptionMenu* submenu, CBitmap* icon = nullptr);
    CMenuItem(const UTF8String& title, int32_t tag);
    ~CMenuItem() override;

    void setTitle(const UTF8String& t) { title = t; }
    const UTF8String& getTitle() const { return title; }
    // Stored inverted: enabling clears kDisabled, so a new item with kNoFlags counts as enabled.
    void setEnabled(bool state = true) { setFlag(kDisabled, !state); }
    bool isEnabled() const { return !(flags & kDisabled); }
    void setChecked(bool state = true) { setFlag(kChecked, state); }
    // The masked value converts to bool, so a set kChecked bit (4) reads as true.
    bool isChecked() const { return flags & kChecked; }
    void setIsTitle(bool state = true) { setFlag(kTitle, state); }
    bool isTitle() const { return flags & kTitle; }
    void setIsSeparator(bool state = true) { setFlag(kSeparator, state); }
    bool isSeparator() const { return flags & kSeparator; }
    void setSubmenu(COptionMenu* menu);
    COptionMenu* getSubmenu() const { return submenu; }
    void setIcon(CBitmap* icon);
    CBitmap* getIcon() const { return icon; }
    void setTag(int32_t t) { tag = t; }
    int32_t getTag() const { return tag; }
    const UTF8String& getKeycode() const { return keycode; }
    int32_t getKeyModifiers() const { return keyModifiers; }

private:
    // Sets or clears one bit and leaves the others alone; with flags 5, setFlag(kChecked, false)
    // leaves 1.
    void setFlag(int32_t flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }
    UTF8String title;
    UTF8String keycode;
    int32_t keyModifiers = 0;
    int32_t flags = kNoFlags;
    // An item keeps -1 unless a tag is given.
    int32_t tag = -1;
    // Held by SharedPointer, so the item keeps its submenu and icon alive while it exists.
    SharedPointer<COptionMenu> submenu;
    SharedPointer<CBitmap> icon;
};

// A menu button; indexes count separators unless said otherwise. It pops up
// the drawn menu of the frame's theme.
class COptionMenu : public CParamDisplay {
public:
    // Style bits 256, 512 and 1024, which can be combined in the constructor's style argument.
    enum { kPopupStyle = 1 << 8, kCheckStyle = 1 << 9, kMultipleCheckStyle = 1 << 10 };
    using MenuItemList = std::vector<SharedPointer<CMenuItem>>;

    COptionMenu();
    COptionMenu(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, const int32_t style = 0);
    // Copies the list of SharedPointers, so the copy and the source share the same CMenuItem
    // objects.
    COptionMenu(const COptionMenu&) = default;
    ~COptionMenu() override;

    // A title of "-" makes a separator; an index out of range appends.
    CMenuItem* addEntry(CMenuItem* item, int32_t index = -1);
    // itemFlags sets the new item's bits, e.g. CMenuItem::kDisabled adds it disabled.
    CMenuItem* addEntry(const UTF8String& title, int32_t index = -1, int32_t itemFlags = CMenuItem::kNoFlags);
    CMenuItem* addEntry(COptionMenu* submenu, const UTF8String& title);
    CMenuItem* addSeparator(int32_t index = -1);
    // Counts every item, separators included.
    int32_t getNbEntries() const { return static_cast<int32_t>(menuItems.size()); }
    CMenuItem* getEntry(int32_t index) const;
    // Passes currentIndex straight through, which is -1 until an entry becomes current.
    CMenuItem* getCurrent() const { return getEntry(currentIndex); }
    int32_t getCurrentIndex(bool countSeparator = false) const;
    // The defaults differ: setCurrent counts separators and getCurrentIndex does not, so
    // setCurrent(i) followed by getCurrentIndex() can give a smaller number when separators
    // precede entry i.
    bool setCurrent(int32_t index, bool countSeparator = true);
    bool removeEntry(int32_t index);
    bool removeAllEntry();
    bool checkEntry(int32_t index, bool state);
    bool checkEntryAlone(int32_t index);
    bool isCheckEntry(int32_t index) const;
    void cleanupSeparators(bool deep);
    const MenuItemList& getItems() const { return menuItems; }

    int32_t getLastResult() const { return lastResult; }
    COptionMenu* getLastItemMenu(int32_t& idxInMenu) const;
    // Only 0 to 4 are kept; any other count, such as 7 or -1, falls back to 0.
    void setPrefixNumbers(int32_t numbers) { prefixNumbers = numbers >= 0 && numbers <= 4 ? numbers : 0; }

    void setValue(float val) override;
    // The minimum is fixed at 0 and setMin and setMax do nothing, so getMax alone sets the range
    // of the value.
    float getMin() const override { return 0.f; }
    float getMax() const override;
    void setMin(float) override {}
    void setMax(float) override {}

    // Opens the menu; the pick (or cancel) arrives later through the listener
    // and callback(menu, pickedIndexOrMinus1).
    using PopupCallback = std::function<void(COptionMenu* menu, int32_t index)>;
    bool popup(const PopupCallback& callback = {});
    bool isPopupOpen() const { return popupOpen; }
    // Applies a pick from the drawn menu: value, listener, redraw.
    void applyPick(COptionMenu* menu, int32_t index);
    // The drawn menu closed; without a pick the callback hears -1.
    void popupClosed(bool picked);

    void draw(CDrawContext* pContext) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    CBaseObject* newCopy() const override { return new COptionMenu(*this); }

protected:
    std::string getDisplayText() const override;

    MenuItemList menuItems;
    // Starts at -1, before any entry is current.
    int32_t currentIndex = -1;
    // Paired with lastMenu, which may be a submenu, so this index can point into a submenu's
    // items.
    int32_t lastResult = -1;
    COptionMenu* lastMenu = nullptr;  // this menu or one of its submenus
    int32_t prefixNumbers = 0;
    SharedPointer<CBitmap> bgWhenClick;
    bool popupOpen = false;
    // Stored between popup and the later report, since the pick or cancel arrives after popup has
    // returned.
    PopupCallback popupCallback;
};

} // namespace VSTGUI
