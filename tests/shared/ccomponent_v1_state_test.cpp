/*
 * Checks the component's saved-state blob and its undo ring through the test component. The blob
 * is an 8-byte header, the magic and a 32-bit record count, followed by one 48-byte record per
 * parameter whose last 4 bytes hold the uid. The helpers build such blobs byte by byte, so layout,
 * header checks, uid matching and truncation can be tested directly. The UndoRing fixture opens a
 * view and flushes the stack first. It then drives save_state brackets, undo, redo and jumps, and
 * reads the current, top and depth counters.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "test_component.h"

using namespace qv1;
using qv1_test::make_initialized;

namespace {

using blob = std::vector<std::uint8_t>;

// Offsets are raw byte positions; memcpy writes the value in host byte order and needs no
// alignment.
void put32(blob& b, std::size_t offset, std::uint32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

std::uint32_t get32(const blob& b, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Builds a zero-filled blob of size bytes with only the header filled in; count is stored as
// given, negative values included, and need not match the blob's length.
blob header(std::int32_t count, std::size_t size)
{
    blob b(size, 0);
    put32(b, 0, state_magic);
    put32(b, 4, static_cast<std::uint32_t>(count));
    return b;
}

// One record as the component stores it, with the given value and bounds.
void put_continuous(blob& b, std::size_t index, const char* name, float value, float min, float max)
{
    param_value v = make_empty_param_value();
    v.type = param_type_continuous;
    v.value.f = value;
    v.min.f = min;
    v.max.f = max;
    // Record index starts at 8 + 48 × index, so record 2 begins at byte 104; the param_value is
    // copied first and the uid is then written at offset 44 of the record.
    std::memcpy(b.data() + 8 + 48 * index, &v, sizeof v);
    put32(b, 8 + 48 * index + 44, make_uid(name));
}

} // namespace

TEST(StateBlob, LayoutByteForByte)
{
    auto f = make_initialized();
    qv1_test::set_gain(*f.component, 0.5f);
    blob state = f.component->get_state();
    // Five parameters give 8 + 48 × 5 = 248 bytes, and get_state_size reports the same figure.
    ASSERT_EQ(state.size(), 8u + 48u * 5u);
    EXPECT_EQ(f.component->get_state_size(), state.size());
    // The count 5 follows the magic as the bytes 05 00 00 00.
    EXPECT_EQ(std::memcmp(state.data(), "s1vc\x05\x00\x00\x00", 8), 0);

    // "Gain": continuous 0.5 (default 1, bounds 0 and 2), every unused byte zero.
    const std::uint8_t gain_record[48] = {
        0x00, 0x00, 0x00, 0x00,  // type 0
        0x00, 0x00, 0x00, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // value 0.5f
        0x00, 0x00, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // default 1.0f
        0x00, 0x00, 0x00, 0x00,  // min 0
        0x00, 0x00, 0x00, 0x40,  // max 2
        0x00, 0x00, 0x00, 0x00,  // uid, checked below
    };
    // Only the first 44 bytes are compared with the table; the uid at record offset 44, byte 52 of
    // the blob, comes from the name and is checked separately.
    EXPECT_EQ(std::memcmp(state.data() + 8, gain_record, 44), 0);
    EXPECT_EQ(get32(state, 52), make_uid("Gain"));

    // "Invert": boolean false; "Tint": four floats of 1.
    EXPECT_EQ(get32(state, 8 + 96), 2u);
    // Record 2 starts at 8 + 96 = 104 and holds type 2 with a zero value; record 3 at 152 holds
    // type 3 and four floats of 1.0, whose bit pattern is 0x3f800000.
    EXPECT_EQ(get32(state, 8 + 96 + 4), 0u);
    EXPECT_EQ(get32(state, 8 + 144), 3u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(get32(state, 8 + 144 + 4 + 4 * k), 0x3f800000u);
    // Record 4, the last, starts at 8 + 4 × 48 = 200 and carries the uid of "Bypass".
    EXPECT_EQ(get32(state, 8 + 4 * 48 + 44), make_uid("Bypass"));
}

TEST(StateBlob, ComponentWithoutParameters)
{
    auto component = std::make_shared<ccomponent_v1>();
    // With no parameters get_state returns an empty blob, while get_state_size still counts the
    // 8-byte header.
    EXPECT_TRUE(component->get_state().empty());
    EXPECT_EQ(component->get_state_size(), 8u);
    blob state = header(0, 9);
    // A blob longer than the header is still refused when the component has no parameter to
    // receive it.
    EXPECT_FALSE(qv1::ccomponent_v1::can_set_state(state, component->get_parameter_count()));
    EXPECT_FALSE(component->set_state(state, true));
}

TEST(StateBlob, HeaderChecks)
{
    auto f = make_initialized();
    struct {
        blob state;
        bool accepted;
    } cases[] = {
        {header(0, 8), false},
        {header(0, 9), true},
        {header(-3, 12), true},
        {blob{}, false},
        {[] {
             blob b = header(1, 56);
             b[0] = 'x';
             return b;
         }(),
         false},
    };
    for (auto& c : cases) {
        f.host->events.clear();
        EXPECT_EQ(qv1::ccomponent_v1::can_set_state(c.state, f.component->get_parameter_count()), c.accepted);
        EXPECT_EQ(f.component->set_state(c.state, true), c.accepted);
        // No case reaches a complete record, so neither accepted nor refused blobs send the host
        // any event.
        EXPECT_TRUE(f.host->events.empty());
    }
}

TEST(StateBlob, RecordsAreMatchedByUidWithLiveBounds)
{
    auto f = make_initialized();
    // Record 0 names a uid the component lacks, record 1 carries Gain with wider stored bounds,
    // and record 2 is a copy of the live Steps record with value 8.
    blob state = header(3, 8 + 48 * 3);
    put_continuous(state, 0, "Gone", 0.5f, 0.0f, 1.0f);
    put_continuous(state, 1, "Gain", 7.0f, 0.0f, 100.0f);  // stored bounds are wider than the live ones
    param_value steps = f.component->get_parameter(1)->get_param_value();
    steps.value.i = 8;
    std::memcpy(state.data() + 8 + 96, &steps, sizeof steps);
    put32(state, 8 + 96 + 44, make_uid("Steps"));

    f.host->events.clear();
    EXPECT_TRUE(f.component->set_state(state, true));
    // The stored 7 is clamped to the live maximum of 2; the live bounds and default are kept, not
    // the stored 0 to 100.
    EXPECT_EQ(qv1_test::gain(*f.component), 2.0f);
    EXPECT_EQ(qv1_test::steps(*f.component), 8);
    param_value live = f.component->get_parameter(0)->get_param_value();
    EXPECT_EQ(live.max.f, 2.0f);
    EXPECT_EQ(live.default_value.f, 1.0f);
    // Events follow record order: the unknown uid reaches the host as event_unknown_parameter,
    // then each applied parameter sends event_parameter_changed_by_host because set_state got
    // true. The third event is for Steps.
    ASSERT_EQ(f.host->events.size(), 3u);
    EXPECT_EQ(f.host->events[0].type, event_unknown_parameter);
    EXPECT_EQ(f.host->events[0].id, make_uid("Gone"));
    EXPECT_EQ(f.host->events[1].type, event_parameter_changed_by_host);
    EXPECT_EQ(f.host->events[1].id, make_uid("Gain"));
}

TEST(StateBlob, RecordsCutOffByTheEndAreNotRead)
{
    auto f = make_initialized();
    // The header claims 2 records but the blob holds 8 + 48 + 20 = 76 bytes, so only record 0 is
    // complete; the partial one is skipped and the call still succeeds.
    blob state = header(2, 8 + 48 + 20);
    put_continuous(state, 0, "Gain", 0.75f, 0.0f, 2.0f);
    EXPECT_TRUE(f.component->set_state(state, false));
    EXPECT_EQ(qv1_test::gain(*f.component), 0.75f);
}

TEST(StateBlob, RoundTripSendsOneEventPerParameterAndUpdatesNoControl)
{
    auto f = make_initialized();
    f.component->create_view();
    blob state = f.component->get_state();
    f.host->events.clear();
    // Restoring the state just taken sends one event per parameter although no value differs. Yet
    // the view records no update, and the next get_state is identical.
    EXPECT_TRUE(f.component->set_state(state, false));
    EXPECT_EQ(f.host->count(event_parameter_changed), 5);
    EXPECT_TRUE(f.component->test_view()->updates.empty());
    EXPECT_EQ(f.component->get_state(), state);
}

class UndoRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = make_initialized();
        f.component->create_view();
        // Flushing after the view exists starts every test from an empty ring with current, top
        // and depth all 0.
        f.component->flush_state_stack();
    }

    // One bracketed edit, as the editor makes them.
    void edit(float value)
    {
        // The two calls leave the pre-edit state one step below the post-edit state, so one undo
        // reverses the edit and one redo repeats it.
        f.component->save_state(true);
        qv1_test::set_gain(*f.component, value);
        f.component->save_state(false);
    }

    float gain() { return qv1_test::gain(*f.component); }

    // Undoes until undo does nothing; answers how many steps it took.
    int undo_until_stuck()
    {
        int steps = 0;
        // The loop stops once an undo leaves current unchanged, and that last useless call is
        // counted too, hence steps - 1. At current 0 the first pass sets before to 0, the undo
        // changes nothing, steps becomes 1, and the function returns 0.
        for (int before = -1; before != f.component->get_undo_current(); ++steps) {
            before = f.component->get_undo_current();
            f.component->undo();
        }
        return steps - 1;
    }

    qv1_test::fixture_objects f;
};

TEST_F(UndoRing, ClosedEditorTakesNoSnapshot)
{
    // With the editor reported closed, save_state(true) adds nothing, so all three counters stay
    // 0.
    f.component->test_view()->open_flag = false;
    f.component->save_state(true);
    EXPECT_EQ(f.component->get_undo_current(), 0);
    EXPECT_EQ(f.component->get_undo_top(), 0);
    EXPECT_EQ(f.component->get_undo_depth(), 0);
}

TEST_F(UndoRing, WorkedBracket)
{
    // The opening half of the bracket alone moves current, top and depth to 1, and snapshot 0 then
    // holds gain 1.
    f.component->save_state(true);
    EXPECT_EQ(f.component->get_undo_current(), 1);
    EXPECT_EQ(f.component->get_undo_top(), 1);
    EXPECT_EQ(f.component->get_undo_depth(), 1);
    qv1_test::set_gain(*f.component, 0.5f);
    f.component->save_state(false);

    f.component->undo();
    EXPECT_EQ(gain(), 1.0f);
    EXPECT_EQ(f.component->get_undo_current(), 0);
    f.component->redo();
    EXPECT_EQ(gain(), 0.5f);
    EXPECT_EQ(f.component->get_undo_current(), 1);
    // Redo past top, like undo below 0, is a silent no-op.
    f.component->redo();  // at the top: nothing
    EXPECT_EQ(f.component->get_undo_current(), 1);
}

TEST_F(UndoRing, UndoStopsAtTheFirstSnapshot)
{
    edit(0.1f);
    edit(0.2f);
    edit(0.3f);
    // Three edits leave snapshots 0 to 3; the fourth undo finds current already at 0 and leaves
    // gain at 1.
    const float expected[] = {0.2f, 0.1f, 1.0f, 1.0f};
    for (float value : expected) {
        f.component->undo();
        EXPECT_EQ(gain(), value);
    }
    EXPECT_EQ(f.component->get_undo_current(), 0);
}

TEST_F(UndoRing, NewEditAfterUndoCutsTheRedoPath)
{
    edit(0.1f);
    edit(0.2f);
    f.component->undo();
    // The new edit overwrites snapshot 2, so top returns to 2 and redo reaches 0.7 rather than the
    // discarded 0.2.
    edit(0.7f);
    EXPECT_EQ(f.component->get_undo_top(), 2);
    f.component->redo();
    EXPECT_EQ(gain(), 0.7f);
    f.component->undo();
    EXPECT_EQ(gain(), 0.1f);
}

TEST_F(UndoRing, UndoDoesNotTakeSnapshots)
{
    edit(0.1f);
    edit(0.2f);
    // The controls a snapshot moves must not push snapshots of their own.
    f.component->test_view()->on_update = [this] { f.component->save_state(true); };
    f.component->undo();
    EXPECT_EQ(gain(), 0.1f);
    f.component->redo();
    EXPECT_EQ(f.component->get_undo_top(), 2);
}

TEST_F(UndoRing, KeepsThirtyOneSnapshotsBelowTheNewest)
{
    for (int i = 1; i <= 40; ++i)
        edit(static_cast<float>(i) / 100.0f);
    // The ring has 32 slots. 40 edits make snapshots 0 to 40, and only the newest 32, numbers 9 to
    // 40, remain, so 31 undos reach snapshot 9 and gain 0.09.
    EXPECT_EQ(f.component->get_undo_depth(), 32);
    int steps = undo_until_stuck();
    EXPECT_EQ(steps, 31);
    EXPECT_FLOAT_EQ(gain(), 9.0f / 100.0f);  // snapshot 9 holds the state after edit 9
}

TEST_F(UndoRing, ThirtyOneEditsKeepEverySnapshot)
{
    // Snapshots 0 to 31 are exactly 32, so all fit and 31 undos get back to the initial gain of 1.
    for (int i = 1; i <= 31; ++i)
        edit(static_cast<float>(i) / 100.0f);
    for (int i = 0; i < 31; ++i)
        f.component->undo();
    EXPECT_EQ(f.component->get_undo_current(), 0);
    EXPECT_EQ(gain(), 1.0f);
}

TEST_F(UndoRing, SlotsOverwrittenBeforeAnUndoAreNotApplied)
{
    for (int i = 1; i <= 40; ++i)
        edit(static_cast<float>(i) / 100.0f);
    for (int i = 0; i < 5; ++i)
        f.component->undo();
    // Five undos move current from 40 to 35, so this edit becomes snapshot 36 and the new top. The
    // stale contents of slots 5 to 8 are not taken as snapshots 5 to 8, so undo stops at 9 after
    // 36 − 9 = 27 steps.
    edit(0.99f);  // snapshot 36; slots of 5 to 8 still hold snapshots 37 to 40
    int steps = undo_until_stuck();
    EXPECT_EQ(f.component->get_undo_current(), 9);
    EXPECT_EQ(steps, 27);
    EXPECT_FLOAT_EQ(gain(), 9.0f / 100.0f);
}

TEST_F(UndoRing, JumpWithinTheRing)
{
    edit(0.1f);
    edit(0.2f);
    edit(0.3f);
    // jump_undo_stack goes straight to a snapshot number and applies it.
    f.component->jump_undo_stack(1);
    EXPECT_EQ(gain(), 0.1f);
    EXPECT_EQ(f.component->get_undo_current(), 1);
    f.component->jump_undo_stack(3);
    EXPECT_EQ(gain(), 0.3f);
    // Targets above top or below 0 are ignored, which leaves current at 3.
    f.component->jump_undo_stack(4);
    f.component->jump_undo_stack(-1);
    EXPECT_EQ(f.component->get_undo_current(), 3);
}

TEST_F(UndoRing, FlushForgetsEverything)
{
    edit(0.1f);
    // After the flush there is no earlier snapshot to apply, so the edited gain of 0.1 stays.
    f.component->flush_state_stack();
    f.component->undo();
    EXPECT_EQ(gain(), 0.1f);
    EXPECT_EQ(f.component->get_undo_top(), 0);
}
