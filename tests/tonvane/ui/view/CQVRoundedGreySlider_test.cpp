// The panel's slider rows: the value mapping, the row builder, the drawing
// against a stored reference, and the right-click, Alt-click and wheel rules.

#include "CQVRoundedGreySlider.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CQVBitmap.h"
#include "reference_image.h"
#include "shared/types.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/controls/icontrollistener.h"
#include "vstgui/lib/cviewcontainer.h"

namespace {

using namespace VSTGUI;
using qv1::CQVRoundedGreySlider;

// Every notification a slider sends, in order.
struct recording_listener : IControlListener {
    // The value is written with std::to_string, so expected entries must be built the same way, as
    // the right-click test does with 0.5f.
    void valueChanged(CControl* c) override { calls.push_back("changed " + std::to_string(c->getValue())); }
    void controlBeginEdit(CControl*) override { calls.push_back("begin"); }
    void controlEndEdit(CControl*) override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

// Each test builds rows on a fresh 482 by 300 panel. The rows share one handle bitmap, and every
// notification goes to one recording listener.
class slider_rows : public testing::Test {
protected:
    void SetUp() override
    {
        // The resources come from the source tree, so slider_handle.png loads without an installed
        // plug-in.
        setResourcePath(TONVANE_RESOURCE_DIR);
        handle = makeOwned<qv1::CQVBitmap>(CResourceDescription("slider_handle.png"), 2.0);
        // The row height is derived from the handle's height, so a missing bitmap would make every
        // geometry check meaningless.
        ASSERT_TRUE(handle->isLoaded());
        panel = makeOwned<CViewContainer>(CRect(0, 0, 482, 300));
        panel->setBackgroundColor(CColor(47, 47, 47, 255));
        // This is a static setting of CControl that makes Alt the modifier for resetting to the
        // default. The Alt-click test relies on it, and it stays set for every later test in the
        // process.
        CControl::kDefaultValueModifier = kAlt;
    }

    // A row placed like the editor's first rows, under a base 432 wide.
    CQVRoundedGreySlider* add(const char* title, double y, float min, float max, float def, bool log,
                              const char* unit = "%", int language = 0)
    {
        // rows receives each built row and the listener receives its notifications. language picks
        // the variant of the tooltip text, where 1 selects the "{de:...}" part.
        const qv1::slider_row_context context{&listener, &rows, language};
        // The base rectangle is 432 wide with its bottom at 10, and y is added below it. For
        // example, y 220 gives a row top of 230.
        qv1::add_slider_row(context, panel, CRect(25, 0, 457, 10), handle, qv1::make_uid(title), title, y, min, max,
                            def, "{en:Tip of {0}}{de:Hinweis}", log, unit);
        // add_slider_row appends, so the new row is always the last one.
        return rows.back().slider;
    }

    recording_listener listener;
    std::vector<qv1::slider_row> rows;
    SharedPointer<qv1::CQVBitmap> handle;
    SharedPointer<CViewContainer> panel;
};

struct mapping_case {
    const char* name;
    float min, max;
    bool log;
    float value;       // set as the value
    float normalized;  // what getValueNormalized answers for it
};

// The check runs both ways: setting a value must give the expected track position, and setting
// that position must give the value back within a tenth of a percent of the range. That tolerance
// is 0.2 for Saturation (0 to 200) and 0.08 for Hi-Color (0 to 80). A linear row puts 80 of 0 to
// 100 at 0.8. A logarithmic row spreads the low end: 0.5 of 80 already sits at about a tenth of
// the track, and the middle of the track is about 7.24.
TEST_F(slider_rows, ValueAndHandlePositionMapBothWays)
{
    const mapping_case cases[] = {
        {"Hi-Color", 0, 80, true, 0.5f, 0.1052f},
        {"Hi-Color", 0, 80, true, 7.2399f, 0.5f},
        {"Gamma", 0.1f, 10, true, 1.f, 0.5009f},
        {"Filmic", 0, 100, false, 80.f, 0.8f},
        {"Saturation", 0, 200, false, 100.f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.value));
        CQVRoundedGreySlider* s = add(c.name, 0, c.min, c.max, c.min, c.log);
        s->setValue(c.value);
        EXPECT_NEAR(s->getValueNormalized(), c.normalized, 1e-4);
        s->setValueNormalized(c.normalized);
        EXPECT_NEAR(s->getValue(), c.value, 1e-3f * (c.max - c.min));
    }
}

TEST_F(slider_rows, PositionsOutsideTheTrackClampToTheEnds)
{
    // The clamping must hold in both mappings.
    for (bool log : {false, true}) {
        CQVRoundedGreySlider* s = add("Gamma", 0, 0.1f, 10, 1, log, "");
        s->setValueNormalized(1.5f);
        EXPECT_EQ(s->getValue(), 10.f);
        s->setValueNormalized(-0.2f);
        EXPECT_EQ(s->getValue(), 0.1f);
        s->setValueNormalized(0.f);
        // 0 and 1 must land exactly on min and max, which an EXPECT_EQ on floats proves.
        EXPECT_EQ(s->getValue(), 0.1f);  // exactly, not 0.1 plus rounding
        s->setValueNormalized(1.f);
        EXPECT_EQ(s->getValue(), 10.f);
    }
}

// With language 1 the tooltip is "Hinweis", 7 letters and a terminating zero, hence size 8. The
// row is 18 points taller than the handle, and the handle is drawn 14 points below the row's top.
TEST_F(slider_rows, RowIsPlacedUnderTheBaseAndSizedByTheHandle)
{
    CQVRoundedGreySlider* s = add("Black Point", 220, 0, 10, 0.1f, true, "%", 1);
    ASSERT_EQ(rows.size(), 1u);
    const CRect expected(25, 230, 457, 230 + handle->getHeight() + 18);
    EXPECT_EQ(rows[0].rect, expected);
    EXPECT_EQ(s->getViewSize(), expected);
    EXPECT_EQ(panel->getView(0), s);
    EXPECT_EQ(s->getTag(), static_cast<int32_t>(qv1::make_uid("Black Point")));
    EXPECT_TRUE(s->log_mapping);
    EXPECT_EQ(s->log_base, 100.f);
    EXPECT_EQ(s->getDefaultValue(), 0.1f);
    EXPECT_EQ(s->getValue(), 0.1f);
    EXPECT_EQ(s->getSliderMode(), CSliderMode::Touch);
    EXPECT_EQ(s->getOffsetHandle(), CPoint(0, 14));
    // The handle travels from the left edge to the right edge less its width.
    EXPECT_EQ(s->calculateHandleRect(0).left, 25);
    EXPECT_EQ(s->calculateHandleRect(1).right, 457);
    EXPECT_EQ(s->calculateHandleRect(0).top, 230 + 14);
    char tip[64] = {};
    uint32_t size = 0;
    ASSERT_TRUE(s->getAttribute(kCViewTooltipAttribute, sizeof tip, tip, size));
    EXPECT_STREQ(tip, "Hinweis");
    EXPECT_EQ(size, 8u);  // with its terminating zero
}

TEST_F(slider_rows, EqualMinimumAndMaximumSitAtTheLeftEnd)
{
    // When min equals max the range is empty, yet both the value and the default must map to 0 and
    // put the handle at the left edge (25), not at an undefined position.
    CQVRoundedGreySlider* s = add("Flat", 0, 5, 5, 5, true);
    EXPECT_EQ(s->getValueNormalized(), 0.f);
    EXPECT_EQ(s->normalize(s->getDefaultValue()), 0.f);
    EXPECT_EQ(s->calculateHandleRect(s->getValueNormalized()).left, 25);
}

// The right click must wrap the reset in begin and end so that a listener sees one edit. The
// slider must not stay in editing mode afterwards.
TEST_F(slider_rows, RightClickResetsAsOneEdit)
{
    CQVRoundedGreySlider* s = add("Hi-Color", 0, 0, 80, 0.5f, true);
    s->setValue(40.f);
    CPoint where = s->getViewSize().getCenter();
    s->onMouseDown(where, CButtonState(kRButton));
    EXPECT_EQ(s->getValue(), 0.5f);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "changed " + std::to_string(0.5f), "end"}));
    EXPECT_FALSE(s->isEditing());
}

// Only the exact combination of left button and Alt resets the value. Adding Shift turns it back
// into a plain click, which leaves 40 in place.
TEST_F(slider_rows, OnlyAltAloneMakesALeftClickReset)
{
    CQVRoundedGreySlider* s = add("Saturation", 0, 0, 200, 100, false);
    struct click_case {
        int32_t buttons;
        float after;
    } cases[] = {
        {kLButton, 40.f},
        {kLButton | kAlt | kShift, 40.f},
        {kLButton | kAlt, 100.f},
    };
    for (const auto& c : cases) {
        s->setValue(40.f);
        // Away from the handle: in touch mode such a click moves nothing.
        CPoint where(s->getViewSize().right - 5, s->getViewSize().top + 20);
        // The click goes through the panel, so the container's dispatch to the slider is tested as
        // well.
        panel->onMouseDown(where, CButtonState(c.buttons));
        panel->onMouseUp(where, CButtonState(c.buttons));
        EXPECT_EQ(s->getValue(), c.after) << "buttons " << c.buttons;
    }
}

TEST_F(slider_rows, WheelOnlyWhenEnabled)
{
    CQVRoundedGreySlider* s = add("Filmic", 0, 0, 100, 80, false);
    const CPoint where = s->getViewSize().getCenter();
    // With the wheel disabled, onWheel must report the event as unhandled, so a parent can still
    // scroll, and must leave the value alone.
    s->wheel_enabled = false;
    EXPECT_FALSE(s->onWheel(where, kMouseWheelAxisY, 1.f, CButtonState()));
    EXPECT_EQ(s->getValue(), 80.f);
    s->wheel_enabled = true;
    EXPECT_TRUE(s->onWheel(where, kMouseWheelAxisY, 1.f, CButtonState()));
    EXPECT_GT(s->getValue(), 80.f);
}

TEST_F(slider_rows, DrawnRowsMatchTheReference)
{
    // The rows cover a log row at its default, a row without a unit, a linear row moved to 150 and
    // a row with an empty range, so each drawing path appears in the reference.
    add("Hi-Color", 0, 0, 80, 0.5f, true);
    add("Gamma", 60, 0.1f, 10, 1, true, "");
    add("Saturation", 120, 0, 200, 100, false)->setValue(150.f);
    add("Flat", 180, 5, 5, 5, true);
    // At scale 1.0 this matches the panel's 482 by 300 size pixel for pixel.
    auto context = COffscreenContext::create(CPoint(482, 300), 1.0);
    context->beginDraw();
    panel->drawRect(context, panel->getViewSize());
    context->endDraw();
    EXPECT_TRUE(test_images::matches_reference(context->getBitmap(),
                                               std::filesystem::path(VIEW_REFERENCE_DIR) / "slider_rows.png"));
}

} // namespace
