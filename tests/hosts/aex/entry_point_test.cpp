// The command dispatcher, global set-up and set-down, the about text, missing
// suites and what becomes of exceptions: through the built plug-in.

#include "aex_test_support.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

using namespace aexsim;
using namespace aextest;

// ---- allocation failures on request -----------------------------------
// The test program's operator new serves the plug-in too; armed, it fails
// the n-th allocation from now with std::bad_alloc or another exception.
namespace {
std::atomic<long> g_allocations_left{-1};
std::atomic<bool> g_throw_other{false};

// Shared by both global operator new forms below, so array and single-object allocations count
// toward the same armed failure.
void* allocate(std::size_t n)
{
    // g_allocations_left holds -1 while disarmed; a value n of 0 or more lets n allocations
    // through and fails the next one. With n = 2, fetch_sub returns 2, then 1, then 0, so the
    // third allocation throws.
    long left = g_allocations_left.load();
    // The load check keeps a disarmed counter from being decremented below -1. Because fetch_sub
    // is atomic, one allocation per arming sees 0 and fails.
    if (left >= 0 && g_allocations_left.fetch_sub(1) == 0) {
        // Disarming here gives one failure per arming, and -1 is what the entry observer reads as
        // "the failure fired".
        g_allocations_left = -1;
        if (g_throw_other)
            throw std::runtime_error("injected");
        throw std::bad_alloc();
    }
    // malloc(0) may return null, so zero-size requests ask for one byte; a null result then always
    // means real exhaustion.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// Arms the failure each time the host enters the plug-in, so that only the
// plug-in's own allocations (and the host services it calls) can fail.
struct fail_allocation {
    // The host whose entry observer is replaced for this object's lifetime.
    sim_host& host;
    // Sticky across entries: once any entry has fired the failure, it stays true.
    bool fired_ = false;
    fail_allocation(sim_host& h, long nth, bool other) : host(h)
    {
        g_throw_other = other;
        // The host calls this with true on entering the plug-in and false on leaving. On leaving,
        // a counter at -1 means allocate threw during that entry, because nth is never negative
        // here.
        host.set_entry_observer([this, nth](bool entering) {
            if (entering) {
                g_allocations_left = nth;
            } else {
                fired_ = fired_ || g_allocations_left.load() == -1;
                g_allocations_left = -1;
            }
        });
    }
    // Disarms and detaches the observer, so set-up and clean-up code after this scope allocates
    // normally and the lambda holding this is never called after destruction.
    ~fail_allocation()
    {
        g_allocations_left = -1;
        host.set_entry_observer(nullptr);
    }
    bool fired() const { return fired_; }
};
} // namespace

void* operator new(std::size_t n)
{
    return allocate(n);
}
void* operator new[](std::size_t n)
{
    return allocate(n);
}
// Every delete form uses free, to match the malloc in allocate.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Reads the /proc/self/exe link to get the running executable's file name; the about text reports
// it as the host name. readlink adds no terminator, so only n bytes are used, and a failed call (n
// = -1) gives an empty string. With "/opt/t/runner" the result is "runner"; with no '/' present,
// npos + 1 wraps to 0 and the whole string is kept.
std::string program_name()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string full(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    return full.substr(full.find_last_of('/') + 1);
}

class EntryPoint : public plugin_test {};

} // namespace

TEST_F(EntryPoint, EveryCommandGivesItsResult)
{
    // The instance is given sequence data first, so the handlers below that need it succeed.
    start(application::after_effects);
    instance* inst = host->create_instance();
    inst->input = test_frame(8, 4, 8, 1);
    ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    frame out = frame::make(8, 4, 8);

    struct row {
        PF_Cmd cmd;
        PF_Err expected;
    };
    // Commands the table does not list do nothing and succeed.
    for (PF_Cmd cmd : {-1, 2, 15, 16, 17, 18, 19, 40, 1000}) {
        command_result r = host->send(cmd, inst);
        EXPECT_EQ(r.err, PF_Err_NONE) << cmd;
        EXPECT_EQ(r.out.out_flags, 0) << cmd;
        EXPECT_EQ(r.message(), "") << cmd;
    }
    EXPECT_EQ(host->about().err, PF_Err_NONE);
    EXPECT_EQ(host->params_setup().err, PF_Err_NONE);
    EXPECT_EQ(host->sequence_resetup(inst).err, PF_Err_NONE);
    EXPECT_EQ(host->sequence_flatten(inst).err, PF_Err_NONE);
    EXPECT_EQ(host->do_dialog(inst).err, PF_Err_NONE);
    EXPECT_EQ(host->frame_setup(inst).err, PF_Err_NONE);
    EXPECT_EQ(host->render(inst, out).err, PF_Err_NONE);
    EXPECT_EQ(host->frame_setdown(inst).err, PF_Err_NONE);
    EXPECT_EQ(host->user_changed_param(inst, 1).err, PF_Err_NONE);
    // Command 13 without its extra record does nothing.
    EXPECT_EQ(host->send(PF_Cmd_USER_CHANGED_PARAM, inst, nullptr, nullptr, nullptr).err, PF_Err_NONE);
    command_result ui = host->update_params_ui(inst);
    EXPECT_EQ(ui.err, PF_Err_NONE);
    EXPECT_TRUE(ui.out.out_flags & PF_OutFlag_REFRESH_UI);
    // After set-down the instance has no sequence data, so the same handlers must now fail as
    // below.
    EXPECT_EQ(host->sequence_setdown(inst).err, PF_Err_NONE);

    // The instance commands of an instance without sequence data.
    for (PF_Cmd cmd : {PF_Cmd_SEQUENCE_RESETUP, PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_SEQUENCE_SETDOWN}) {
        EXPECT_EQ(host->send(cmd, inst).err, PF_Err_INTERNAL_STRUCT_DAMAGED) << cmd;
    }
    EXPECT_EQ(host->do_dialog(inst).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->frame_setup(inst).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->render(inst, out).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->frame_setdown(inst).err, PF_Err_INTERNAL_STRUCT_DAMAGED);

    // Global set-down must free every handle and world and release every suite the commands above
    // acquired.
    EXPECT_EQ(host->global_setdown().err, PF_Err_NONE);
    EXPECT_EQ(host->live_handles(), 0u);
    EXPECT_EQ(host->live_worlds(), 0u);
    EXPECT_EQ(host->unreleased_suites(), 0);
    host.reset();
}

TEST_F(EntryPoint, NullRecordsAreRefusedWithoutTouchingAnything)
{
    start(application::after_effects);
    // The raw entry point is called directly, because the host helpers always pass filled records.
    PF_Err (*entry)(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) = module->entry();
    PF_OutData out{};
    // A null in-data record is refused before out-data is written, so my_version keeps its zero.
    EXPECT_EQ(entry(PF_Cmd_GLOBAL_SETUP, nullptr, &out, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(out.my_version, 0u);
    instance* inst = host->create_instance();
    ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    // Render with the two trailing records null is refused the same way.
    EXPECT_EQ(host->send(PF_Cmd_RENDER, inst, nullptr, nullptr).err, PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(EntryPoint, GlobalSetupDeclaresVersionFlagsAndTheProbeGrid)
{
    start(application::after_effects);
    EXPECT_EQ(host->effect_version(), 0x90000u);
    EXPECT_EQ(host->out_flags(), 0x6008430);
    EXPECT_EQ(host->out_flags2(), 0x18008040);
    // Global set-up in After Effects creates two worlds; world 0 holds the probe grid.
    ASSERT_EQ(host->worlds_created(), 2u);
    std::vector<PF_PixelFloat> grid = host->world_pixels_float(0);
    // 5832 = 18 × 18 × 18: eighteen levels for each of red, green and blue, in steps of 15/255.
    // Red varies slowest (stride 324 = 18 × 18), then green (stride 18), then blue. For example, i
    // = 9 gives red 135/255.
    ASSERT_EQ(grid.size(), 5832u);
    for (int i : {0, 1, 9, 17})
        for (int j : {0, 5, 17})
            for (int k : {0, 2, 17}) {
                const PF_PixelFloat& p = grid[324 * i + 18 * j + k];
                EXPECT_EQ(p.alpha, 1.0f);
                EXPECT_EQ(p.red, static_cast<float>(15 * i) / 255.0f);
                EXPECT_EQ(p.green, static_cast<float>(15 * j) / 255.0f);
                EXPECT_EQ(p.blue, static_cast<float>(15 * k) / 255.0f);
            }
    // Level 17 is 17 × 15 = 255, so the last pixel's red is exactly 1.
    EXPECT_EQ(grid.back().red, 1.0f);
    // The worlds live from global set-up until global set-down disposes of them.
    EXPECT_EQ(host->live_worlds(), 2u);
    EXPECT_EQ(host->global_setdown().err, PF_Err_NONE);
    EXPECT_EQ(host->live_worlds(), 0u);
}

TEST_F(EntryPoint, OnlyAfterEffectsGetsProbeWorlds)
{
    for (application app : {application::premiere_pro, application::other}) {
        start(app);
        EXPECT_EQ(host->out_flags(), 0x6008430);
        EXPECT_EQ(host->worlds_created(), 0u);
        EXPECT_EQ(host->global_setdown().err, PF_Err_NONE);
        // Host and module are released before the next iteration starts the other application.
        host.reset();
        module.reset();
    }
}

TEST_F(EntryPoint, AboutNamesEffectVersionAndHost)
{
    start(application::after_effects);
    command_result r = host->about();
    ASSERT_EQ(r.err, PF_Err_NONE);
    // The host name part depends on which executable runs the test, so it is built with
    // program_name.
    EXPECT_EQ(r.message(), "Tonvane v1.2.0.0\n(c) Quorvel\n\nHost name: " + program_name() +
                               "\nHost version: v1.0.0.0");
    // The about text must fit the host's sprintf buffers, and every suite it uses must be
    // released.
    EXPECT_EQ(host->sprintf_overflows(), 0);
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_F(EntryPoint, GlobalSetdownEndsEveryInstance)
{
    start(application::after_effects);
    std::vector<instance*> instances;
    for (int i = 0; i < 3; ++i) {
        instances.push_back(host->create_instance());
        instances.back()->input = test_frame(4, 4, 8, i);
        ASSERT_EQ(host->sequence_setup(instances.back()).err, PF_Err_NONE);
    }
    // Global set-down ends the three instances' sequence data, so a later render of any of them
    // fails.
    ASSERT_EQ(host->global_setdown().err, PF_Err_NONE);
    frame out = frame::make(4, 4, 8);
    for (instance* inst : instances)
        EXPECT_EQ(host->render_frame(inst, out).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    // A set-down with nothing registered only has the worlds to dispose.
    EXPECT_EQ(host->global_setdown().err, PF_Err_NONE);
}

// ---- missing suites ----------------------------------------------------

namespace {

// One row: a label for failure messages, the host application, the command, and the suite name and
// version that are withheld.
struct suite_case {
    const char* what;
    application app;
    PF_Cmd cmd;
    const char* suite;
    A_long version;
};

// A command can appear in several rows, one for each suite its handler acquires, so each
// acquisition path is tested on its own. The last two rows use Premiere Pro, whose handlers need
// different suites.
const suite_case suite_cases[] = {
    {"about", application::after_effects, PF_Cmd_ABOUT, kPFANSISuite, 1},
    {"global set-up", application::after_effects, PF_Cmd_GLOBAL_SETUP, kAEGPWorldSuite, 3},
    {"global set-down", application::after_effects, PF_Cmd_GLOBAL_SETDOWN, kAEGPWorldSuite, 3},
    {"sequence set-up", application::after_effects, PF_Cmd_SEQUENCE_SETUP, kPFHandleSuite, 2},
    {"sequence restore", application::after_effects, PF_Cmd_SEQUENCE_RESETUP, kPFHandleSuite, 2},
    {"flatten", application::after_effects, PF_Cmd_SEQUENCE_FLATTEN, kPFHandleSuite, 2},
    {"sequence set-down", application::after_effects, PF_Cmd_SEQUENCE_SETDOWN, kPFHandleSuite, 2},
    {"dialog", application::after_effects, PF_Cmd_DO_DIALOG, kPFHandleSuite, 2},
    {"frame set-up", application::after_effects, PF_Cmd_FRAME_SETUP, kPFHandleSuite, 2},
    {"render", application::after_effects, PF_Cmd_RENDER, kPFHandleSuite, 2},
    {"frame set-down", application::after_effects, PF_Cmd_FRAME_SETDOWN, kPFHandleSuite, 2},
    {"user change: handles", application::after_effects, PF_Cmd_USER_CHANGED_PARAM, kPFHandleSuite, 2},
    {"user change: effect reference", application::after_effects, PF_Cmd_USER_CHANGED_PARAM, kAEGPPFInterfaceSuite, 1},
    {"user change: effect", application::after_effects, PF_Cmd_USER_CHANGED_PARAM, kAEGPEffectSuite, 1},
    {"user change: streams", application::after_effects, PF_Cmd_USER_CHANGED_PARAM, kAEGPStreamSuite, 9},
    {"parameter UI: handles", application::after_effects, PF_Cmd_UPDATE_PARAMS_UI, kPFHandleSuite, 2},
    {"parameter UI: effect reference", application::after_effects, PF_Cmd_UPDATE_PARAMS_UI, kAEGPPFInterfaceSuite, 1},
    {"parameter UI: effect", application::after_effects, PF_Cmd_UPDATE_PARAMS_UI, kAEGPEffectSuite, 2},
    {"parameter UI: streams", application::after_effects, PF_Cmd_UPDATE_PARAMS_UI, kAEGPStreamSuite, 7},
    {"parameter UI: dynamic streams", application::after_effects, PF_Cmd_UPDATE_PARAMS_UI, kAEGPDynamicStreamSuite, 5},
    {"Premiere parameter UI", application::premiere_pro, PF_Cmd_UPDATE_PARAMS_UI, kPFParamUtilsSuite, 3},
    {"Premiere user change", application::premiere_pro, PF_Cmd_USER_CHANGED_PARAM, kAEGPStreamSuite, 9},
};

class MissingSuite : public plugin_test, public ::testing::WithParamInterface<suite_case> {
protected:
    // Commands with a host helper go through it, so their extra records are filled. Other commands
    // go through send, with no instance for global commands (those numbered up to
    // PF_Cmd_PARAMS_SETUP).
    command_result run(instance* inst, frame& out)
    {
        PF_Cmd cmd = GetParam().cmd;
        switch (cmd) {
        case PF_Cmd_RENDER:
            return host->render(inst, out);
        case PF_Cmd_FRAME_SETUP:
            return host->frame_setup(inst);
        case PF_Cmd_FRAME_SETDOWN:
            return host->frame_setdown(inst);
        case PF_Cmd_DO_DIALOG:
            return host->do_dialog(inst);
        case PF_Cmd_USER_CHANGED_PARAM:
            // A user change needs a parameter index; the Gamma parameter is the one changed in the
            // test.
            return host->user_changed_param(inst, host_index("Gamma"));
        case PF_Cmd_UPDATE_PARAMS_UI:
            return host->update_params_ui(inst);
        default:
            return host->send(cmd, cmd <= PF_Cmd_PARAMS_SETUP ? nullptr : inst);
        }
    }
};

} // namespace

TEST_P(MissingSuite, Returns516AndLosesNothing)
{
    const suite_case& c = GetParam();
    start(c.app);
    instance* inst = host->create_instance();
    inst->input = test_frame(6, 3, 8, 2);
    ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    // The saved bytes are compared afterwards, to show that the failed command did not alter the
    // instance.
    std::vector<std::uint8_t> before = host->save(inst);
    frame out = frame::make(6, 3, 8);
    // The user's change makes the write-back step run.
    inst->params[host_index("Gamma")].u.fs_d.value = 2.0;

    // First pass withholds only the row's suite; second pass cuts off all suite access.
    for (bool no_suite_access : {false, true}) {
        if (no_suite_access)
            host->set_suite_access(false);
        else
            host->withhold_suite(c.suite, c.version);
        command_result r = run(inst, out);
        EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM) << c.what << (no_suite_access ? " (no suite access)" : "");
        // Suites are restored before the leak checks, so the counts reflect only what the failed
        // command held.
        host->restore_suites();
        EXPECT_EQ(host->unreleased_suites(), 0) << c.what;
        EXPECT_EQ(host->live_effect_refs(), 0u) << c.what;
        EXPECT_EQ(host->live_streams(), 0u) << c.what;
        // For the two global commands the loop ends after the withheld-suite pass, and the
        // instance checks below are skipped.
        if (c.cmd == PF_Cmd_GLOBAL_SETDOWN || c.cmd == PF_Cmd_GLOBAL_SETUP)
            return;
    }
    // The instance is intact: same data, and it renders.
    if (c.cmd != PF_Cmd_SEQUENCE_SETDOWN) {
        EXPECT_EQ(token_of(host->save(inst)), token_of(before)) << c.what;
        EXPECT_EQ(host->render_frame(inst, out).err, PF_Err_NONE) << c.what;
    }
}

// Cases are named by index, since the labels contain spaces and colons that test names cannot
// hold.
INSTANTIATE_TEST_SUITE_P(Handlers, MissingSuite, ::testing::ValuesIn(suite_cases),
                         [](const ::testing::TestParamInfo<suite_case>& info) { return std::to_string(info.index); });

TEST_F(EntryPoint, ParameterSetupWithoutTheEffectUiSuiteWarnsAndGoesOn)
{
    start(application::after_effects);
    // The options button name is read first, so the later check shows that set-up continues past
    // the missing suite.
    EXPECT_EQ(host->options_button_name(), "Open GUI");
    host->withhold_suite(kPFEffectUISuite, 1);
    command_result r = host->params_setup();
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_TRUE(r.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(r.message(), "Couldn't load Effect UI suite.");
    // All ten parameters are still published after the warning.
    EXPECT_EQ(host->published().size(), 10u);
}

// ---- exceptions from below ---------------------------------------------

namespace {

struct failure_case {
    const char* what;
    bool other_exception;
};

class FailingAllocation : public plugin_test, public ::testing::WithParamInterface<failure_case> {};

// Fails the n-th allocation inside a command, for every n the command makes,
// and checks its result and that the host's resources survive. Only the
// command itself runs armed; preparing and cleaning up do not.
struct armed_command {
    std::function<void()> prepare;
    std::function<PF_Err()> command;
    std::function<void()> clean_up;
};

// Round nth fails the nth allocation made inside command. Once nth is past the number of
// allocations the command makes, nothing fires; that round must succeed, and the loop ends. A
// command that allocates three times runs rounds 0 to 3. bad_alloc must map to
// PF_Err_OUT_OF_MEMORY and any other exception to PF_Err_INTERNAL_STRUCT_DAMAGED.
void fail_every_allocation(sim_host& host, const char* what, bool other, const armed_command& c)
{
    PF_Err expected = other ? PF_Err_INTERNAL_STRUCT_DAMAGED : PF_Err_OUT_OF_MEMORY;
    for (long nth = 0;; ++nth) {
        // Counted before prepare, so prepare and clean_up together must leave the handle count as
        // it was.
        std::size_t handles = host.live_handles();
        if (c.prepare)
            c.prepare();
        PF_Err err;
        bool fired;
        {
            // The scope ends before clean_up, so clean-up allocations cannot fail.
            fail_allocation failing(host, nth, other);
            err = c.command();
            fired = failing.fired();
        }
        if (c.clean_up)
            c.clean_up();
        if (!fired) {
            EXPECT_EQ(err, PF_Err_NONE) << what << " without failure";
            EXPECT_EQ(host.live_handles(), handles) << what;
            return;
        }
        EXPECT_EQ(err, expected) << what << ", allocation " << nth;
        EXPECT_EQ(host.live_handles(), handles) << what << ", allocation " << nth;
        EXPECT_EQ(host.unreleased_suites(), 0) << what << ", allocation " << nth;
        EXPECT_EQ(host.live_effect_refs(), 0u) << what << ", allocation " << nth;
        EXPECT_EQ(host.live_streams(), 0u) << what << ", allocation " << nth;
        // A ceiling on rounds, so a command whose failures keep firing cannot loop forever.
        ASSERT_LT(nth, 100000) << what;
    }
}

} // namespace

TEST_P(FailingAllocation, BecomesTheHostsErrorAndLeaksNothing)
{
    const bool other = GetParam().other_exception;
    start(application::after_effects);
    host->set_iterate_threads(1);  // the host's threads allocate too

    instance* fresh = nullptr;
    // Each round sets up a new instance and sets it down only if set-up left sequence data behind.
    fail_every_allocation(*host, "sequence set-up", other,
                          {[&] { fresh = host->create_instance(); },
                           [&] { return host->sequence_setup(fresh).err; },
                           [&] {
                               if (fresh->sequence_data)
                                   host->sequence_setdown(fresh);
                           }});

    instance* inst = host->create_instance();
    inst->input = test_frame(5, 5, 8, 3);
    ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    reference_effect analysed;
    analysed.analyse(3);
    // A flattened blob is built from the reference effect's analysed state; each round copies it
    // into a new handle for a new instance to restore.
    std::vector<std::uint8_t> flat = make_flat(0x61657831, 0x1234, analysed.state());
    instance* copy = nullptr;
    fail_every_allocation(*host, "restore", other,
                          {[&] {
                               copy = host->create_instance();
                               copy->sequence_data = host->new_handle_with(flat);
                           },
                           [&] { return host->sequence_resetup(copy).err; },
                           [&] {
                               // A failed restore leaves the host its data.
                               if (copy->sequence_data)
                                   host->handle_dispose(copy->sequence_data);
                           }});

    fail_every_allocation(*host, "about", other, {nullptr, [&] { return host->about().err; }, nullptr});
    fail_every_allocation(*host, "flatten", other,
                          {nullptr, [&] { return host->sequence_flatten(inst).err; }, nullptr});
    fail_every_allocation(*host, "user change", other,
                          {[&] { inst->params[host_index("Filmic")].u.fs_d.value = 40.0; },
                           [&] { return host->user_changed_param(inst, host_index("Filmic")).err; }, nullptr});
    frame out = frame::make(5, 5, 8);
    fail_every_allocation(*host, "frame set-up", other, {nullptr, [&] { return host->frame_setup(inst).err; }, nullptr});
    fail_every_allocation(*host, "render", other, {nullptr, [&] { return host->render(inst, out).err; }, nullptr});

    // Still whole: it saves and renders as an untouched copy would.
    reference_effect expected;
    // The surviving instance's saved state is applied to a reference effect, and both must render
    // the same bytes.
    ASSERT_TRUE(expected.apply(state_of(host->save(inst))));
    expected.frame_setup();
    frame want = frame::make(5, 5, 8);
    expected.render(inst->input, want);
    ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
    EXPECT_EQ(out.bytes, want.bytes);
}

// Cases are named by their label, which is a valid test name.
INSTANTIATE_TEST_SUITE_P(Exceptions, FailingAllocation,
                         ::testing::Values(failure_case{"bad_alloc", false}, failure_case{"other", true}),
                         [](const ::testing::TestParamInfo<failure_case>& info) {
                             return std::string(info.param.what);
                         });

// ---- the bundle ----------------------------------------------------------

TEST(Bundle, HoldsTheLibraryAndExportsOnlyTheEntryAndTheFactory)
{
    std::string error;
    // On failure, error holds the reason, which is printed by the assertion.
    auto module = plugin_module::load(bundle_path(), error);
    ASSERT_TRUE(module) << error;
    EXPECT_EQ(module->library_path(), bundle_path() + "/Contents/Linux-x86-64/Tonvanepremiereae.so");
    // Internal symbols, the component registry and global set-up among them, must not be visible
    // from the library.
    EXPECT_EQ(module->symbol("_ZN3qv111gComponentsE"), nullptr);
    EXPECT_EQ(module->symbol("_ZN3qv110GlobalSetupEP9PF_InDataP10PF_OutData"), nullptr);
    // The exported factory returns a component that the unique_ptr below owns.
    auto factory = reinterpret_cast<qv1::icomponent_v1* (*)()>(module->symbol("create_ccomponent"));
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<qv1::icomponent_v1> component(factory());
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->get_name(), "Tonvane");
    EXPECT_EQ(component->get_vendor(), "Quorvel");
    EXPECT_EQ(component->get_com_identifier(), "com.quorvel.Tonvanepremiereae");
#ifdef TONVANE_BUNDLE_HAS_ARTWORK
    // Artwork is only checked in builds that define TONVANE_BUNDLE_HAS_ARTWORK.
    for (const char* art : {"panel_first.png", "slider_handle.png", "histogram_check.png"})
        EXPECT_TRUE(std::filesystem::exists(bundle_path() + "/Contents/Resources/" + art)) << art;
#endif
}
