// Sequence data through the built plug-in: set-up, restore, flatten and
// set-down, projects saved and reopened, duplicated instances, old records
// and the legacy-parameter warning.

#include "aex_test_support.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

using namespace aexsim;
using namespace aextest;

namespace {

class SequenceData : public plugin_test {
protected:
    void SetUp() override { start(application::after_effects); }

    // An instance restored from a record, with the host's values taken from
    // the component the state came from.
    instance* restore(const std::vector<std::uint8_t>& flat, reference_effect* values, PF_Err expected = PF_Err_NONE,
                      command_result* result = nullptr)
    {
        command_result r;
        instance* inst = host->open(flat, &r);
        EXPECT_EQ(r.err, expected);
        if (values)
            store_host_values(*values->component, *inst);
        inst->input = test_frame(16, 9, 8, 7);
        if (result)
            *result = r;
        return inst;
    }

    frame rendered(instance* inst)
    {
        frame out = frame::make(inst->input.width, inst->input.height, inst->input.bits);
        EXPECT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        return out;
    }

    frame expected(reference_effect& ref, const frame& in)
    {
        ref.frame_setup();
        frame out = frame::make(in.width, in.height, in.bits);
        ref.render(in, out);
        return out;
    }

    // What the heap in use grows by over cycles runs of cycle, after a first
    // run that may set up what stays for the process; recorded with the test.
    std::size_t heap_growth(int cycles, const std::function<void()>& cycle)
    {
        auto in_use = [] { return mallinfo2().uordblks; };
        cycle();
        const std::size_t before = in_use();
        for (int i = 0; i < cycles && !HasFatalFailure(); ++i)
            cycle();
        const std::size_t after = in_use();
        const std::size_t growth = after > before ? after - before : 0;
        RecordProperty("heap_growth_bytes", std::to_string(growth));
        return growth;
    }
};

// The state with its first record renamed to a parameter the effect does not have.
std::vector<std::uint8_t> with_unknown_parameter(std::vector<std::uint8_t> state)
{
    qv1::uid unknown = qv1::make_uid("Exposure");
    std::memcpy(state.data() + 8 + 44, &unknown, 4);
    return state;
}

// Records restored at once, each on a thread of its own.
struct concurrent_restore_case {
    const char* name;
    int records;
    // Record i carries the first state when i is even, else the second (when
    // there are two).
    bool two_states;
    // A live instance holds the token (with the first state) beforehand.
    bool token_live;
    // Each record carries a token of its own instead of one for all.
    bool own_tokens = false;
    // Written by an older version (the parameters alone): every restore
    // resizes its record, and the host moves it to a new block.
    bool older = false;
    // New instances set up at the same time, each on a thread of its own.
    int fresh = 0;
};

// An undo on a duplicate: to the record it was copied from, or to that
// record as an older version wrote it.
struct undo_case {
    const char* name;
    bool older;
};

struct language_case {
    const char* lc_all;
    const char* text;
};

} // namespace

TEST_F(SequenceData, SetupStoresMagicSizeTokenAndTheDefaultState)
{
    instance* inst = host->create_instance();
    ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    std::vector<std::uint8_t> flat = host->handle_bytes(inst->sequence_data);
    reference_effect fresh;
    std::vector<std::uint8_t> state = fresh.state();
    EXPECT_EQ(magic_of(flat), sequence_magic);
    EXPECT_EQ(flat[0], 0x31);
    EXPECT_EQ(flat[3], 0x61);
    EXPECT_EQ(state_size_of(flat), static_cast<std::int32_t>(state.size()));
    EXPECT_EQ(flat.size(), state.size() + 16);
    EXPECT_EQ(state_of(flat), state);
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_F(SequenceData, TokensAreDistinctAndMadeOfTwoRandomWords)
{
    std::set<std::uint64_t> tokens;
    for (int i = 0; i < 20; ++i) {
        instance* inst = host->create_instance();
        ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
        std::uint64_t token = token_of(host->handle_bytes(inst->sequence_data));
        EXPECT_LT(token >> 32, 0x80000000u);
        EXPECT_LT(token & 0xffffffffu, 0x80000000u);
        tokens.insert(token);
        // The token is made once; a flatten keeps it.
        ASSERT_EQ(host->sequence_flatten(inst).err, PF_Err_NONE);
        EXPECT_EQ(token_of(host->handle_bytes(inst->sequence_data)), token);
    }
    EXPECT_EQ(tokens.size(), 20u);
}

TEST_F(SequenceData, SetupsOnSeveralThreadsEachMakeAnInstanceOfTheirOwn)
{
    constexpr int threads = 4, each = 10;
    std::vector<instance*> made;
    for (int i = 0; i < threads * each; ++i)
        made.push_back(host->create_instance());
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = t * each; i < (t + 1) * each; ++i)
                if (host->sequence_setup(made[static_cast<std::size_t>(i)]).err)
                    ++failures;
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<std::uint64_t> tokens;
    for (instance* inst : made)
        tokens.insert(token_of(host->handle_bytes(inst->sequence_data)));
    EXPECT_EQ(tokens.size(), made.size());
    EXPECT_NE(host->about().message().find("Host name: "), std::string::npos);
}

TEST_F(SequenceData, ProjectSavedAndReopenedRendersTheSame)
{
    reference_effect ref;
    ref.analyse(5, 1.4f, 130.0f);
    instance* inst = restore(make_flat(sequence_magic, 0x0102030405060708u, ref.state()), &ref);
    frame before = rendered(inst);
    EXPECT_EQ(before.bytes, expected(ref, inst->input).bytes);
    EXPECT_NE(before.bytes, inst->input.bytes);  // the state does change the picture

    std::vector<std::uint8_t> project = host->save(inst);
    std::vector<PF_ParamDef> saved_values = inst->params;
    EXPECT_EQ(token_of(project), 0x0102030405060708u);
    EXPECT_EQ(state_of(project), ref.state());

    // Quit and start again: the registry is empty, the project is read back.
    ASSERT_EQ(host->global_setdown().err, PF_Err_NONE);
    ASSERT_EQ(host->global_setup().err, PF_Err_NONE);
    ASSERT_EQ(host->params_setup().err, PF_Err_NONE);
    instance* reopened = restore(project, nullptr);
    reopened->params = saved_values;
    EXPECT_EQ(rendered(reopened).bytes, before.bytes);
    EXPECT_EQ(host->save(reopened), project);
}

TEST_F(SequenceData, DuplicatedAndImportedInstancesRenderWithTheirOwnSettings)
{
    reference_effect first, moved, second;
    first.analyse(1);
    moved.analyse(1, 2.5f);  // the same analysis, another Gamma
    second.analyse(2, 2.0f, 60.0f);
    instance* original = restore(make_flat(sequence_magic, 77, first.state()), &first);
    instance* copy = host->duplicate(original);
    ASSERT_NE(copy, nullptr);
    // The copy keeps its record's settings under a token of its own, written into its record.
    const std::vector<std::uint8_t> copied = host->save(copy);
    EXPECT_NE(token_of(copied), 77u);
    EXPECT_EQ(state_of(copied), first.state());
    EXPECT_EQ(token_of(host->save(original)), 77u);
    EXPECT_EQ(rendered(copy).bytes, rendered(original).bytes);

    // The copy's Gamma moves; each renders with its own, also side by side.
    store_host_values(*moved.component, *copy);
    const frame want_original = expected(first, original->input);
    const frame want_copy = expected(moved, copy->input);
    ASSERT_NE(want_original.bytes, want_copy.bytes);
    std::atomic<int> wrong{0};
    {
        std::vector<std::thread> threads;
        for (instance* inst : {original, copy})
            threads.emplace_back([&, inst] {
                const frame& want = inst == original ? want_original : want_copy;
                for (int i = 0; i < 100; ++i) {
                    frame out = frame::make(inst->input.width, inst->input.height, inst->input.bits);
                    if (host->render_frame(inst, out).err || out.bytes != want.bytes)
                        ++wrong;
                }
            });
        for (auto& t : threads)
            t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(state_of(host->save(original)), first.state());

    // A project imported with a record whose token is live here: it gets its
    // own component, and the open instance keeps its settings.
    instance* imported = restore(make_flat(sequence_magic, 77, second.state()), &second);
    EXPECT_NE(token_of(host->save(imported)), 77u);
    EXPECT_NE(token_of(host->save(imported)), token_of(copied));
    EXPECT_EQ(state_of(host->save(imported)), second.state());
    EXPECT_EQ(rendered(imported).bytes, expected(second, imported->input).bytes);
    EXPECT_EQ(state_of(host->save(original)), first.state());
    EXPECT_EQ(rendered(original).bytes, want_original.bytes);

    // The same instance restored again (an undo in its own data) keeps its token and takes the state.
    ASSERT_EQ(host->revert(original, make_flat(sequence_magic, 77, second.state())).err, PF_Err_NONE);
    store_host_values(*second.component, *original);
    const std::vector<std::uint8_t> reverted = host->save(original);
    EXPECT_EQ(token_of(reverted), 77u);
    EXPECT_EQ(state_of(reverted), second.state());
    EXPECT_EQ(rendered(original).bytes, expected(second, original->input).bytes);
    EXPECT_EQ(rendered(copy).bytes, want_copy.bytes);
}

class ConcurrentRestores : public SequenceData, public ::testing::WithParamInterface<concurrent_restore_case> {
};

TEST_P(ConcurrentRestores, GiveEveryInstanceATokenAndComponentOfItsOwn)
{
    const concurrent_restore_case& c = GetParam();
    reference_effect first, second, unset;
    first.analyse(1);
    second.analyse(2, 2.0f, 60.0f);
    auto recorded = [&](reference_effect& ref) {
        std::vector<std::uint8_t> state = ref.state();
        if (c.older)
            state.resize(8 + 48 * 9);  // the parameters alone
        return state;
    };
    const std::vector<std::uint8_t> first_record = recorded(first), second_record = recorded(second);
    if (c.older) {
        // What a new instance restored from such a record holds.
        first = reference_effect();
        second = reference_effect();
        ASSERT_TRUE(first.apply(first_record));
        ASSERT_TRUE(second.apply(second_record));
    }
    const frame input = test_frame(16, 9, 8, 7);
    const frame want_first = expected(first, input);
    const frame want_second = expected(second, input);
    const frame want_unset = expected(unset, input);
    // Records without an analysis pass frames unchanged: their own states
    // (flattened) tell them apart.
    if (!c.older) {
        ASSERT_NE(want_first.bytes, want_second.bytes);
    }
    ASSERT_NE(first.state(), second.state());
    auto carries_second = [&](std::size_t i) { return c.two_states && i % 2 == 1; };
    // Instance i's reference and picture: the records' first, the fresh ones after them.
    const auto records_count = static_cast<std::size_t>(c.records);
    auto ref_of = [&](std::size_t i) -> reference_effect& {
        return i >= records_count ? unset : carries_second(i) ? second : first;
    };
    auto want_of = [&](std::size_t i) -> const frame& {
        return i >= records_count ? want_unset : carries_second(i) ? want_second : want_first;
    };

    const std::size_t handles_before = host->live_handles();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint64_t token = 9000 + 100 * static_cast<std::uint64_t>(round);
        auto record_token = [&](std::size_t i) { return c.own_tokens ? token + i : token; };
        instance* live = c.token_live ? restore(make_flat(sequence_magic, token, first.state()), &first) : nullptr;
        std::vector<std::vector<std::uint8_t>> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back(make_flat(sequence_magic, record_token(static_cast<std::size_t>(i)),
                                        carries_second(static_cast<std::size_t>(i)) ? second_record : first_record));
        std::vector<command_result> results;
        const std::vector<instance*> restored =
            host->open_at_once(records, &results, static_cast<std::size_t>(c.fresh));
        ASSERT_EQ(restored.size(), records_count + static_cast<std::size_t>(c.fresh));

        std::set<std::uint64_t> tokens;
        int keeping = 0;
        for (std::size_t i = 0; i < restored.size(); ++i) {
            EXPECT_EQ(results[i].err, PF_Err_NONE) << i;
            const std::uint64_t held = token_of(host->handle_bytes(restored[i]->sequence_data));
            tokens.insert(held);
            keeping += i < records_count && held == record_token(i);
            store_host_values(*ref_of(i).component, *restored[i]);
            restored[i]->input = input;
            EXPECT_EQ(rendered(restored[i]).bytes, want_of(i).bytes) << i;
            command_result flattened;
            const std::vector<std::uint8_t> saved = host->save(restored[i], &flattened);
            EXPECT_EQ(flattened.err, PF_Err_NONE) << i;
            EXPECT_EQ(state_of(saved), ref_of(i).state()) << i;
        }
        // No two live instances share a token; a record's token stays with
        // one of its instances unless a live instance holds it already.
        EXPECT_EQ(tokens.size(), restored.size());
        EXPECT_EQ(keeping, c.token_live ? 0 : c.own_tokens ? c.records : 1);
        if (live) {
            EXPECT_EQ(token_of(host->save(live)), token);
            EXPECT_EQ(rendered(live).bytes, want_first.bytes);
            ASSERT_EQ(host->sequence_setdown(live).err, PF_Err_NONE);
        }
        // Each set-down gives its own instance back and disposes its handle:
        // the others still render.
        for (std::size_t i = 0; i < restored.size(); ++i) {
            EXPECT_EQ(host->sequence_setdown(restored[i]).err, PF_Err_NONE) << i;
            for (std::size_t j = i + 1; j < restored.size() && j < i + 3; ++j)
                EXPECT_EQ(rendered(restored[j]).bytes, want_of(j).bytes) << j;
        }
        EXPECT_EQ(host->live_handles(), handles_before);
    }
}

// The older records' cases run with an allocator that hands a freed block to
// the next thread that asks (see this suite's environment in CMakeLists.txt),
// as any host's allocator may: a block one restore's resize gives up lands
// at once under another restore's resized data or a new instance's.
INSTANTIATE_TEST_SUITE_P(
    SequenceData, ConcurrentRestores,
    ::testing::Values(concurrent_restore_case{"EightCopiesOfOneRecord", 8, false, false},
                      concurrent_restore_case{"TwoRecordsOfOneToken", 2, true, false},
                      concurrent_restore_case{"EightRecordsOfALiveInstancesToken", 8, true, true},
                      concurrent_restore_case{"SixteenOlderRecords", 16, true, false, true, true},
                      concurrent_restore_case{"SixteenOlderRecordsOfOneToken", 16, true, false, false, true},
                      concurrent_restore_case{"OlderRecordsWhileNewInstancesAreSetUp", 8, true, false, true, true, 8}),
    [](const ::testing::TestParamInfo<concurrent_restore_case>& info) { return std::string(info.param.name); });

TEST_F(SequenceData, MagicIsCheckedOnlyForAnUnregisteredToken)
{
    reference_effect ref;
    instance* refused = restore(make_flat(0xdeadbeef, 99, ref.state()), nullptr, PF_Err_INTERNAL_STRUCT_DAMAGED);
    frame out = frame::make(16, 9, 8);
    EXPECT_EQ(host->render_frame(refused, out).err, PF_Err_INTERNAL_STRUCT_DAMAGED);  // nothing registered

    instance* good = restore(make_flat(sequence_magic, 99, ref.state()), &ref);
    EXPECT_EQ(host->render_frame(good, out).err, PF_Err_NONE);
    instance* foreign = restore(make_flat(0xdeadbeef, 99, ref.state()), &ref);
    EXPECT_EQ(host->render_frame(foreign, out).err, PF_Err_NONE);
}

TEST_F(SequenceData, OldRecordsAreResizedToTheCurrentState)
{
    reference_effect ref;
    ref.analyse(4);
    // A record from a version that stored only the parameters.
    std::vector<std::uint8_t> full = ref.state();
    std::vector<std::uint8_t> parameters_only(full.begin(), full.begin() + 8 + 48 * 9);
    instance* inst = restore(make_flat(0xdeadbeef, 555, parameters_only), nullptr, PF_Err_INTERNAL_STRUCT_DAMAGED);
    inst = restore(make_flat(sequence_magic, 555, parameters_only), nullptr);
    std::vector<std::uint8_t> flat = host->handle_bytes(inst->sequence_data);
    reference_effect current;
    ASSERT_TRUE(current.apply(parameters_only));
    EXPECT_EQ(magic_of(flat), sequence_magic);
    EXPECT_EQ(token_of(flat), 555u);
    EXPECT_EQ(state_size_of(flat), static_cast<std::int32_t>(current.state().size()));
    EXPECT_EQ(flat.size(), current.state().size() + 16);
    EXPECT_EQ(state_of(flat), current.state());
    EXPECT_EQ(host->live_handles(), 2u);  // the refused record and the resized one

    // The host cannot resize: the restore fails and says so.
    host->fail_handle_resizes(true);
    restore(make_flat(sequence_magic, 556, parameters_only), nullptr, PF_Err_INTERNAL_STRUCT_DAMAGED);
}

TEST_F(SequenceData, DamagedRecordsStartAfreshWithAValidRecord)
{
    reference_effect ref, fresh;  // fresh: a default component
    ref.analyse(3);
    const std::vector<std::uint8_t> flat = make_flat(sequence_magic, 1234, ref.state());
    struct damage {
        const char* what;
        std::int32_t state_size;
    } cases[] = {{"empty state", 0}, {"negative size", -1}, {"beyond the data", 1 << 30}};
    std::uint8_t token_byte = 0x40;
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> damaged = flat;
        damaged[8] = ++token_byte;  // a token of its own per case
        if (c.state_size <= 0)
            damaged.resize(16);  // what a writer that lost the state would leave
        std::memcpy(damaged.data() + 4, &c.state_size, 4);
        command_result r;
        instance* inst = restore(damaged, nullptr, PF_Err_NONE, &r);
        // Said once, in the message field the host shows.
        EXPECT_TRUE(r.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        EXPECT_NE(r.message().find("could not be read"), std::string::npos) << r.message();
        const std::vector<std::uint8_t> now = host->handle_bytes(inst->sequence_data);
        EXPECT_EQ(magic_of(now), sequence_magic);
        EXPECT_EQ(token_of(now), token_of(damaged));
        EXPECT_EQ(state_of(now), fresh.state());
        EXPECT_EQ(state_size_of(now), static_cast<std::int32_t>(fresh.state().size()));
        EXPECT_EQ(rendered(inst).bytes, expected(fresh, inst->input).bytes);
        // Later flattens succeed and carry what changes afterwards.
        command_result saved;
        EXPECT_EQ(host->save(inst, &saved), now);
        EXPECT_EQ(saved.err, PF_Err_NONE);
        store_host_values(*ref.component, *inst);
        frame out = frame::make(inst->input.width, inst->input.height, inst->input.bits);
        ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        EXPECT_NE(state_of(host->save(inst)), fresh.state());
    }

    // Fewer bytes than a header: a fresh instance with a new token.
    for (std::size_t n : {0u, 7u, 15u}) {
        instance* short_one = restore(std::vector<std::uint8_t>(flat.begin(), flat.begin() + n), nullptr);
        std::vector<std::uint8_t> now = host->handle_bytes(short_one->sequence_data);
        EXPECT_EQ(magic_of(now), sequence_magic) << n;
        EXPECT_NE(token_of(now), 1234u) << n;
        EXPECT_EQ(state_of(now), fresh.state()) << n;
    }
    // No data at all.
    instance* none = host->create_instance();
    EXPECT_EQ(host->sequence_resetup(none).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
}

TEST_F(SequenceData, AnUnreadableStateOfALiveInstanceStartsItAfresh)
{
    reference_effect ref, fresh;
    ref.analyse(6);
    instance* inst = restore(make_flat(sequence_magic, 4242, ref.state()), &ref);
    // Its own data comes back damaged (the state's first bytes lost).
    std::vector<std::uint8_t> damaged = make_flat(sequence_magic, 4242, ref.state());
    std::fill(damaged.begin() + 16, damaged.begin() + 24, 0xff);
    command_result r = host->revert(inst, damaged);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_NE(r.message().find("could not be read"), std::string::npos) << r.message();
    EXPECT_EQ(token_of(host->handle_bytes(inst->sequence_data)), 4242u);
    EXPECT_EQ(state_of(host->handle_bytes(inst->sequence_data)), fresh.state());
    EXPECT_EQ(host->sequence_flatten(inst).err, PF_Err_NONE);
}

TEST_F(SequenceData, RemovedInstancesGiveTheirMemoryBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory";
#else
    const std::size_t growth = heap_growth(2000, [&] {
        instance* inst = host->create_instance();
        ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
        ASSERT_EQ(host->sequence_setdown(inst).err, PF_Err_NONE);
    });
    // A component holds about 1 MB; what stays per removed instance is its
    // token and the host's own record of the instance.
    EXPECT_LT(growth, std::size_t{64} << 20);
#endif
}

// An undo on a duplicate brings back the record the copy was made from,
// which carries the original's live token: as it was, or as an older version
// wrote it (the restore then resizes it, and the host moves the copy's data).
class DuplicateUndo : public SequenceData, public ::testing::WithParamInterface<undo_case> {
protected:
    void SetUp() override
    {
        SequenceData::SetUp();
        ref.analyse(9);
        moved.analyse(9, 2.5f);
        original = restore(make_flat(sequence_magic, 77, ref.state()), &ref);
        copy = host->duplicate(original);
        ASSERT_NE(copy, nullptr);
        store_host_values(*moved.component, *copy);
        own = host->save(copy);
        std::vector<std::uint8_t> state = ref.state();
        if (GetParam().older)
            state.resize(8 + 48 * 9);  // the parameters alone
        copied_from = make_flat(sequence_magic, 77, state);
    }

    // An undo on the copy moves it to a token of its own; the redo brings its
    // own record, and that token, back.
    void undo_and_redo()
    {
        ASSERT_EQ(host->revert(copy, copied_from).err, PF_Err_NONE);
        const std::uint64_t drawn = token_of(host->handle_bytes(copy->sequence_data));
        ASSERT_NE(drawn, 77u);
        ASSERT_NE(drawn, token_of(own));
        ASSERT_EQ(host->revert(copy, own).err, PF_Err_NONE);
        ASSERT_EQ(host->handle_bytes(copy->sequence_data), own);
    }

    reference_effect ref, moved;
    instance* original = nullptr;
    instance* copy = nullptr;
    std::vector<std::uint8_t> own, copied_from;
};

TEST_P(DuplicateUndo, MovesTheCopyToATokenOfItsOwnAndTheRedoBack)
{
    for (int i = 0; i < 3 && !HasFatalFailure(); ++i)
        undo_and_redo();
    EXPECT_EQ(rendered(copy).bytes, expected(moved, copy->input).bytes);
    EXPECT_EQ(token_of(host->save(original)), 77u);
    EXPECT_EQ(rendered(original).bytes, expected(ref, original->input).bytes);
    EXPECT_EQ(host->sequence_setdown(copy).err, PF_Err_NONE);
    EXPECT_EQ(host->sequence_setdown(original).err, PF_Err_NONE);
    EXPECT_EQ(host->live_handles(), 0u);
}

TEST_P(DuplicateUndo, KeepsNoMemoryPerStep)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory";
#else
    const std::size_t growth = heap_growth(100, [&] { undo_and_redo(); });
    // A component holds about 1 MB: keeping the one each step leaves would
    // add 100 MB or more.
    EXPECT_LT(growth, std::size_t{16} << 20);
#endif
}

INSTANTIATE_TEST_SUITE_P(SequenceData, DuplicateUndo,
                         ::testing::Values(undo_case{"ToTheSameRecord", false},
                                           undo_case{"ToAnOlderShorterRecord", true}),
                         [](const ::testing::TestParamInfo<undo_case>& info) { return std::string(info.param.name); });

TEST_F(SequenceData, FlattenRefusesARecordOfAnotherSize)
{
    reference_effect ref;
    instance* inst = restore(make_flat(sequence_magic, 31, ref.state()), &ref);
    // A second record of the token whose state is shorter, never restored.
    instance* stale = host->create_instance();
    std::vector<std::uint8_t> short_record = make_flat(sequence_magic, 31, std::vector<std::uint8_t>(100, 7));
    stale->sequence_data = host->new_handle_with(short_record);
    EXPECT_EQ(host->sequence_flatten(stale).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->handle_bytes(stale->sequence_data), short_record);
    EXPECT_EQ(host->sequence_flatten(inst).err, PF_Err_NONE);
    // Nothing registered for the token: 512 as well.
    instance* unknown = host->create_instance();
    unknown->sequence_data = host->new_handle_with(make_flat(sequence_magic, 32, ref.state()));
    EXPECT_EQ(host->sequence_flatten(unknown).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
}

TEST_F(SequenceData, SetdownKeepsTheComponentForALaterRestore)
{
    reference_effect ref;
    ref.analyse(8);
    instance* inst = restore(make_flat(sequence_magic, 808, ref.state()), &ref);
    frame before = rendered(inst);
    ASSERT_EQ(host->sequence_setdown(inst).err, PF_Err_NONE);
    EXPECT_EQ(inst->sequence_data, nullptr);
    EXPECT_EQ(host->live_handles(), 0u);
    EXPECT_EQ(host->sequence_setdown(inst).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    // An undo brings the record back; its token is still registered, so even a
    // record the restore would otherwise refuse finds the component.
    instance* back = restore(make_flat(0, 808, ref.state()), &ref);
    EXPECT_EQ(rendered(back).bytes, before.bytes);
}

TEST_F(SequenceData, TheLegacyWarningFollowsOnlyTheRestoreWhoseStateNamesAnUnknownParameter)
{
    reference_effect ref;
    const std::vector<std::uint8_t> legacy = make_flat(sequence_magic, 68, with_unknown_parameter(ref.state()));
    const std::vector<std::uint8_t> clean = make_flat(sequence_magic, 68, ref.state());
    // Restores of one token in turn: after the first, the component is already registered.
    const struct {
        const std::vector<std::uint8_t>* record;
        bool warns;
    } restores[] = {{&legacy, true}, {&clean, false}, {&clean, false}, {&legacy, true}, {&clean, false}};
    for (std::size_t i = 0; i < std::size(restores); ++i) {
        SCOPED_TRACE("restore " + std::to_string(i));
        command_result r;
        restore(*restores[i].record, nullptr, PF_Err_NONE, &r);
        EXPECT_EQ((r.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0, restores[i].warns);
        EXPECT_EQ(r.message().empty(), !restores[i].warns);
    }
}

class LegacyWarning : public SequenceData, public ::testing::WithParamInterface<language_case> {
protected:
    void TearDown() override
    {
        unsetenv("LC_ALL");
        SequenceData::TearDown();
    }
};

TEST_P(LegacyWarning, NamesTheEffectInTheSystemLanguage)
{
    setenv("LC_ALL", GetParam().lc_all, 1);
    reference_effect ref;
    command_result r;
    restore(make_flat(sequence_magic, 66, with_unknown_parameter(ref.state())), nullptr, PF_Err_NONE, &r);
    EXPECT_TRUE(r.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(r.message(), GetParam().text);
    EXPECT_LE(r.message().size(), 255u);

    // A state every record of which is known gives no warning.
    restore(make_flat(sequence_magic, 67, ref.state()), nullptr, PF_Err_NONE, &r);
    EXPECT_FALSE(r.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(r.message(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LegacyWarning,
    ::testing::Values(
        language_case{"en_US.UTF-8",
                      "Parameters from Tonvane can't be converted. Your image could look wrong. Please use the "
                      "version of Tonvane you used to store the project or put a fresh instance to the clip. You "
                      "can use the presets in the GUI to convert your settings."},
        language_case{"de_DE.UTF-8",
                      "Die Einstellungen der alten Tonvane Version konnten nicht geladen werden. Bitte nutze die "
                      "alte Version oder ziehe eine neue Instanz des Plugins auf den Clip. Du kannst die Presets in "
                      "der GUI verwenden um die Einstellungen zu konvertieren."},
        language_case{"fr_FR.UTF-8",
                      "Parameters from Tonvane can't be converted. Your image could look wrong. Please use the "
                      "version of Tonvane you used to store the project or put a fresh instance to the clip. You "
                      "can use the presets in the GUI to convert your settings."}),
    [](const ::testing::TestParamInfo<language_case>& info) { return std::string(info.param.lc_all, 2); });
