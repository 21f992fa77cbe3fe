// The built plug-in with its real editor, on a private X server: the options
// command opens the editor beside the host's window, the first preview is
// analysed, and closing the window hands the analysis to the host, also while
// the host keeps rendering the effect on threads of its own.

#include "aex_host/host_window.h"
#include "aex_test_support.h"
#include "editor_preset_menu.h"
#include "host_applications.h"
#include "shown_alert.h"
#include "test_display.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <thread>
#include <vector>

using namespace aexsim;
using namespace aextest;

namespace {

constexpr int window_timeout_ms = 20000;
// The editor's right-hand column (toolbar and panel); the preview fills the rest.
constexpr int editor_column_width = 494;

// The Saturation slider's row in that column: below the toolbar (64 high) and
// the input histogram (ending 142.5 down the panel), 400 further down.
constexpr int saturation_x_from_column = 241;
constexpr int saturation_y = 64 + 142 + 400 + 20;

// The editor's preview area, pixel by pixel.
std::vector<unsigned> preview_pixels(const host_window& window, host_window::handle editor)
{
    int width = 0, height = 0;
    std::vector<unsigned> shot = window.capture(editor, width, height);
    std::vector<unsigned> preview;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - editor_column_width; ++x)
            preview.push_back(shot[static_cast<std::size_t>(y * width + x)]);
    return preview;
}

// Colours in the editor's preview area: its black background alone, or a picture.
std::size_t preview_colours(const host_window& window, host_window::handle editor)
{
    std::vector<unsigned> preview = preview_pixels(window, editor);
    return std::set<unsigned>(preview.begin(), preview.end()).size();
}

// Polls until pred holds or the window timeout passes; the last answer.
template <class Pred>
bool eventually(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_timeout_ms);
    bool held = pred();
    while (!held && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held = pred();
    }
    return held;
}

// A host that renders the instance on several threads of its own, frame after
// frame, until it is stopped.
class busy_host {
public:
    busy_host(sim_host& host, instance& inst, int threads)
    {
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([this, &host, &inst] {
                frame out = frame::make(inst.input.width, inst.input.height, inst.input.bits);
                while (!stopping.load()) {
                    if (host.render_frame(&inst, out).err != PF_Err_NONE)
                        failures.fetch_add(1);
                    frames.fetch_add(1);
                }
            });
    }
    ~busy_host() { stop(); }

    void stop()
    {
        stopping.store(true);
        for (std::thread& w : workers)
            if (w.joinable())
                w.join();
    }

    std::atomic<long> frames{0};
    std::atomic<long> failures{0};

private:
    std::atomic<bool> stopping{false};
    std::vector<std::thread> workers;
};

class EditorSession : public plugin_test, public ::testing::WithParamInterface<application> {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            return;
        window = host_window::create("Host application", 100, 80, 1200, 700);
        ASSERT_TRUE(window) << "no display";
        start(GetParam());
        inst = host->create_instance();
        inst->input = test_frame(320, 180, 8, 3);
        ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    }

    // The host renders the instance's frame as the reference effect does with
    // the state it holds; the frame's bytes.
    std::vector<std::uint8_t> rendered_as(reference_effect& reference)
    {
        reference.frame_setup();
        frame expected = frame::make(inst->input.width, inst->input.height, 8);
        reference.render(inst->input, expected);
        frame out = frame::make(inst->input.width, inst->input.height, 8);
        EXPECT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        EXPECT_EQ(out.bytes, expected.bytes);
        return out.bytes;
    }

    // What the user of one session saw, and the command's result.
    struct previewed {
        command_result result;
        host_window::handle editor = 0;
        std::string title;
        std::size_t colours = 0;
    };

    // The options command of target while the user waits until the preview
    // shows the frame, then closes the editor.
    previewed session_until_preview(instance* target)
    {
        previewed seen;
        host_window::handle& editor = seen.editor;
        std::string& title = seen.title;
        std::size_t& colours = seen.colours;
        auto user = std::async(std::launch::async, [&] {
            editor = window->wait_for_child(window_timeout_ms);
            title = editor ? window->title_of(editor) : "";
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_timeout_ms);
            while (editor && (colours = preview_colours(*window, editor)) < 64 &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (editor) {
                window->request_close(editor);
                window->wait_until_closed(editor, window_timeout_ms);
            }
        });
        seen.result = host->do_dialog(target);
        user.get();
        return seen;
    }

    std::unique_ptr<host_window> window;
    instance* inst = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Hosts, EditorSession, aextest::both_applications, aextest::application_name);

TEST_P(EditorSession, ClosingTheEditorHandsTheHostTheAnalysisOfThePreview)
{
    reference_effect reference;
    const std::vector<std::uint8_t> before = state_of(host->handle_bytes(inst->sequence_data));
    ASSERT_TRUE(reference.apply(before));
    ASSERT_FALSE(reference.component->get_input_histogram().valid);

    const auto [r, editor, title, colours] = session_until_preview(inst);

    EXPECT_EQ(r.err, PF_Err_NONE);
    ASSERT_NE(editor, 0u) << "no editor window beside the host's";
    EXPECT_EQ(title, reference.component->get_vendor() + " - " + reference.component->get_name());
    EXPECT_FALSE(window->is_shown(editor));
    EXPECT_GE(colours, 64u) << "the preview never showed the frame";

    // "Histogram Ready" went on inside the plug-in and was written to the host.
    const int ready = host_index("Histogram Ready");
    EXPECT_EQ(inst->params[ready].u.bd.value, 1);
    bool written = false;
    for (const stream_write& w : inst->stream_writes)
        if (w.index == ready)
            written = w.value.one_d >= 1.0 && w.value.one_d <= 256.0;
    EXPECT_TRUE(written);

    // The flattened state holds the analysis: the project now renders as the
    // reference effect does with that state, and no longer passes frames through.
    const std::vector<std::uint8_t> after = state_of(host->handle_bytes(inst->sequence_data));
    ASSERT_TRUE(reference.apply(after));
    ASSERT_TRUE(reference.component->get_input_histogram().valid);
    EXPECT_NE(rendered_as(reference), inst->input.bytes);
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
}

TEST_P(EditorSession, AnalysingADuplicateLeavesTheOriginalAsItWas)
{
    const std::vector<std::uint8_t> original_record = host->save(inst);
    instance* copy = host->duplicate(inst);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(token_of(host->handle_bytes(copy->sequence_data)), token_of(original_record));

    const previewed seen = session_until_preview(copy);
    EXPECT_EQ(seen.result.err, PF_Err_NONE);
    ASSERT_NE(seen.editor, 0u) << "no editor window beside the host's";
    EXPECT_GE(seen.colours, 64u) << "the preview never showed the frame";

    // The copy holds the analysis...
    reference_effect reference;
    ASSERT_TRUE(reference.apply(state_of(host->handle_bytes(copy->sequence_data))));
    EXPECT_TRUE(reference.component->get_input_histogram().valid);
    EXPECT_EQ(copy->params[host_index("Histogram Ready")].u.bd.value, 1);
    // ...the original neither in its record nor in its picture.
    EXPECT_EQ(host->save(inst), original_record);
    EXPECT_EQ(inst->params[host_index("Histogram Ready")].u.bd.value, 0);
    reference_effect unanalysed;
    ASSERT_TRUE(unanalysed.apply(state_of(original_record)));
    const std::vector<std::uint8_t> original_picture = rendered_as(unanalysed);
    frame out = frame::make(copy->input.width, copy->input.height, 8);
    ASSERT_EQ(host->render_frame(copy, out).err, PF_Err_NONE);
    EXPECT_NE(out.bytes, original_picture);
}

TEST_P(EditorSession, ASessionOnARecordThatLostItsStateReachesTheProject)
{
    std::vector<std::uint8_t> damaged = host->save(inst);
    damaged.resize(16);
    const std::int32_t none = 0;
    std::memcpy(damaged.data() + 4, &none, 4);
    const std::uint64_t token = 0x600d;  // not the live instance's
    std::memcpy(damaged.data() + 8, &token, 8);
    command_result opened;
    instance* restored = host->open(damaged, &opened);
    ASSERT_EQ(opened.err, PF_Err_NONE);
    restored->input = inst->input;

    const previewed seen = session_until_preview(restored);
    EXPECT_EQ(seen.result.err, PF_Err_NONE);
    ASSERT_NE(seen.editor, 0u) << "no editor window beside the host's";
    reference_effect reference;
    ASSERT_TRUE(reference.apply(state_of(host->handle_bytes(restored->sequence_data))));
    EXPECT_TRUE(reference.component->get_input_histogram().valid) << "the analysis was lost";
    EXPECT_EQ(token_of(host->handle_bytes(restored->sequence_data)), token);
}

// Pixels of the preset menu's drawn list in the editor's picture.
std::size_t menu_list_pixels(const host_window& window, host_window::handle editor)
{
    int width = 0, height = 0;
    const std::vector<unsigned> shot = window.capture(editor, width, height);
    return test_support::preset_menu_list_pixels(shot, width, height);
}

// Preset entries whose files cannot be read, picked in the editor's own menu
// with the mouse and keys: each one gives the alert, the editor stays open
// and closing it hands the session's analysis to the host.
TEST_P(EditorSession, APresetThatCannotBeReadIsReportedAndTheSessionStillReachesTheProject)
{
    if (!test_support::require_display(test_support::display_need::input))
        return;
    namespace fs = std::filesystem;
    const fs::path presets = fs::path(std::getenv("HOME")) / "Quorvel" / "Plugin Presets" / "Tonvane";
    const fs::path elsewhere = fs::path(std::getenv("HOME")) / "elsewhere";
    std::error_code ec;
    fs::remove_all(presets, ec);
    fs::create_directories(presets);
    fs::create_directories(elsewhere);
    // Listed as "Pipe" then "X": one Down from the title, then one more.
    ASSERT_EQ(mkfifo((presets / "Pipe.json").c_str(), 0644), 0);
    fs::create_directory_symlink(elsewhere, presets / "X.json");

    // The notice as this tree's alert shows it.
    std::vector<unsigned> notice;
    test_support::show_alert("Tonvane", "Error loading preset", [&](unsigned long dialog) {
        int width = 0, height = 0;
        notice = window->capture(dialog, width, height);
    });
    ASSERT_FALSE(notice.empty());

    struct user_view {
        host_window::handle editor = 0;
        bool first_preview = false;
        int menus_opened = 0;
        std::vector<bool> alerts;  // each alert answered: did it show the notice
        bool open_after_alerts = false;
    } seen;
    auto user = std::async(std::launch::async, [&] {
        seen.editor = window->wait_for_child(window_timeout_ms);
        if (!seen.editor)
            return;
        seen.first_preview = eventually([&] { return preview_colours(*window, seen.editor) >= 64; });
        int width = 0, height = 0;
        window->capture(seen.editor, width, height);
        const int column = width - editor_column_width;
        const std::size_t closed = menu_list_pixels(*window, seen.editor);
        for (int entry = 0; entry < 2; ++entry) {
            // The list of the pick before has gone: the editor takes clicks again.
            if (!eventually([&] { return menu_list_pixels(*window, seen.editor) < closed + 200; }))
                break;
            window->click(seen.editor, column + test_support::menu_opener_x_from_column, test_support::menu_opener_y);
            if (!eventually([&] { return menu_list_pixels(*window, seen.editor) > closed + 1000; }))
                break;
            ++seen.menus_opened;
            window->press_key(seen.editor, XK_Down);
            window->press_key(seen.editor, XK_Return);
            const host_window::handle alert = window->wait_for_title("Tonvane", window_timeout_ms);
            if (!alert)
                break;
            seen.alerts.push_back(eventually([&] {
                int width = 0, height = 0;
                return window->capture(alert, width, height) == notice;
            }));
            window->press_key(alert, XK_Return);
            window->wait_until_closed(alert, window_timeout_ms);
        }
        seen.open_after_alerts = window->is_shown(seen.editor);
        window->request_close(seen.editor);
        window->wait_until_closed(seen.editor, window_timeout_ms);
    });
    const command_result r = host->do_dialog(inst);
    user.get();

    ASSERT_NE(seen.editor, 0u) << "no editor window beside the host's";
    EXPECT_TRUE(seen.first_preview) << "the preview never showed the frame";
    EXPECT_EQ(seen.menus_opened, 2) << "the preset menu did not open";
    EXPECT_EQ(seen.alerts, (std::vector<bool>{true, true})) << "not the notice \"Error loading preset\"";
    EXPECT_TRUE(seen.open_after_alerts) << "the editor went away";
    EXPECT_FALSE(window->is_shown(seen.editor));
    EXPECT_EQ(r.err, PF_Err_NONE);

    // The session reached the project: "Histogram Ready" on, the analysis in the record.
    EXPECT_EQ(inst->params[host_index("Histogram Ready")].u.bd.value, 1);
    reference_effect reference;
    ASSERT_TRUE(reference.apply(state_of(host->handle_bytes(inst->sequence_data))));
    EXPECT_TRUE(reference.component->get_input_histogram().valid) << "the analysis was lost";
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
    // Both files are as they were.
    EXPECT_TRUE(fs::is_fifo(presets / "Pipe.json"));
    EXPECT_TRUE(fs::is_symlink(presets / "X.json"));
    fs::remove_all(presets, ec);
    fs::remove_all(elsewhere, ec);
}

} // namespace

namespace {

float parameter_value(reference_effect& reference, const char* name)
{
    return reference.component->get_parameter(std::string(name))->get_param_value().value.f;
}

// What a user sees and does in the session while the host renders on.
struct session_user {
    host_window::handle editor = 0;
    bool first_preview = false;
    bool edit_previewed = false;
    bool host_rendered_meanwhile = false;
};

TEST_P(EditorSession, HostRendersDuringTheSessionLeaveItsAnalysisAndEditsToTheHostAtTheEnd)
{
    if (!test_support::require_display(test_support::display_need::input))
        return;
    reference_effect reference;
    ASSERT_TRUE(reference.apply(state_of(host->handle_bytes(inst->sequence_data))));
    ASSERT_FALSE(reference.component->get_input_histogram().valid);

    busy_host renders(*host, *inst, 3);
    session_user seen;
    auto user = std::async(std::launch::async, [&] {
        seen.editor = window->wait_for_child(window_timeout_ms);
        if (!seen.editor)
            return;
        seen.first_preview = eventually([&] { return preview_colours(*window, seen.editor) >= 64; });
        // The wheel over the Saturation slider; the preview shows the edit.
        const std::vector<unsigned> before = preview_pixels(*window, seen.editor);
        int width = 0, height = 0;
        window->capture(seen.editor, width, height);
        const int x = width - editor_column_width + saturation_x_from_column;
        if (window->turn_wheel(seen.editor, x, saturation_y, 3))
            seen.edit_previewed = eventually([&] { return preview_pixels(*window, seen.editor) != before; });
        const long frames = renders.frames.load();
        seen.host_rendered_meanwhile = eventually([&] { return renders.frames.load() > frames + 3; });
        window->request_close(seen.editor);
        window->wait_until_closed(seen.editor, window_timeout_ms);
    });
    command_result r = host->do_dialog(inst);
    user.get();
    renders.stop();

    EXPECT_EQ(r.err, PF_Err_NONE);
    ASSERT_NE(seen.editor, 0u) << "no editor window beside the host's";
    EXPECT_TRUE(seen.first_preview) << "the preview never showed the frame";
    EXPECT_TRUE(seen.edit_previewed) << "the wheel over the Saturation slider changed no preview";
    EXPECT_TRUE(seen.host_rendered_meanwhile) << "the host's renders stalled while the editor was open";
    EXPECT_EQ(renders.failures.load(), 0);

    // The host holds the session's values: "Histogram Ready" on, the slider's new Saturation.
    EXPECT_EQ(inst->params[host_index("Histogram Ready")].u.bd.value, 1);
    const double saturation = inst->params[host_index("Saturation")].u.fs_d.value;
    EXPECT_NE(saturation, 100.0) << "the edit never reached the host";

    // The flattened state holds the session's analysis and the same Saturation.
    ASSERT_TRUE(reference.apply(state_of(host->handle_bytes(inst->sequence_data))));
    EXPECT_TRUE(reference.component->get_input_histogram().valid) << "the analysis was lost";
    EXPECT_EQ(static_cast<double>(parameter_value(reference, "Saturation")), saturation);

    // Renders after the session draw with it.
    rendered_as(reference);
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
}

} // namespace
