/*
 * Packs the mouse buttons, modifier keys and event flags of one mouse event into a single bit set,
 * and answers questions about it.
 */
#pragma once

#include "vstgui/lib/vstguibase.h"

namespace VSTGUI {

// Each value is its own bit, starting at bit 1, so any of them can be combined with |.
enum CButton : int32_t {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
    kMouseWheelInverted = 1 << 11,
};

// Mouse buttons and modifier keys of one event.
struct CButtonState {
    constexpr CButtonState(int32_t s = 0) : state(s) {}

    // Masks out the modifiers and the double-click and wheel flags, so a left click with Shift
    // still yields kLButton.
    constexpr int32_t getButtonState() const { return state & (kLButton | kRButton | kMButton | kButton4 | kButton5); }
    constexpr int32_t getModifierState() const { return state & (kShift | kAlt | kControl | kApple); }

    // "Left button" means the left button alone, whatever the modifiers.
    constexpr bool isLeftButton() const { return getButtonState() == kLButton; }
    // Like isLeftButton, these compare the whole button part; left and right pressed together
    // match none of them.
    constexpr bool isRightButton() const { return getButtonState() == kRButton; }
    constexpr bool isMiddleButton() const { return getButtonState() == kMButton; }
    constexpr bool isButton4() const { return getButtonState() == kButton4; }
    constexpr bool isButton5() const { return getButtonState() == kButton5; }
    // Flags are tested bit by bit, so any mix of modifiers and flags can be true at once.
    constexpr bool isDoubleClick() const { return state & kDoubleClick; }
    constexpr bool isShiftSet() const { return state & kShift; }
    constexpr bool isAltSet() const { return state & kAlt; }
    constexpr bool isControlSet() const { return state & kControl; }
    constexpr bool isAppleSet() const { return state & kApple; }
    constexpr bool isMouseWheelInverted() const { return state & kMouseWheelInverted; }
    // True only when no bit of any kind is set.
    constexpr bool empty() const { return state == 0; }

    // The raw bits, flags included.
    constexpr int32_t operator()() const { return state; }
    CButtonState& operator=(int32_t s)
    {
        state = s;
        return *this;
    }
    CButtonState& operator&=(int32_t s)
    {
        state &= s;
        return *this;
    }
    CButtonState& operator|=(int32_t s)
    {
        state |= s;
        return *this;
    }
    // The binary operators return a plain int32_t, not a CButtonState.
    constexpr int32_t operator&(const CButtonState& o) const { return state & o.state; }
    constexpr int32_t operator|(const CButtonState& o) const { return state | o.state; }
    constexpr int32_t operator~() const { return ~state; }
    // Equality compares every bit, so the same button with different modifiers is unequal.
    constexpr bool operator==(const CButtonState& o) const { return state == o.state; }
    constexpr bool operator!=(const CButtonState& o) const { return state != o.state; }

private:
    int32_t state;
};

} // namespace VSTGUI
