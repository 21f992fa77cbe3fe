/*
 * Tests CControl's value range, its edit brackets and the default-value click without any window.
 * A minimal control subclass stands in for a real one. A listener and a fake editor record what
 * reaches them. CButtonState's button tests are checked alongside.
 */
#include "recording_listener.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using toolkit_test::RecordingListener;

namespace {

class PlainControl : public CControl {
public:
    using CControl::CControl;
    // Drawing only clears the dirty flag, so the control is concrete and paints nothing.
    void draw(CDrawContext*) override { setDirty(false); }
};

// Each begin is stored as +index and each end as −index, so one list keeps both their order and
// the tag.
struct RecordingEditor : VSTGUIEditorInterface {
    void beginEdit(int32_t index) override { calls.push_back(index); }
    void endEdit(int32_t index) override { calls.push_back(-index); }
    std::vector<int32_t> calls;
};

TEST(CControlValue, RangeClampsAndNormalises)
{
    auto c = owned(new PlainControl(CRect(0, 0, 10, 10), nullptr, 1));
    EXPECT_EQ(c->getMin(), 0.f);
    EXPECT_EQ(c->getMax(), 1.f);
    EXPECT_EQ(c->getDefaultValue(), 0.5f);
    struct Case {
        float min, max, set, value, normalized;
    };
    // Values are clamped to [min, max] and normalised as (value − min) / (max − min). For example
    // 40 in 0–80 gives 0.5, and −3 in 0.1–10 clamps to 0.1, which gives 0. When min equals max the
    // normalised value is 0.
    const Case cases[] = {
        {0, 80, 40, 40, 0.5f}, {0, 80, 100, 80, 1.f}, {0.1f, 10, -3, 0.1f, 0.f}, {5, 5, 7, 5, 0.f},
    };
    for (const auto& k : cases) {
        c->setMin(k.min);
        c->setMax(k.max);
        c->setValue(k.set);
        EXPECT_FLOAT_EQ(c->getValue(), k.value);
        EXPECT_FLOAT_EQ(c->getValueNormalized(), k.normalized);
    }
    c->setMin(0);
    c->setMax(80);
    // Normalised input is clamped too: 1.5 gives max 80, and −0.2 gives min 0.
    c->setValueNormalized(1.5f);
    EXPECT_EQ(c->getValue(), 80.f);
    c->setValueNormalized(-0.2f);
    EXPECT_EQ(c->getValue(), 0.f);
    c->setValue(40);
    c->setMax(20);  // bounces the value
    EXPECT_EQ(c->getValue(), 20.f);
}

// Two begins and two ends reach the listener and the editor only once each, at the outer edges.
// The third, unbalanced end is ignored.
TEST(CControlEdits, NestedBracketsReachListenerAndEditorOnce)
{
    RecordingListener listener;
    RecordingEditor editor;
    auto* frame = new CFrame(CRect(0, 0, 50, 50), &editor);
    auto* c = new PlainControl(CRect(0, 0, 10, 10), &listener, 42);
    frame->addView(c);
    c->attached(frame);  // attach without a window
    c->beginEdit();
    c->beginEdit();
    EXPECT_TRUE(c->isEditing());
    c->endEdit();
    EXPECT_TRUE(c->isEditing());
    c->endEdit();
    c->endEdit();  // unbalanced: ignored
    EXPECT_FALSE(c->isEditing());
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(editor.calls, (std::vector<int32_t>{42, -42}));
    c->removed(frame);
    frame->close();
}

TEST(CControlEdits, DefaultValueClickNeedsExactlyTheModifierAndTheLeftButton)
{
    RecordingListener listener;
    auto c = owned(new PlainControl(CRect(0, 0, 10, 10), &listener, 1));
    c->setValue(0.9f);
    // The modifier is a static shared by all controls, so it is saved here and restored at the
    // end.
    const int32_t saved = CControl::kDefaultValueModifier;
    CControl::kDefaultValueModifier = kAlt;
    // Only the left button with exactly Alt resets the value: no modifier, an extra Shift or the
    // right button all fail.
    EXPECT_FALSE(c->checkDefaultValue(kLButton));
    EXPECT_FALSE(c->checkDefaultValue(kLButton | kAlt | kShift));
    EXPECT_FALSE(c->checkDefaultValue(kRButton | kAlt));
    EXPECT_TRUE(c->checkDefaultValue(kLButton | kAlt));
    EXPECT_EQ(c->getValue(), 0.5f);
    EXPECT_EQ(listener.values, (std::vector<float>{0.5f}));
    // At the default already: consumed, but nothing to tell.
    EXPECT_TRUE(c->checkDefaultValue(kLButton | kAlt));
    EXPECT_EQ(listener.values.size(), 1u);
    CControl::kDefaultValueModifier = saved;
}

TEST(CButtonState, ButtonTestsIgnoreModifiersButNotOtherButtons)
{
    // Modifiers and the double-click flag do not stop the left-button test, but a second mouse
    // button does. getModifierState leaves out the buttons and the double-click flag.
    EXPECT_TRUE(CButtonState(kLButton | kShift).isLeftButton());
    EXPECT_FALSE(CButtonState(kLButton | kRButton).isLeftButton());
    EXPECT_EQ(CButtonState(kLButton | kAlt | kDoubleClick).getModifierState(), kAlt);
    EXPECT_TRUE(CButtonState(kLButton | kDoubleClick).isDoubleClick());
    // These two constants are checked as fixed bit values.
    EXPECT_EQ(kRButton, 8);
    EXPECT_EQ(kAlt, 64);
}

} // namespace
