// The built plug-in with its real editor, on a private X server: the options
// command opens the editor beside the host's window, the first preview is
// analysed, and closing the window hands the analysis to the host.

#include "aex_host/host_window.h"
#include "aex_test_support.h"

#include <chrono>
#include <future>
#include <set>
#include <thread>

using namespace aexsim;
using namespace aextest;

namespace {

constexpr int window_timeout_ms = 20000;
// The editor's right-hand column (toolbar and panel); the preview fills the rest.
constexpr int editor_column_width = 494;

// Colours in the editor's preview area: its black background alone, or a picture.
std::size_t preview_colours(const host_window& window, host_window::handle editor)
{
    int width = 0, height = 0;
    std::vector<unsigned> shot = window.capture(editor, width, height);
    std::set<unsigned> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - editor_column_width; ++x)
            colours.insert(shot[static_cast<std::size_t>(y * width + x)]);
    return colours.size();
}

class EditorSession : public plugin_test, public ::testing::WithParamInterface<application> {
protected:
    void SetUp() override
    {
        window = host_window::create("Host application", 100, 80, 1200, 700);
        ASSERT_TRUE(window) << "no display";
        start(GetParam());
        inst = host->create_instance();
        inst->input = test_frame(320, 180, 8, 3);
        ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    }

    std::unique_ptr<host_window> window;
    instance* inst = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Hosts, EditorSession,
                         ::testing::Values(application::after_effects, application::premiere_pro),
                         [](const auto& info) {
                             return info.param == application::after_effects ? "AfterEffects" : "Premiere";
                         });

TEST_P(EditorSession, ClosingTheEditorHandsTheHostTheAnalysisOfThePreview)
{
    reference_effect reference;
    const std::vector<std::uint8_t> before = state_of(host->handle_bytes(inst->sequence_data));
    ASSERT_TRUE(reference.apply(before));
    ASSERT_FALSE(reference.component->get_input_histogram().valid);

    // The user waits until the preview shows the frame, then closes the editor.
    std::size_t colours = 0;
    auto user = std::async(std::launch::async, [&] {
        host_window::handle editor = window->wait_for_child(window_timeout_ms);
        std::pair<std::string, host_window::handle> seen{editor ? window->title_of(editor) : "", editor};
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_timeout_ms);
        while (editor && (colours = preview_colours(*window, editor)) < 64 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (editor) {
            window->request_close(editor);
            window->wait_until_closed(editor, window_timeout_ms);
        }
        return seen;
    });
    command_result r = host->do_dialog(inst);
    auto [title, editor] = user.get();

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
    reference.frame_setup();
    frame expected = frame::make(inst->input.width, inst->input.height, 8);
    reference.render(inst->input, expected);
    frame out = frame::make(inst->input.width, inst->input.height, 8);
    ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
    EXPECT_EQ(out.bytes, expected.bytes);
    EXPECT_NE(out.bytes, inst->input.bytes);
    EXPECT_EQ(host->handle_locks(inst->sequence_data), 0);
}

} // namespace
