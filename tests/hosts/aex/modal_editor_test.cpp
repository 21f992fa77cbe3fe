// The options command in-process on a private X server: the editor window as
// a child of the host's window, preview passes through the component, the
// write-back when the editor closes, and the ways the command ends early.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host/host_window.h"
#include "aex_host/sim_host.h"
#include "editor_component.h"
#include "host_applications.h"
#include "platform/event_loop.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "shared/image.h"
#include "shared/ui/window.h"
#include "test_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <new>
#include <string>
#include <thread>

extern "C" PF_Err EntryPointFunc(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);

using namespace aexsim;
using editor_test::current;

namespace {

// Matched on the child window and, when there is no host window, used to find the editor by title
// alone.
constexpr const char* editor_title = "Quorvel - Tonvane";
// Milliseconds the watching thread waits, both for the editor to appear and for it to close.
constexpr int window_timeout_ms = 10000;

// A frame whose every channel differs per pixel, in host units of its depth.
frame pattern(int width, int height, int bits)
{
    frame f = frame::make(width, height, bits);
    // Red is x/width, green is y/height and blue is ((7x + 3y) mod 11)/10, all with full alpha; at
    // x = 3, y = 2 in a 40 by 20 frame that gives red 0.075, green 0.1 and blue 27 mod 11 = 5, so
    // 0.5. Values are truncated to the depth's integer scale.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float r = static_cast<float>(x) / static_cast<float>(width);
            const float g = static_cast<float>(y) / static_cast<float>(height);
            const float b = static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
            if (bits == 8)
                f.px8(x, y) = PF_Pixel8{255, static_cast<A_u_char>(r * 255), static_cast<A_u_char>(g * 255),
                                        static_cast<A_u_char>(b * 255)};
            else if (bits == 16)
                f.px16(x, y) = PF_Pixel16{32767, static_cast<A_u_short>(r * 32767), static_cast<A_u_short>(g * 32767),
                                          static_cast<A_u_short>(b * 32767)};
            else
                f.pxf(x, y) = PF_PixelFloat{1.0f, r, g, b};
        }
    return f;
}

// A host pixel as the preview reads it (16-bit full scale 32767).
qv1::argb_float as_float(const frame& f, int x, int y)
{
    // Divides each channel by its depth's full scale, the same scale pattern uses, so 8-bit 255
    // and 16-bit 32767 both read as 1.0.
    if (f.bits == 8) {
        const PF_Pixel8& p = static_cast<const PF_Pixel8*>(f.row(y))[x];
        return {p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
    }
    if (f.bits == 16) {
        const PF_Pixel16& p = static_cast<const PF_Pixel16*>(f.row(y))[x];
        return {p.alpha / 32767.0f, p.red / 32767.0f, p.green / 32767.0f, p.blue / 32767.0f};
    }
    const PF_PixelFloat& p = static_cast<const PF_PixelFloat*>(f.row(y))[x];
    return {p.alpha, p.red, p.green, p.blue};
}

std::vector<std::uint8_t> state_in(const std::vector<std::uint8_t>& flat)
{
    // Bytes from 16 onward are the component's flattened state; the bytes before them are not
    // compared.
    return {flat.begin() + 16, flat.end()};
}

std::uint64_t token_in(const std::vector<std::uint8_t>& flat)
{
    // Bytes 8 to 15 hold the component's token, copied in host byte order.
    std::uint64_t token = 0;
    std::memcpy(&token, flat.data() + 8, 8);
    return token;
}

// The user: waits for the editor beside the host window and closes it with
// the window manager's close button, noting what it saw.
struct user {
    std::string title;
    host_window::handle parent = 0;
    // Stays 0 if no editor appeared within the timeout; title and parent are then left unset.
    host_window::handle editor = 0;
    bool closed = false;
};

class ModalEditor : public ::testing::TestWithParam<application> {
protected:
    void SetUp() override
    {
        current().reset();
        qv1::gHostWindow = nullptr;  // recorded once per process; each test brings its own host window
        // Without a display nothing is built and host stays null, which TearDown checks for.
        if (!test_support::require_display())
            return;
        window = host_window::create("Host application", 200, 150, 900, 600);
        ASSERT_TRUE(window) << "no display";
        host = std::make_unique<sim_host>(EntryPointFunc, GetParam());
        ASSERT_EQ(host->global_setup().err, PF_Err_NONE);
        ASSERT_EQ(host->params_setup().err, PF_Err_NONE);
        inst = host->create_instance();
        inst->input = pattern(40, 20, 8);
        ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    }

    void TearDown() override
    {
        current().reset();
        // host is null when SetUp returned before creating it.
        if (!host)
            return;
        // After setdown, every world, effect reference, checkout and suite the session took must
        // be back with the host.
        host->global_setdown();
        EXPECT_EQ(host->live_worlds(), 0u);
        EXPECT_EQ(host->live_effect_refs(), 0u);
        EXPECT_EQ(host->live_checkouts(), 0u);
        EXPECT_EQ(host->unreleased_suites(), 0);
    }

    std::shared_ptr<qv1::icomponent_v1> component()
    {
        // The token is read from the current sequence data, so the lookup follows any handle the
        // host has swapped in.
        return qv1::gComponents.find(token_in(host->handle_bytes(inst->sequence_data)));
    }
    // Stream writes of the component's parameters (Premiere Pro also writes its state hash after them).
    std::vector<stream_write> parameter_writes() const
    {
        std::vector<stream_write> writes;
        for (const stream_write& w : inst->stream_writes)
            if (w.index <= editor_test::count)
                writes.push_back(w);
        return writes;
    }
    // A change made inside the plug-in, as the editor makes one.
    void change_amount(float value)
    {
        auto c = std::dynamic_pointer_cast<editor_test::component>(component());
        ASSERT_TRUE(c);
        // The value is set on the live component, not on the host's parameter, so only the
        // write-back can bring it to the host.
        c->amount_p->set_value(value, false);
    }

    // The options command while a user closes the editor window once it shows.
    command_result dialog_closed_by_user(user& seen)
    {
        // The watcher runs on its own thread because do_dialog blocks until the editor closes; it
        // is started first so that it is already waiting when the window appears.
        auto watcher = std::async(std::launch::async, [&] {
            seen.editor = window->wait_for_child(window_timeout_ms);
            if (!seen.editor)
                return;
            seen.title = window->title_of(seen.editor);
            seen.parent = window->transient_for(seen.editor);
            // The close goes through the window manager, as a user's close button does, and the
            // watcher then waits for the window to go away.
            window->request_close(seen.editor);
            seen.closed = window->wait_until_closed(seen.editor, window_timeout_ms);
        });
        command_result r = host->do_dialog(inst);
        // get() joins the watcher after do_dialog returns and rethrows anything it threw.
        watcher.get();
        return r;
    }

    // The options command with a view script that closes the view at idle n.
    command_result dialog_closing_at(int n, std::function<void(editor_test::component&)> edit = nullptr)
    {
        // The script runs once per idle, and the edit is applied before the close, so with n = 1
        // both happen in the same idle.
        current().script = [n, edit](editor_test::component& c, editor_test::view& v, int idles) {
            if (idles == 1 && edit)
                edit(c);
            if (idles == n)
                v.close();
        };
        return host->do_dialog(inst);
    }

    std::unique_ptr<host_window> window;
    std::unique_ptr<sim_host> host;
    instance* inst = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Hosts, ModalEditor, aextest::both_applications, aextest::application_name);

TEST_P(ModalEditor, OpensAChildOfTheHostWindowThatTheWindowManagerCloses)
{
    user seen;
    command_result r = dialog_closed_by_user(seen);
    EXPECT_EQ(r.err, PF_Err_NONE);
    ASSERT_NE(seen.editor, 0u) << "no editor window appeared";
    EXPECT_EQ(seen.title, editor_title);
    // The editor is transient for the host's window, which is what marks it as that window's
    // child.
    EXPECT_EQ(seen.parent, window->id());
    EXPECT_TRUE(seen.closed);
    EXPECT_FALSE(window->is_shown(seen.editor));
    // The view learnt of the close: the session ended with the window.
    ASSERT_TRUE(current().last_view);
    EXPECT_FALSE(current().last_view->is_open());
    // The session ended through the close, not by reaching the view's idle limit.
    EXPECT_LT(current().last_view->idles, editor_test::view::idle_limit);
    // No lock on the sequence data outlives the command.
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
}

TEST_P(ModalEditor, RendersAFirstPreviewAtOnceAndLaterOnesOnlyWhileDirty)
{
    // A change at idle 5 makes the component dirty once more; the view closes at idle 20.
    current().script = [](editor_test::component& c, editor_test::view& v, int idles) {
        if (idles == 5)
            c.amount_p->set_value(20.0f, false);
        if (idles == 20)
            v.close();
    };
    ASSERT_EQ(host->do_dialog(inst).err, PF_Err_NONE);

    const auto& events = current().events;
    // Two passes of three events each: one before the first idle and one after the change at idle
    // 5; idles 6 to 19 add none because the component is no longer dirty.
    ASSERT_EQ(events.size(), 6u) << "two passes of events 5, 6 and 7";
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].type, qv1::event_render_setup + static_cast<int>(i % 3));
    EXPECT_EQ(events[0].idles_before, 0) << "the first pass comes before the first idle";
    EXPECT_EQ(events[3].idles_before, 5) << "the second pass follows the change";
    // Host renders of the component wait while a pass rebuilds and reads its table.
    EXPECT_TRUE(events[0].render_lock_held);
    EXPECT_TRUE(events[1].render_lock_held);
    EXPECT_FALSE(events[2].render_lock_held);
    // Event 5 carries the preview input only; event 6 both images; event 7 none.
    EXPECT_EQ(events[0].output_width, 0u);
    EXPECT_EQ(events[2].input_width, 0u);
    EXPECT_EQ(events[2].output_width, 0u);
}

TEST_P(ModalEditor, ClosingWritesTheChangedParametersAndTheStateToTheHost)
{
    const std::vector<std::uint8_t> before = host->handle_bytes(inst->sequence_data);
    command_result r = dialog_closing_at(3, [](editor_test::component& c) {
        c.amount_p->set_value(75.0f, false);
        c.flag_p->set_value(true, false);
        c.mode_p->set_value(3, false);
    });
    ASSERT_EQ(r.err, PF_Err_NONE);

    // These host values were set at idle 1 and reached the host only when the view closed at idle
    // 3.
    EXPECT_DOUBLE_EQ(inst->params[1].u.fs_d.value, 75.0);
    EXPECT_EQ(inst->params[2].u.bd.value, 1);
    EXPECT_EQ(inst->params[3].u.pd.value, 4);  // choices count from 1
    const std::vector<stream_write> writes = parameter_writes();
    // One write for each changed parameter, in host index order 1, 2, 3.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].index, 1);
    EXPECT_DOUBLE_EQ(writes[0].value.one_d, 75.0);
    EXPECT_EQ(writes[1].index, 2);
    EXPECT_GE(writes[1].value.one_d, 1.0);
    EXPECT_LE(writes[1].value.one_d, 256.0);
    EXPECT_EQ(writes[2].index, 3);
    EXPECT_DOUBLE_EQ(writes[2].value.one_d, 4.0);
    if (GetParam() == application::premiere_pro) {
        // Five entries: the input layer, three parameters and the hash at index 4, which must
        // equal the hash of the component's current state.
        ASSERT_EQ(inst->params.size(), 5u);
        EXPECT_EQ(inst->params[4].u.sd.value, qv1::component_state_hash(*component()));
    }

    const std::vector<std::uint8_t> after = host->handle_bytes(inst->sequence_data);
    // The flatten rewrites the state in place: the size and the token stay the same, while the
    // state bytes change.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(token_in(after), token_in(before));
    EXPECT_EQ(state_in(after), component()->get_state());
    EXPECT_NE(state_in(after), state_in(before));
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
}

TEST_P(ModalEditor, AHostRenderDuringTheSessionLeavesTheComponentToIt)
{
    // The session changes Amount at idle 1; at idle 3 the host renders a frame
    // on a thread of its own while the session waits, and at idle 4 it closes.
    std::size_t events_before = 0, events_after = 0;
    float amount_after = 0.0f;
    PF_Err render_err = PF_Err_NONE;
    current().script = [&](editor_test::component& c, editor_test::view& v, int idles) {
        if (idles == 1)
            c.amount_p->set_value(80.0f, false);
        if (idles == 3) {
            events_before = current().events.size();
            // The render runs on a separate thread while this idle waits on get(), so it arrives
            // in the middle of the session and the session does not move on until it is done.
            render_err = std::async(std::launch::async, [&] {
                             frame out = frame::make(inst->input.width, inst->input.height, 8);
                             return host->render_frame(inst, out).err;
                         }).get();
            events_after = current().events.size();
            // Amount still at 80 shows the render did not put the host's value over the session's
            // edit.
            amount_after = c.amount_p->get_value();
        }
        if (idles == 4)
            v.close();
    };
    ASSERT_EQ(host->do_dialog(inst).err, PF_Err_NONE);

    EXPECT_EQ(render_err, PF_Err_NONE);
    EXPECT_EQ(amount_after, 80.0f) << "the host's value went over the session's edit";
    EXPECT_EQ(events_after, events_before) << "the host's render sent frame events into the session";
    // Both passes were the session's own: the first one and the one after the edit.
    EXPECT_EQ(current().events.size(), 6u);
    // The edit reached host index 1 when the session closed.
    EXPECT_DOUBLE_EQ(inst->params[1].u.fs_d.value, 80.0);
    EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());

    // Once the session is over, the host's renders are the component's again.
    current().events.clear();
    frame out = frame::make(inst->input.width, inst->input.height, 8);
    ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
    EXPECT_EQ(current().events.size(), 3u);
}

TEST_P(ModalEditor, AStepThatThrowsIsLoggedOnceAndTheEditorStaysOpenUntilClosed)
{
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& line) { lines.push_back(line); });
    current().script = [](editor_test::component& c, editor_test::view& v, int idles) {
        if (idles == 1)
            c.amount_p->set_value(70.0f, false);
        if (idles == 2)
            throw std::runtime_error("preset unreadable");
        if (idles == 3)
            throw std::bad_alloc();
        if (idles == 5)
            v.close();
    };
    command_result r = host->do_dialog(inst);
    platform::set_log_sink(previous);

    EXPECT_EQ(r.err, PF_Err_NONE);
    ASSERT_TRUE(current().last_view);
    // The view kept idling through both throws and ended at the scripted close at idle 5.
    EXPECT_EQ(current().last_view->idles, 5) << "the editor ended with the failure";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("preset unreadable"), std::string::npos) << lines[0];
    // The session's work reached the host.
    EXPECT_DOUBLE_EQ(inst->params[1].u.fs_d.value, 70.0);
    EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
}

TEST_P(ModalEditor, AnEditorEventThatThrowsLeavesTheEditorOpenAndItsWorkIsWrittenBack)
{
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& line) { lines.push_back(line); });
    // At idle 1 the session edits Amount and an event of the editor (a
    // timer, as the toolkit's menus and controls use) throws once; the
    // view closes two idles after it did.
    bool fired = false;
    int close_at = 0;
    platform::timer_id timer = 0;
    current().script = [&](editor_test::component& c, editor_test::view& v, int idles) {
        if (idles == 1) {
            c.amount_p->set_value(65.0f, false);
            timer = platform::add_timer(1, [&] {
                // The timer removes itself before it throws, so the throw happens only once.
                platform::remove_timer(timer);
                fired = true;
                throw std::runtime_error("cannot read preset");
            });
        }
        // close_at is fixed at the first idle that sees fired, two idles ahead, and never changes
        // after that.
        if (fired && close_at == 0)
            close_at = idles + 2;
        if (idles == close_at)
            v.close();
    };
    command_result r = host->do_dialog(inst);
    platform::set_log_sink(previous);

    EXPECT_EQ(r.err, PF_Err_NONE);
    ASSERT_TRUE(fired);
    ASSERT_TRUE(current().last_view);
    EXPECT_EQ(current().last_view->idles, close_at) << "the editor ended with the event";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot read preset"), std::string::npos) << lines[0];
    EXPECT_DOUBLE_EQ(inst->params[1].u.fs_d.value, 65.0);
    EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());
}

TEST_P(ModalEditor, AFailureWhileTheEditorOpensStillWritesTheSessionBack)
{
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& line) { lines.push_back(line); });
    change_amount(90.0f);
    // Creating the view throws, so the command fails; the Amount change made before it must still
    // reach the host, and the state must still be flattened.
    current().throw_in_create_view = true;
    command_result r = host->do_dialog(inst);
    platform::set_log_sink(previous);

    EXPECT_EQ(r.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no editor"), std::string::npos) << lines[0];
    EXPECT_DOUBLE_EQ(inst->params[1].u.fs_d.value, 90.0);
    EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
    // No editor window appears.
    EXPECT_EQ(window->wait_for_child(100), 0u);
}

TEST_P(ModalEditor, WithoutChangesNothingIsWrittenButTheStateIsFlattened)
{
    // Stale state bytes in the host: the flatten at the end replaces them.
    std::vector<std::uint8_t> stale = host->handle_bytes(inst->sequence_data);
    // Every state byte after the first 16 becomes 0xee; the token in bytes 8 to 15 is kept, so the
    // component can still be found.
    std::fill(stale.begin() + 16, stale.end(), 0xee);
    PF_Handle old = inst->sequence_data;
    inst->sequence_data = host->new_handle_with(stale);
    // The stale handle takes the old one's place, and the old one is disposed.
    host->handle_dispose(old);

    ASSERT_EQ(dialog_closing_at(2).err, PF_Err_NONE);
    // Nothing changed, so no parameter is written, yet the stale bytes are replaced by a fresh
    // flatten.
    EXPECT_TRUE(parameter_writes().empty());
    EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());
}

TEST_P(ModalEditor, AnInstanceThatCannotBeFoundGives512BeforeAnyWindow)
{
    // An instance without sequence setup carries no token, so the command ends with 512 before any
    // view or window exists.
    instance* lost = host->create_instance();
    lost->input = pattern(8, 8, 8);
    EXPECT_EQ(host->do_dialog(lost).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_FALSE(current().last_view);
    EXPECT_EQ(window->wait_for_child(100), 0u);
}

TEST_P(ModalEditor, WithoutAViewTheCommandLogsAndStillFlattens)
{
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& line) { lines.push_back(line); });
    current().make_view = false;
    change_amount(90.0f);
    command_result r = host->do_dialog(inst);
    platform::set_log_sink(previous);

    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(lines, std::vector<std::string>{"Cannot create GUI view."});
    // With no view, no preview pass runs.
    EXPECT_TRUE(current().events.empty());
    EXPECT_EQ(window->wait_for_child(100), 0u);
    // A change made before the command still reaches the host at its end.
    ASSERT_EQ(parameter_writes().size(), 1u);
    EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());
}

TEST_P(ModalEditor, WithoutAHostWindowTheEditorOpensOnItsOwn)
{
    // Cleared again after SetUp, so no host window is recorded when the command starts.
    qv1::gHostWindow = nullptr;
    // The only window left belongs to no process: it is no parent for the editor.
    window = host_window::create("Somebody else", 0, 0, 300, 200, false);
    ASSERT_TRUE(window);
    auto watcher = std::async(std::launch::async, [&] {
        // The editor is no child of any window here, so it is found by its title.
        host_window::handle editor = window->wait_for_title(editor_title, window_timeout_ms);
        // With no editor, parent is set to 1, so the check for 0 below fails as well.
        host_window::handle parent = editor ? window->transient_for(editor) : 1;
        if (editor)
            window->request_close(editor);
        return std::make_pair(editor, parent);
    });
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(host->do_dialog(inst).err, PF_Err_NONE);
    platform::set_log_sink(previous);
    auto [editor, parent] = watcher.get();
    EXPECT_EQ(lines, std::vector<std::string>{"No host window: the GUI window opens without a parent."});
    EXPECT_NE(editor, 0u);
    EXPECT_EQ(parent, 0u);
    // The command does not record the stranger's window as the host window.
    EXPECT_EQ(qv1::gHostWindow.load(), nullptr);
}

// ---- missing suites ----

struct missing_suite {
    const char* name;
    A_long version;
    bool session_runs;  // the suite is first needed after the editor closed
};

class ModalEditorSuites : public ModalEditor {};

INSTANTIATE_TEST_SUITE_P(AfterEffects, ModalEditorSuites, ::testing::Values(application::after_effects));

TEST_P(ModalEditorSuites, AMissingSuiteGives516AndLeavesNothingBehind)
{
    // Each row withholds one suite at one version, and the same suite can appear at two versions.
    const missing_suite table[] = {
        {kPFHandleSuite, 2, false},
        {kAEGPPFInterfaceSuite, 1, false},
        {kAEGPItemSuite, 13, false},
        {kPFColorSettingsSuite, 3, false},
        {kAEGPLayerRenderOptionsSuite, 2, false},
        {kAEGPRenderSuite, 8, false},
        {kAEGPWorldSuite, 3, false},
        {kAEGPEffectSuite, 1, false},
        {kAEGPRenderSuite, 5, false},
        {kAEGPStreamSuite, 9, true},
    };
    for (const missing_suite& row : table) {
        SCOPED_TRACE(row.name);
        current().reset();
        std::vector<std::uint8_t> stale = host->handle_bytes(inst->sequence_data);
        // A fresh Amount change in every row gives the write-back something to carry.
        change_amount(row.session_runs ? 25.0f : 75.0f);
        host->withhold_suite(row.name, row.version);
        command_result r = dialog_closing_at(2);
        // The suites are restored before the checks, so the next row starts with all of them
        // available.
        host->restore_suites();

        // Every withheld suite ends the command with 516.
        EXPECT_EQ(r.err, 516);
        // Only the row whose suite is first needed after the editor closed gets a view; every
        // other row fails before a view is made.
        EXPECT_EQ(current().last_view != nullptr, row.session_runs);
        if (current().last_view) {
            EXPECT_FALSE(current().last_view->is_open());
        }
        EXPECT_EQ(window->wait_for_child(50), 0u) << "an editor window was left open";
        EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
        EXPECT_EQ(host->unreleased_suites(), 0);
        EXPECT_EQ(host->live_checkouts(), 0u);
        EXPECT_EQ(host->live_streams(), 0u);
        if (row.session_runs)  // the state is flattened although the write-back failed
            EXPECT_EQ(state_in(host->handle_bytes(inst->sequence_data)), component()->get_state());
        else
            EXPECT_EQ(host->handle_bytes(inst->sequence_data), stale);
        // A dirty parameter stays for the next write-back unless it was taken.
        host->user_changed_param(inst, 1);
    }
}

// ---- preview pixels ----

class ModalEditorPreview : public ModalEditor {};

INSTANTIATE_TEST_SUITE_P(Depths, ModalEditorPreview, ::testing::Values(application::after_effects));

TEST_P(ModalEditorPreview, ThePreviewIsTheHostFrameThroughTheComponentAtEveryDepth)
{
    // Each depth replaces the input with a pattern of that depth and runs a session of one idle.
    for (int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        current().reset();
        inst->input = pattern(40, 20, bits);
        ASSERT_EQ(dialog_closing_at(1).err, PF_Err_NONE);
        // events[0] is the setup, which carries the input, and events[1] is the render, which
        // carries the output.
        ASSERT_GE(current().events.size(), 2u);
        const editor_test::pass_event& setup = current().events[0];
        const editor_test::pass_event& render = current().events[1];
        EXPECT_EQ(setup.input_format, qv1::image_format_argb_float);
        ASSERT_EQ(setup.input_width, 40u);
        ASSERT_EQ(setup.input_height, 20u);
        ASSERT_EQ(render.output_width, 40u);
        // 800 is 40 × 20 pixels.
        ASSERT_EQ(render.output_pixels.size(), 800u);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const qv1::argb_float expected = as_float(inst->input, x, y);
                const qv1::argb_float& in = setup.input_pixels[static_cast<std::size_t>(y * 40 + x)];
                const qv1::argb_float& out = render.output_pixels[static_cast<std::size_t>(y * 40 + x)];
                // The input must match the host pixel read through as_float to within 1e-6 for red
                // and blue, and the output must equal the component's transform of that input
                // exactly.
                ASSERT_NEAR(in.red, expected.red, 1e-6f) << x << "," << y;
                ASSERT_NEAR(in.blue, expected.blue, 1e-6f) << x << "," << y;
                const qv1::argb_float through = editor_test::transformed(in);
                ASSERT_EQ(out.alpha, through.alpha);
                ASSERT_EQ(out.red, through.red);
                ASSERT_EQ(out.green, through.green);
                ASSERT_EQ(out.blue, through.blue);
            }
    }
}

// ---- preview size ----

struct preview_size {
    std::size_t width, height, preview_width, preview_height;
};

TEST(PreparePreviewImage, LimitsTheLongSideTo1600InSinglePrecision)
{
    const preview_size table[] = {
        {3840, 2160, 1600, 900}, {4096, 2160, 1600, 843}, {1080, 1920, 900, 1600},
        {2000, 2000, 1600, 1600}, {1000, 500, 1000, 500},  {1, 1, 1, 1},
    };
    // The long side becomes 1600 and the short side scales with it, truncated: 4096 by 2160 gives
    // 2160 × 1600 / 4096 = 843.75, so 843, while a source within 1600 keeps its size.
    for (const preview_size& row : table) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        qv1::image source;
        source.allocate(row.width, row.height, qv1::image_format_argb8);
        // Every byte is set to 0xff, so the last pixel's red must read as 1.0 after conversion.
        std::memset(source.data, 0xff, source.row_bytes * source.height);
        qv1::image preview;
        preview.allocate(3, 3, qv1::image_format_rgba8);  // an old buffer is replaced
        qv1::PreparePreviewImage(preview, source);
        EXPECT_EQ(preview.width, row.preview_width);
        EXPECT_EQ(preview.height, row.preview_height);
        EXPECT_EQ(preview.format, qv1::image_format_argb_float);
        // Each pixel takes four 4-byte floats, so a row takes 16 bytes per pixel.
        EXPECT_EQ(preview.row_bytes, row.preview_width * 16);
        EXPECT_TRUE(preview.owns_data);
        const auto* last = reinterpret_cast<const qv1::argb_float*>(preview.row(preview.height - 1));
        EXPECT_EQ(last[preview.width - 1].red, 1.0f);
    }
}

TEST(PreparePreviewImage, KeepsTheSourceOrientationAndGivesNothingForAnEmptySource)
{
    qv1::image source;
    source.allocate(2, 2, qv1::image_format_argb8);
    source.bottom_up = 1;
    static_cast<std::uint8_t*>(source.data)[1] = 255;  // stored row 0: logical row 1
    qv1::image preview;
    qv1::PreparePreviewImage(preview, source);
    // The flag is copied, and the red written to stored row 0 reads back through row(1), so the
    // stored row order is kept along with the flag.
    EXPECT_EQ(preview.bottom_up, 1);
    EXPECT_EQ(reinterpret_cast<const qv1::argb_float*>(preview.row(1))[0].red, 1.0f);
    EXPECT_EQ(reinterpret_cast<const qv1::argb_float*>(preview.row(0))[0].red, 0.0f);

    qv1::image empty;
    empty.format = qv1::image_format_argb8;
    // A source with no size gives an empty preview.
    qv1::PreparePreviewImage(preview, empty);
    EXPECT_EQ(preview.width, 0u);
    EXPECT_EQ(preview.height, 0u);
}

} // namespace

// ---- the application's key window ----

namespace {

// Which window is the key window is the platform's rule, tested with it;
// here the adapter hands it out as a window pointer, or null for none.
TEST(HostKeyWindow, IsThePlatformsHostKeyWindowAsAWindowPointer)
{
    if (!test_support::require_display())
        return;
    auto stranger = host_window::create("Somebody else", 0, 0, 200, 100, false);
    ASSERT_TRUE(stranger);
    EXPECT_EQ(qv1::host_key_window(), nullptr) << "a window of no process is not ours";

    auto first = host_window::create("Main", 10, 10, 300, 200);
    auto second = host_window::create("Panel", 50, 50, 300, 200);
    ASSERT_TRUE(first && second);
    // Focusing "Main" makes it the key window; the adapter must return that window, matching the
    // platform's own answer.
    first->focus();
    EXPECT_EQ(qv1::native_handle_of(qv1::host_key_window()), first->id());
    EXPECT_EQ(qv1::native_handle_of(qv1::host_key_window()), platform::host_key_window());
}

} // namespace
