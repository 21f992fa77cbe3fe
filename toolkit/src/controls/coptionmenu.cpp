/*
 * Implements menu items and a popup option-menu control. The menu holds its items as shared
 * pointers in order, and currentIndex is a raw position that includes separators. The control's
 * value mirrors that index, and getMax tracks the item count. popup opens the generic option menu
 * and stores an optional callback. applyPick records a pick, sets the chosen menu's value and
 * notifies. popupClosed clears the open state and, when nothing was picked, reports (nullptr, -1)
 * to the callback before dropping it.
 */
#include "vstgui/lib/controls/coptionmenu.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"

#include "generic_option_menu.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CMenuItem::CMenuItem(const UTF8String& title, const UTF8String& keycode, int32_t keyModifiers, CBitmap* icon,
                     int32_t flags)
    : title(title), keycode(keycode), keyModifiers(keyModifiers), flags(flags), icon(icon)
{
}

CMenuItem::CMenuItem(const UTF8String& title, COptionMenu* submenu, CBitmap* icon)
    : title(title), submenu(submenu), icon(icon)
{
}

CMenuItem::CMenuItem(const UTF8String& title, int32_t tag) : title(title), tag(tag) {}

CMenuItem::~CMenuItem() = default;

void CMenuItem::setSubmenu(COptionMenu* menu)
{
    submenu = menu;
}

void CMenuItem::setIcon(CBitmap* i)
{
    icon = i;
}

COptionMenu::COptionMenu() : COptionMenu(CRect(0, 0, 0, 0), nullptr, -1) {}

COptionMenu::COptionMenu(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                         CBitmap* bgWhenClick, const int32_t style)
    : CParamDisplay(size, background, style), bgWhenClick(bgWhenClick)
{
    this->listener = listener;
    this->tag = tag;
    setWantsFocus(true);
}

COptionMenu::~COptionMenu() = default;

CMenuItem* COptionMenu::addEntry(CMenuItem* item, int32_t index)
{
    if (!item)
        return nullptr;
    // Passing false takes over the caller's reference instead of adding one, so the menu becomes
    // the owner of a freshly allocated item.
    SharedPointer<CMenuItem> adopted(item, false);
    // A negative or too-large index appends. An index equal to the count also appends, through
    // insert.
    if (index < 0 || index > getNbEntries())
        menuItems.push_back(adopted);
    else
        menuItems.insert(menuItems.begin() + index, adopted);
    return item;
}

CMenuItem* COptionMenu::addEntry(const UTF8String& title, int32_t index, int32_t itemFlags)
{
    // The title "-" is shorthand for a separator.
    if (title == "-")
        return addSeparator(index);
    return addEntry(new CMenuItem(title, "", 0, nullptr, itemFlags), index);
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const UTF8String& title)
{
    return addEntry(new CMenuItem(title, submenu));
}

CMenuItem* COptionMenu::addSeparator(int32_t index)
{
    return addEntry(new CMenuItem("", "", 0, nullptr, CMenuItem::kSeparator), index);
}

CMenuItem* COptionMenu::getEntry(int32_t index) const
{
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    return menuItems[static_cast<size_t>(index)];
}

int32_t COptionMenu::getCurrentIndex(bool countSeparator) const
{
    if (countSeparator)
        return currentIndex;
    // Without separators counted, the result is a position among non-separator items. For example,
    // with items A, -, B and currentIndex 2, one separator is subtracted and 1 is returned. A
    // negative currentIndex returns -1 minus the total separator count.
    int32_t separators = 0;
    if (currentIndex < 0) {
        for (const auto& item : menuItems)
            separators += item->isSeparator() ? 1 : 0;
        return -1 - separators;
    }
    for (int32_t i = 0; i <= currentIndex && i < getNbEntries(); ++i)
        separators += menuItems[static_cast<size_t>(i)]->isSeparator() ? 1 : 0;
    return currentIndex - separators;
}

bool COptionMenu::setCurrent(int32_t index, bool countSeparator)
{
    if (countSeparator) {
        CMenuItem* item = getEntry(index);
        // Raw indices must name an existing non-separator item. Otherwise nothing changes and
        // false is returned.
        if (!item || item->isSeparator())
            return false;
        currentIndex = index;
    } else {
        int32_t raw = -1, counted = 0;
        // Here index counts only non-separator items. For example, index 1 in A, -, B selects raw
        // position 2.
        for (int32_t i = 0; i < getNbEntries(); ++i) {
            if (menuItems[static_cast<size_t>(i)]->isSeparator())
                continue;
            if (counted++ == index) {
                raw = i;
                break;
            }
        }
        currentIndex = raw >= 0 ? raw : getNbEntries() + index;
    }
    // In multiple-check style, selecting an item toggles its check mark instead of replacing a
    // single choice.
    if ((style & kMultipleCheckStyle) && getCurrent())
        getCurrent()->setChecked(!getCurrent()->isChecked());
    setDirty();
    return true;
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    menuItems.erase(menuItems.begin() + index);
    // The selection is clamped after removal and becomes -1 once the menu is empty.
    if (currentIndex >= getNbEntries())
        currentIndex = getNbEntries() - 1;
    return true;
}

bool COptionMenu::removeAllEntry()
{
    menuItems.clear();
    currentIndex = -1;
    lastResult = -1;
    lastMenu = nullptr;
    return true;
}

bool COptionMenu::checkEntry(int32_t index, bool state)
{
    CMenuItem* item = getEntry(index);
    if (!item || item->isSeparator())
        return false;
    item->setChecked(state);
    return true;
}

bool COptionMenu::checkEntryAlone(int32_t index)
{
    // Every item except index is unchecked. An out-of-range index unchecks them all.
    for (int32_t i = 0; i < getNbEntries(); ++i)
        menuItems[static_cast<size_t>(i)]->setChecked(i == index);
    return true;
}

bool COptionMenu::isCheckEntry(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    return item && !item->isSeparator() && item->isChecked();
}

void COptionMenu::cleanupSeparators(bool deep)
{
    MenuItemList cleaned;
    for (const auto& item : menuItems) {
        // A separator is dropped when it would lead the list or follow another separator. The loop
        // after this drops trailing ones.
        if (item->isSeparator() && (cleaned.empty() || cleaned.back()->isSeparator()))
            continue;
        if (deep && item->getSubmenu())
            item->getSubmenu()->cleanupSeparators(true);
        cleaned.push_back(item);
    }
    while (!cleaned.empty() && cleaned.back()->isSeparator())
        cleaned.pop_back();
    menuItems = std::move(cleaned);
    if (currentIndex >= getNbEntries())
        currentIndex = getNbEntries() - 1;
}

COptionMenu* COptionMenu::getLastItemMenu(int32_t& idxInMenu) const
{
    // Before any pick, and after removeAllEntry, the index out-parameter is -1 and the result is
    // null.
    idxInMenu = lastMenu ? lastResult : -1;
    return lastMenu;
}

void COptionMenu::setValue(float val)
{
    // The value is rounded to the nearest index, so 1.6 selects 2. Out-of-range values are ignored
    // and leave the value unchanged.
    const int32_t index = static_cast<int32_t>(std::lround(val));
    if (index < 0 || index >= getNbEntries())
        return;
    currentIndex = index;
    CParamDisplay::setValue(static_cast<float>(index));
    if ((style & kMultipleCheckStyle) && getCurrent())
        getCurrent()->setChecked(!getCurrent()->isChecked());
    setDirty();
}

float COptionMenu::getMax() const
{
    // Keeping max at count - 1 makes the value range match valid indices. An empty menu has max 0.
    return menuItems.empty() ? 0.f : static_cast<float>(getNbEntries() - 1);
}

std::string COptionMenu::getDisplayText() const
{
    CMenuItem* item = getCurrent();
    return item ? item->getTitle().getString() : std::string();
}

void COptionMenu::draw(CDrawContext* pContext)
{
    // The pressed background is used only while the popup is open.
    drawBack(pContext, popupOpen && bgWhenClick ? bgWhenClick.get() : nullptr);
    if (!(style & kNoTextStyle))
        drawPlatformText(pContext, getDisplayText().c_str());
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & (kLButton | kRButton | kApple)))
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    // The shared pointer keeps the menu alive until the deferred popup runs. If the frame cannot
    // defer it, the popup opens immediately.
    SharedPointer<COptionMenu> self(this);
    if (!frame || !frame->doAfterEventProcessing([self] { self->popup(); }))
        popup();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t COptionMenu::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.modifier != 0)
        return -1;
    // Return opens the popup only when the key carries no character code.
    if (keyCode.virt == VKEY_RETURN && keyCode.character == 0) {
        popup();
        return 1;
    }
    if ((keyCode.virt == VKEY_UP || keyCode.virt == VKEY_DOWN) && !(style & kMultipleCheckStyle)) {
        const int32_t step = keyCode.virt == VKEY_UP ? -1 : 1;
        // Steps in the key's direction to the nearest selectable item, skipping separators,
        // titles, disabled items and submenus. At either end nothing changes, but the key still
        // counts as handled.
        for (int32_t i = currentIndex + step; i >= 0 && i < getNbEntries(); i += step) {
            CMenuItem* item = getEntry(i);
            if (item->isSeparator() || item->isTitle() || !item->isEnabled() || item->getSubmenu())
                continue;
            beginEdit();
            setValue(static_cast<float>(i));
            valueChanged();
            endEdit();
            invalid();
            break;
        }
        return 1;
    }
    return -1;
}

bool COptionMenu::popup(const PopupCallback& callback)
{
    CFrame* frame = getFrame();
    // The popup refuses to open without a frame, while already open, or with no items.
    if (!frame || popupOpen || menuItems.empty())
        return false;
    popupCallback = callback;
    popupOpen = true;
    setDirty();
    // In check style, only the current item is shown checked.
    if (style & kCheckStyle)
        checkEntryAlone(currentIndex);
    GenericOptionMenuTheme theme;
    // The platform frame's theme is used when there is one. Otherwise the default theme applies.
    if (frame->getPlatformFrame())
        theme = frame->getPlatformFrame()->getGenericOptionMenuTheme();
    openGenericOptionMenu(frame, this, theme);
    return true;
}

void COptionMenu::applyPick(COptionMenu* menu, int32_t index)
{
    // Holding a reference keeps this menu alive while listener and callback code runs.
    SharedPointer<COptionMenu> keep(this);
    lastResult = index;
    lastMenu = menu;
    beginEdit();
    if (menu)
        menu->setValue(static_cast<float>(index));
    valueChanged();
    invalid();
    endEdit();
    if (popupCallback) {
        // A copy is invoked so the callback survives even if the call reassigns popupCallback.
        auto cb = popupCallback;
        cb(menu, index);
    }
}

void COptionMenu::popupClosed(bool picked)
{
    popupOpen = false;
    invalid();
    // The callback is cleared whether or not a pick was made, so it is invoked at most once from
    // here.
    if (!picked && popupCallback) {
        auto cb = popupCallback;
        cb(nullptr, -1);
    }
    popupCallback = nullptr;
}

} // namespace VSTGUI
