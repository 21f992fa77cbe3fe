/*
 * Tests the option menu's index bookkeeping, where separators count in raw indexes but not in
 * indexes taken without separators. It then tests the drawn popup in a live frame through clicks,
 * press-drag-release and keys. makePresetMenu builds the same five entries for each test.
 * MenuInWindow adds the menu to a frame and switches it to the generic drawn menu with a fixed
 * theme, so rowCentre can compute where rows appear.
 */
#include "x11_test_host.h"

using namespace VSTGUI;
using toolkit_test::FrameHost;
using toolkit_test::RecordingListener;

namespace {

// "Preset:", separator, then three presets.
SharedPointer<COptionMenu> makePresetMenu(IControlListener* listener = nullptr)
{
    auto menu = owned(new COptionMenu(CRect(10, 10, 150, 32), listener, -1));
    menu->addEntry("Preset:");
    menu->addSeparator();
    menu->addEntry("A");
    menu->addEntry("a");
    menu->addEntry("b");
    return menu;
}

TEST(COptionMenuIndexes, SeparatorsCountOnlyWhenAsked)
{
    auto menu = makePresetMenu();
    EXPECT_EQ(menu->getNbEntries(), 5);
    EXPECT_EQ(menu->getCurrent(), nullptr);
    // With nothing current, the raw index is -1; without the one separator in front it is -2.
    EXPECT_EQ(menu->getCurrentIndex(true), -1);
    EXPECT_EQ(menu->getCurrentIndex(false), -2);  // -1 minus the separators

    struct Case {
        int32_t index;
        bool countSeparator;
        bool accepted;
        int32_t raw;
        int32_t withoutSeparators;
        const char* title;
    };
    // Raw 3 ("a") is the third entry that is not a separator, so its index without separators is
    // 2. Index 1 (a separator) and 9 (out of range) are refused, and "Preset:" from the row before
    // stays current.
    const Case cases[] = {
        {0, true, true, 0, 0, "Preset:"},
        {1, true, false, 0, 0, "Preset:"},  // a separator cannot be current
        {3, true, true, 3, 2, "a"},
        {2, false, true, 3, 2, "a"},          // third non-separator entry
        {0, false, true, 0, 0, "Preset:"},
        {9, true, false, 0, 0, "Preset:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu->setCurrent(c.index, c.countSeparator), c.accepted) << c.index;
        EXPECT_EQ(menu->getCurrentIndex(true), c.raw) << c.index;
        EXPECT_EQ(menu->getCurrentIndex(false), c.withoutSeparators) << c.index;
        ASSERT_NE(menu->getCurrent(), nullptr);
        EXPECT_EQ(menu->getCurrent()->getTitle(), c.title);
    }
    // setCurrent moves the index, not the value.
    menu->setValue(0);
    menu->setCurrent(4);
    EXPECT_EQ(menu->getValue(), 0.f);
    // 4.4 selects index 4 and the value reads back as 4. A value of 7 lies above the maximum of 4,
    // one less than the entry count, and is ignored.
    menu->setValue(4.4f);
    EXPECT_EQ(menu->getCurrentIndex(true), 4);
    EXPECT_EQ(menu->getValue(), 4.f);
    menu->setValue(7);  // out of range: ignored
    EXPECT_EQ(menu->getCurrentIndex(true), 4);
    EXPECT_EQ(menu->getMax(), 4.f);
}

TEST(COptionMenuIndexes, DashTitleMakesASeparatorAndRemoveAllEmpties)
{
    auto menu = makePresetMenu();
    // "-" inserted at 2 becomes a separator next to the one at 1; cleanupSeparators brings the
    // count back from 6 to 5.
    menu->addEntry("-", 2);
    EXPECT_TRUE(menu->getEntry(2)->isSeparator());
    menu->cleanupSeparators(false);
    EXPECT_EQ(menu->getNbEntries(), 5);
    EXPECT_TRUE(menu->removeAllEntry());
    EXPECT_EQ(menu->getNbEntries(), 0);
    EXPECT_EQ(menu->getMax(), 0.f);
    EXPECT_EQ(menu->getEntry(0), nullptr);
}

TEST(COptionMenuIndexes, UpDownKeysSkipSeparatorsInsideAnEdit)
{
    RecordingListener listener;
    auto menu = makePresetMenu(&listener);
    menu->setValue(0);
    VstKeyCode down{0, VKEY_DOWN, 0};
    // Down from entry 0 skips the separator at 1 and lands on 2. The listener gets value 2 inside
    // one begin-edit.
    EXPECT_EQ(menu->onKeyDown(down), 1);
    EXPECT_EQ(menu->getCurrentIndex(true), 2);
    EXPECT_EQ(listener.values, (std::vector<float>{2.f}));
    EXPECT_EQ(listener.begins, 1);
}

class MenuInWindow : public FrameHost {
protected:
    void populate() override
    {
        // take() hands the reference to the frame, and menu stays valid while the frame holds it.
        menu = makePresetMenu(&listener).take();
        frame->addView(menu);
        openFrame();
        GenericOptionMenuTheme theme;
        theme.backgroundColor = CColor(47, 47, 47, 252);
        theme.textColor = CColor(100, 100, 100, 255);
        frame->getPlatformFrame()->setupGenericOptionMenu(true, &theme);
    }
    // Row centre of entry i; the menu opens below the control.
    CPoint rowCentre(int i) const
    {
        // The row height is ceil(system font size + 8), and rows start at y = 33, one below the
        // control's bottom at 32. With a size of 12 the height would be 20, and row 3's centre
        // would be 33 + 60 + 10 = 103.
        const CCoord rowHeight = std::ceil(kSystemFont->getSize() + 8);
        return CPoint(60, 32 + 1 + rowHeight * i + rowHeight / 2);
    }
    RecordingListener listener;
    COptionMenu* menu = nullptr;
};

TEST_F(MenuInWindow, ClickOpensTheDrawnMenuAndAPickSetsTheIndexWithSeparators)
{
    click(60, 20);
    ASSERT_TRUE(menu->isPopupOpen());
    ASSERT_NE(frame->getModalView(), nullptr);
    // The separator row is not selectable: clicking it keeps the menu open.
    const CPoint sep = rowCentre(1);
    // The separator row cannot be picked, so the popup and the modal view stay.
    click(sep.x, sep.y);
    EXPECT_TRUE(menu->isPopupOpen());
    const CPoint a = rowCentre(3);
    click(a.x, a.y);
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(menu->getCurrentIndex(true), 3);
    EXPECT_EQ(menu->getCurrentIndex(false), 2);
    EXPECT_EQ(menu->getLastResult(), 3);
    EXPECT_EQ(listener.values, (std::vector<float>{3.f}));
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
}

// An entry whose title is no UTF-8 (a Latin-1 file name) is drawn like the
// others, and so is every entry after it.
TEST_F(MenuInWindow, EveryEntryIsDrawnAlsoAfterATitleThatIsNotUtf8)
{
    menu->addEntry("Caf\xE9");
    menu->addEntry("Zebra");
    click(60, 20);
    ASSERT_TRUE(menu->isPopupOpen());
    // Renders the frame, open popup included, into a bitmap. Rows 2 to 6, including the two added
    // entries, must each have more than three pixels with red above 70. That lies between the
    // theme's text red of 100 and its background red of 47.
    auto drawn = renderBitmapOffscreen(frame->getViewSize().getSize(), 1.0,
                                       [&](CDrawContext& context) { frame->drawRect(&context, frame->getViewSize()); });
    auto access = owned(CBitmapPixelAccess::create(drawn));
    ASSERT_TRUE(access);
    const CCoord rowHeight = std::ceil(kSystemFont->getSize() + 8);
    for (int row : {2, 3, 4, 5, 6}) {
        const CPoint centre = rowCentre(row);
        int inked = 0;
        for (CCoord y = centre.y - rowHeight / 2 + 1; y < centre.y + rowHeight / 2 - 1; ++y)
            for (CCoord x = 12; x < 148; ++x) {
                CColor c;
                if (!access->setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y)))
                    continue;
                access->getColor(c);
                inked += c.red > 70;
            }
        EXPECT_GT(inked, 3) << "row " << row;
    }
    // A click far outside closes the popup before the fixture ends.
    click(300, 300);
}

TEST_F(MenuInWindow, PressDragAndReleaseOverAnEntryPicksIt)
{
    moveTo(60, 20);
    press();
    ASSERT_TRUE(menu->isPopupOpen());
    const CPoint b = rowCentre(4);
    // Moves through a nearby point first so the popup sees motion before the release over row 4.
    moveTo(b.x, b.y - 5);
    moveTo(b.x, b.y);
    release();
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_EQ(menu->getCurrentIndex(true), 4);
    EXPECT_EQ(listener.values, (std::vector<float>{4.f}));
}

TEST_F(MenuInWindow, ClickOutsideOrEscapeClosesWithoutAPick)
{
    click(60, 20);
    ASSERT_TRUE(menu->isPopupOpen());
    // A click outside the menu closes it without a pick, as does Escape after Down, so the
    // listener stays empty.
    click(390, 290);
    EXPECT_FALSE(menu->isPopupOpen());
    click(60, 20);
    ASSERT_TRUE(menu->isPopupOpen());
    tap(XK_Down);
    tap(XK_Escape);
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_TRUE(listener.values.empty());
    // Keys pick too: Down from "Preset:" skips the separator.
    menu->setCurrent(0);
    click(60, 20);
    tap(XK_Down);
    tap(XK_Return);
    EXPECT_EQ(menu->getCurrentIndex(true), 2);
}

} // namespace
