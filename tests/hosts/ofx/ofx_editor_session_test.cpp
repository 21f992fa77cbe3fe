// The editor session in-process on a private X server: preview sets and the
// fast-set rule, the loop with its worker (full and fast passes, events on
// the main thread, a real close), and the ways a session ends early.

#include "session_doubles.h"

#include "ofxhost/host_window.h"
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace tonvane_ofx {
// The session makes its component through this function; here it returns the recording double, so
// the tests can read the events it received.
std::shared_ptr<qv1::icomponent_v1> make_effect_component() { return std::make_shared<session_test::recording_component>(); }
} // namespace tonvane_ofx

namespace {

using namespace session_test;
using tonvane_ofx::editor_frame;
using tonvane_ofx::preview_set;

// Input width and height, the cap on the long side, and the size expected back.
struct size_case {
    std::size_t width, height, limit, expected_width, expected_height;
};

TEST(PreviewSize, LongSideIsCappedAndTheAspectKept)
{
    // Traced cases: 7680x4320 capped at 3840 becomes 3840x2160, and 1000x3000 at 1500 becomes
    // 500x1500. Frames already within the cap are unchanged, and a zero width or height gives 0x0.
    const size_case cases[] = {
        {1920, 1080, 3840, 1920, 1080}, {7680, 4320, 3840, 3840, 2160}, {1000, 3000, 3840, 1000, 3000},
        {1000, 3000, 1500, 500, 1500},  {3840, 2160, 1920, 1920, 1080}, {500, 500, 200, 200, 200},
        {0, 100, 3840, 0, 0},           {100, 0, 3840, 0, 0},
    };
    for (const auto& c : cases) {
        const auto size = tonvane_ofx::preview_size_for(c.width, c.height, c.limit);
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height << " at " << c.limit;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height << " at " << c.limit;
    }
}

// Sets made from real frames, rows upwards and downwards in memory.
TEST(PreparePreviewImages, MakesThreeEqualFloatImagesOfTheReducedFrame)
{
    // The last case caps 64x32 at 32, so the expected set is 32x16.
    const size_case cases[] = {{1920, 1080, 3840, 1920, 1080}, {1000, 3000, 3840, 1000, 3000},
                               {1000, 3000, 1500, 500, 1500},  {64, 32, 32, 32, 16}};
    for (const auto& c : cases) {
        frame_buffer upwards(static_cast<int>(c.width), static_cast<int>(c.height));
        // The same picture with its rows stored top first: negative row bytes.
        std::vector<std::uint8_t> flipped(upwards.bytes.size());
        // This assumes frame_buffer rows are packed at four bytes per pixel, with the first stored
        // row at the bottom of the picture.
        const std::size_t row = c.width * 4;
        for (std::size_t y = 0; y < c.height; ++y)
            std::memcpy(&flipped[(c.height - 1 - y) * row], &upwards.bytes[y * row], row);
        // The flipped copy is the same picture. The data points at its last stored row, and a
        // negative stride steps toward lower addresses, so both frames describe identical pixels.
        editor_frame downwards = upwards.frame;
        downwards.data = &flipped[(c.height - 1) * row];
        downwards.row_bytes = -static_cast<std::ptrdiff_t>(row);

        preview_set a, b;
        tonvane_ofx::PreparePreviewImages(upwards.frame, a, c.limit);
        tonvane_ofx::PreparePreviewImages(downwards, b, c.limit);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.limit);
        ASSERT_TRUE(a.complete());
        ASSERT_TRUE(b.complete());
        // Each of the three images must have the reduced size, float ARGB, the bottom-up flag and
        // its own data. They must be distinct buffers holding equal bytes, and both memory orders
        // must give the same source.
        for (const auto* image : {a.source.get(), a.processed.get(), a.shown.get()}) {
            EXPECT_EQ(image->width, c.expected_width);
            EXPECT_EQ(image->height, c.expected_height);
            EXPECT_EQ(image->format, qv1::image_format_argb_float);
            EXPECT_NE(image->bottom_up, 0);
            EXPECT_TRUE(image->owns_data);
        }
        EXPECT_NE(a.source->data, a.processed->data);
        EXPECT_NE(a.processed->data, a.shown->data);
        // The comparison covers the whole image: row bytes times height.
        const std::size_t bytes = a.source->row_bytes * a.source->height;
        EXPECT_EQ(std::memcmp(a.source->data, a.processed->data, bytes), 0);
        EXPECT_EQ(std::memcmp(a.source->data, a.shown->data, bytes), 0);
        EXPECT_EQ(std::memcmp(a.source->data, b.source->data, bytes), 0);

        // Logical row 0 is the frame's top: green near 1 there, near 0 at the bottom;
        // red runs left to right; alpha comes first.
        const auto* top = reinterpret_cast<const qv1::argb_float*>(a.source->row(0));
        const auto* bottom = reinterpret_cast<const qv1::argb_float*>(a.source->row(a.source->height - 1));
        EXPECT_GT(top[0].green, 0.9f);
        EXPECT_LT(bottom[0].green, 0.1f);
        EXPECT_LT(top[0].red, 0.1f);
        EXPECT_GT(top[a.source->width - 1].red, 0.9f);
        EXPECT_FLOAT_EQ(top[0].alpha, 1.f);
        EXPECT_NEAR(top[0].blue, 64.f / 255.f, 1e-6f);
    }
}

TEST(PreparePreviewImages, AFrameWithoutPixelsLeavesTheSetIncomplete)
{
    // First a complete set is made. The later calls prove that a zero-height frame or null data
    // empties the set instead of leaving the old images.
    frame_buffer f(8, 8);
    preview_set set;
    tonvane_ofx::PreparePreviewImages(f.frame, set, 3840);
    ASSERT_TRUE(set.complete());
    editor_frame empty = f.frame;
    empty.bounds = {0, 0, 8, 0};
    tonvane_ofx::PreparePreviewImages(empty, set, 3840);
    EXPECT_FALSE(set.complete());
    empty = f.frame;
    empty.data = nullptr;
    tonvane_ofx::PreparePreviewImages(empty, set, 3840);
    EXPECT_FALSE(set.complete());
}

TEST(FastPreviewSet, LongSideFollowsTheFirstFullPassTime)
{
    struct fast_case {
        long long ms;
        // Traced: 60 ms or less, including 0, keeps the full set. 200 ms on 3840 gives 1920 in
        // either orientation, and 61 ms gives 3840 itself. 1000 ms gives 240, 200 ms on 64x32
        // gives 32, and a huge time still gives 1, not 0.
        std::size_t width, height, expected;  // 0: the full set itself
    };
    const fast_case cases[] = {
        {50, 3840, 2160, 0},     {60, 3840, 2160, 0},    {0, 3840, 2160, 0},
        {200, 3840, 2160, 1920}, {200, 2160, 3840, 1920}, {61, 3840, 2160, 3840},
        {1000, 3840, 2160, 240}, {200, 64, 32, 32},       {1000000, 3840, 2160, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tonvane_ofx::fast_preview_long_side(c.ms, c.width, c.height), c.expected)
            << c.ms << " ms on " << c.width << "x" << c.height;
}

TEST(PreviewRows, EveryPixelOfTheRowGoesThroughTheComponent)
{
    frame_buffer f(16, 4);
    preview_set set;
    tonvane_ofx::PreparePreviewImages(f.frame, set, 3840);
    ASSERT_TRUE(set.complete());
    recording_component c;
    // Only row 1 is processed. The recording component halves red, and the other rows must still
    // equal the source, because processed starts as a copy of it.
    tonvane_ofx::PreviewRows(c, *set.source, *set.processed, 1);
    for (std::size_t y = 0; y < 4; ++y) {
        const auto* in = reinterpret_cast<const qv1::argb_float*>(set.source->row(y));
        const auto* out = reinterpret_cast<const qv1::argb_float*>(set.processed->row(y));
        for (std::size_t x = 0; x < 16; ++x)
            EXPECT_EQ(out[x].red, y == 1 ? in[x].red * 0.5f : in[x].red) << x << "," << y;
    }
}

// ---- the session ---------------------------------------------------------------

class EditorSession : public testing::Test {
protected:
    void SetUp() override
    {
        // These tests need an X display. Each one gets a fresh host window as the parent the
        // editor is embedded in.
        if (!platform::has_display())
            GTEST_SKIP() << "no display";
        parent = std::make_unique<ofxhost::host_window>("Host");
        ASSERT_NE(parent->handle(), 0u);
    }

    void* parent_pointer() const { return qv1::window_pointer_of(parent->handle()); }

    // Closes the editor like the window manager's close button once `done`
    // holds; gives up after about a minute so a broken session cannot hang.
    static std::function<void()> close_when(recording_component& c, std::function<bool()> done)
    {
        // The mutable sent flag makes the close request go out at most once. Nothing happens until
        // the component has made its view, and more than 2400 idles forces the close.
        return [&c, done, sent = false]() mutable {
            if (sent || !c.view_made)
                return;
            if (done() || c.idles > 2400) {
                sent = true;
                ofxhost::request_close(c.view_made->native());
            }
        };
    }

    std::unique_ptr<ofxhost::host_window> parent;
};

TEST_F(EditorSession, FullAndFastPassesReachTheComponentOnTheMainThreadUntilTheWindowIsClosed)
{
    log_lines log;
    instance i(parent_pointer());
    recording_component& c = *i.component;
    c.first_setup_ms = 200;  // the first full pass takes long enough to call for a smaller fast set
    frame_buffer f(64, 32);

    const auto main_thread = std::this_thread::get_id();
    int stage = 0;
    int mark = 0;
    std::vector<unsigned long> children;
    std::string title;
    bool closed = false;
    // The script is polled over and over during the loop and moves through stages. Dragging with a
    // new gain should bring fast passes, and releasing with another gain should bring a full pass
    // at width 64.
    c.script = [&] {
        if (c.idles > 2400 && !closed) {  // about a minute: give up
            closed = true;
            ofxhost::request_close(c.view_made->native());
        }
        const auto events = c.events();
        switch (stage) {
        case 0:  // the first full pass has been delivered: start dragging
            if (c.count(qv1::event_render) >= 1) {
                children = parent->children();
                title = ofxhost::window_title(c.view_made->native());
                c.view_made->dragging = true;
                c.set_gain(2.f);
                mark = static_cast<int>(events.size());
                stage = 1;
            }
            break;
        case 1:  // three passes while dragging: let go
            if (std::count_if(events.begin() + mark, events.end(),
                              [](const seen_event& e) { return e.type == qv1::event_render; }) >= 3) {
                c.view_made->dragging = false;
                c.set_gain(3.f);
                mark = static_cast<int>(events.size());
                stage = 2;
            }
            break;
        case 2:  // a full pass after the drag: close
            // An input width of 64 marks a full-size pass, since fast passes use a smaller set.
            if (std::any_of(events.begin() + mark, events.end(), [](const seen_event& e) {
                    return e.type == qv1::event_render && e.input_width == 64;
                })) {
                closed = true;
                ofxhost::request_close(c.view_made->native());
                stage = 3;
            }
            break;
        default:
            break;
        }
    };
    // RunGUILoop blocks until the editor window has been closed, so every check below sees the
    // finished session.
    tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
    ASSERT_EQ(stage, 3) << "the session did not go through its passes";

    // A child of the host's window, titled vendor - name.
    EXPECT_NE(std::find(children.begin(), children.end(), c.view_made->native()), children.end());
    EXPECT_EQ(title, "Quorvel - Tonvane");
    // Closed for good: view shut, window gone.
    EXPECT_FALSE(c.view_made->is_open());
    EXPECT_TRUE(parent->children().empty());

    // The first event must be the render set-up with the full 64x32 input.
    const auto events = c.events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].type, qv1::event_render_setup);
    EXPECT_EQ(events[0].input_width, 64u);
    EXPECT_EQ(events[0].input_height, 32u);
    // The fast set's size follows the first full pass's measured time, which
    // is the set-up's pause or longer on a busy machine: no larger than that
    // pause alone calls for, and one size for every fast pass.
    const std::size_t fast_bound = tonvane_ofx::fast_preview_long_side(c.first_setup_ms, 64, 32);
    ASSERT_GT(fast_bound, 0u);
    ASSERT_LT(fast_bound, 64u);
    int fast = 0;
    std::size_t fast_width = 0;
    for (const auto& e : events) {
        EXPECT_EQ(e.thread, main_thread) << "event " << e.type;
        switch (e.type) {
        case qv1::event_render_setup:
            EXPECT_TRUE(e.has_input);
            EXPECT_FALSE(e.has_output);
            break;
        case qv1::event_render:
            ASSERT_TRUE(e.has_input && e.has_output);
            EXPECT_EQ(e.output_width, e.input_width);
            EXPECT_EQ(e.output_height, e.input_height);
            EXPECT_TRUE(e.output_is_processed_input);
            // A width under 64 is a fast pass. It keeps the frame's 2:1 aspect, stays within the
            // bound for 200 ms, and uses one width for every fast pass.
            if (e.input_width < 64) {
                EXPECT_LE(e.input_width, fast_bound);
                EXPECT_EQ(e.input_height, e.input_width / 2);
                if (fast_width == 0)
                    fast_width = e.input_width;
                EXPECT_EQ(e.input_width, fast_width);
                ++fast;
            } else {
                EXPECT_EQ(e.input_width, 64u);
            }
            break;
        default:
            EXPECT_FALSE(e.has_input || e.has_output);
            break;
        }
    }
    EXPECT_GE(fast, 3);
    // Each render must be followed by a set-down, so the counts match.
    EXPECT_EQ(c.count(qv1::event_render), c.count(qv1::event_render_setdown));

    EXPECT_EQ(log.count("Obtained size: 300, 200"), 1);
    EXPECT_EQ(log.count("GUI window: before open."), 1);
    EXPECT_EQ(log.count("GUI window: open."), 1);
    EXPECT_EQ(log.count("GUI window: begin modal."), 1);
    EXPECT_EQ(log.count("even render."), c.count(qv1::event_render));
    // The edits wait for the render's write-back.
    EXPECT_EQ(i.host->pop_dirty_param(), 0);
    EXPECT_EQ(i.host->pop_dirty_param(), -1);
}

TEST_F(EditorSession, WithoutChangesOnlyTheFirstPassRuns)
{
    instance i(parent_pointer());
    recording_component& c = *i.component;
    frame_buffer f(40, 40);
    // This records the idle of the first render and closes ten idles later. With no edits in
    // between, only one set-up and one render may happen.
    int idles_after_first = -1;
    c.script = close_when(c, [&] {
        if (idles_after_first < 0 && c.count(qv1::event_render) >= 1)
            idles_after_first = c.idles;
        return idles_after_first >= 0 && c.idles > idles_after_first + 10;
    });
    tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
    EXPECT_EQ(c.count(qv1::event_render_setup), 1);
    EXPECT_EQ(c.count(qv1::event_render), 1);
}

TEST_F(EditorSession, ClosingWhileAPassRunsLetsThePassFinishAndDropsItsTask)
{
    log_lines log;
    instance i(parent_pointer());
    recording_component& c = *i.component;
    frame_buffer f(64, 64);
    int stage = 0;
    std::thread user;
    c.script = [&] {
        // After the first render, held_rows makes the next pass block in its rows once a new gain
        // starts it.
        if (stage == 0 && c.count(qv1::event_render) == 1) {
            c.held_rows = true;
            c.set_gain(2.f);
            stage = 1;
        } else if (stage == 1 && c.held_rows_started) {
            // Close while the rows are held; let them go once the window is
            // gone, that is once the loop has seen the close.
            ofxhost::request_close(c.view_made->native());
            // This thread waits up to about five seconds for the editor window to leave the
            // parent, then lets the held rows go, so the worker finishes only after the close was
            // seen.
            user = std::thread([&] {
                for (int n = 0; n < 500 && !parent->children().empty(); ++n)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                c.release_rows = true;
            });
            stage = 2;
        } else if (c.idles > 2400 && stage < 2) {
            ofxhost::request_close(c.view_made->native());
            stage = 3;
        }
    };
    tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
    // The helper thread uses this test's locals, so it is joined before the checks and before they
    // go out of scope.
    if (user.joinable())
        user.join();
    ASSERT_EQ(stage, 2);
    // The worker ran the pass to its end before the session returned...
    EXPECT_EQ(c.held_rows_done.load(), 64);
    // ...and its events 6 and 7 were never sent.
    EXPECT_EQ(c.count(qv1::event_render_setup), 2);
    EXPECT_EQ(c.count(qv1::event_render), 1);
    EXPECT_EQ(c.count(qv1::event_render_setdown), 1);
    EXPECT_EQ(log.count("even render."), 1);
    EXPECT_FALSE(c.view_made->is_open());
}

TEST_F(EditorSession, AFailureEndsTheSessionAsACloseWould)
{
    struct failure_case {
        const char* name;
        bool in_setup;
        const char* line;
    };
    const failure_case cases[] = {
        {"frame set-up on the main thread", true, "Exception in editor session: setup failed"},
        {"rows on the worker", false, "Exception in preview worker: a preview row failed"},
    };
    for (const auto& fc : cases) {
        SCOPED_TRACE(fc.name);
        log_lines log;
        instance i(parent_pointer());
        recording_component& c = *i.component;
        c.throw_on_setup = fc.in_setup;
        c.throw_in_rows = !fc.in_setup;
        // Because done never holds, only the 2400-idle timeout could close the window. Fewer idles
        // therefore proves the failure itself ended the session.
        c.script = close_when(c, [] { return false; });  // only the time-out closes it
        frame_buffer f(32, 32);
        tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
        EXPECT_EQ(log.count(fc.line), 1);
        EXPECT_LT(c.idles, 2400);
        ASSERT_TRUE(c.view_made);
        EXPECT_FALSE(c.view_made->is_open());
        EXPECT_TRUE(parent->children().empty());
        EXPECT_EQ(c.count(qv1::event_render), 0);
    }
}

TEST_F(EditorSession, AnEditorEventThatThrowsLeavesTheSessionOpenUntilItIsClosed)
{
    log_lines log;
    instance i(parent_pointer());
    recording_component& c = *i.component;
    frame_buffer f(16, 16);
    // At idle 1 an event of the editor (a timer, as the toolkit's menus and
    // controls use) is set to throw once; the user closes the editor three
    // idles after it did.
    bool fired = false;
    int fired_at = -1;
    platform::timer_id timer = 0;
    auto close = close_when(c, [&] { return fired_at >= 0 && c.idles >= fired_at + 3; });
    c.script = [&] {
        if (c.idles == 1)
            timer = platform::add_timer(1, [&] {
                platform::remove_timer(timer);
                fired = true;
                throw std::runtime_error("cannot read preset");
            });
        if (fired && fired_at < 0)
            fired_at = c.idles;
        close();
    };
    tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
    ASSERT_TRUE(fired);
    EXPECT_GE(c.idles, fired_at + 3) << "the session ended with the event";
    EXPECT_EQ(log.count("Exception in editor session: cannot read preset"), 0);
    EXPECT_EQ(log.count("Uncaught exception in a timer: cannot read preset"), 1);
    ASSERT_TRUE(c.view_made);
    EXPECT_FALSE(c.view_made->is_open());
    EXPECT_TRUE(parent->children().empty());
}

TEST_F(EditorSession, WithoutParentOrViewNothingOpens)
{
    {
        log_lines log;
        // A null parent is logged and no view is made. With no_view, the view has no window, so it
        // is logged and the open step never starts.
        instance i(nullptr);
        frame_buffer f(8, 8);
        tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
        EXPECT_EQ(log.count("No parent window handle."), 1);
        EXPECT_FALSE(i.component->view_made);
    }
    {
        log_lines log;
        instance i(parent_pointer());
        i.component->no_view = true;
        frame_buffer f(8, 8);
        tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
        EXPECT_EQ(log.count("No view window handle."), 1);
        EXPECT_EQ(log.count("GUI window: before open."), 0);
    }
    // After both sessions, the host window has no children left.
    EXPECT_TRUE(parent->children().empty());
}

} // namespace
