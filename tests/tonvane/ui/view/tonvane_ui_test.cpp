// The whole editor on the real effect, opened as an adapter opens it: in a
// window of the window factory on a private X server, idled by a loop, fed by
// preview passes, and used with real pointer events (XTest).

#include "tonvane_ui.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>

#include "CQVButton.h"
#include "CQVHistogram.h"
#include "CQVPluginToolbar.h"
#include "CQVScrollView.h"
#include "platform/event_loop.h"
#include "reference_image.h"
#include "shared/chost_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/image.h"
#include "shared/ui/window.h"
#include "test_display.h"
#include "window_image.h"
#include "tonvane/tonvane.h"
#include "widgets/view_hiding.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cscrollview.h"
#include "vstgui/lib/cvstguitimer.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace VSTGUI;
using qv1::tonvane_ui;

// The host's language is set by each test, and every parameter id the effect reports as changed is
// recorded.
class language_host : public qv1::chost_v1 {
public:
    using chost_v1::chost_v1;
    qv1::language_id get_language() const override { return language; }
    // Which parameters changed inside the plug-in (event 3), as an adapter would write them back.
    void notify(qv1::event e) override
    {
        // Only parameter-change events are recorded. Every event, recorded or not, still reaches
        // chost_v1::notify, so the host behaves as it normally would.
        if (e.type == qv1::event_parameter_changed)
            changed_inside.push_back(e.id);
        chost_v1::notify(e);
    }
    qv1::language_id language = 0;
    std::vector<qv1::uid> changed_inside;
};

// A daylight scene with a warm cast: sky, ground and a bright disc.
std::shared_ptr<qv1::image> scene(std::size_t w = 320, std::size_t h = 180)
{
    // The picture is an ARGB float image, and its default size is 320 by 180.
    auto picture = std::make_shared<qv1::image>();
    picture->allocate(w, h, qv1::image_format_argb_float);
    for (std::size_t y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<qv1::argb_float*>(picture->row(y));
        for (std::size_t x = 0; x < w; ++x) {
            // fx and fy run from 0 at the left and top to 1 at the right and bottom edges.
            const float fx = float(x) / float(w - 1), fy = float(y) / float(h - 1);
            float r, g, b;
            // Sky above rolling hills.
            const float hill = 0.6f + 0.05f * std::sin(fx * 9.f) + 0.03f * std::sin(fx * 23.f + 1.f);
            if (fy < hill) {
                r = 0.35f + 0.3f * fy;
                g = 0.5f + 0.25f * fy;
                b = 0.85f - 0.2f * fy;
            } else {
                // t goes from 0 at the horizon to 1 at the bottom edge, so the ground darkens
                // downwards.
                const float t = (fy - hill) / (1.f - hill);
                r = 0.42f - 0.25f * t + 0.08f * fx;
                g = 0.38f - 0.2f * t;
                b = 0.16f - 0.1f * t;
            }
            // The 3.2 weight on dx makes the disc round in pixels at 320 by 180. glow reaches 0 at
            // dx of about 0.061 (about 19.6 px across 319) and at dy of about 0.11 (about 19.6 px
            // across 179).
            const float dx = fx - 0.72f, dy = fy - 0.25f;
            const float disc = dx * dx * 3.2f + dy * dy;
            const float glow = std::max(0.f, 1.f - disc / 0.012f);
            // Inside the disc each channel blends towards a near-white, fully so at the centre
            // where glow is 1.
            r += (0.97f - r) * glow;
            g += (0.95f - g) * glow;
            b += (0.85f - b) * glow;
            // Fixed grain, so that the levels spread as in a photograph.
            const std::uint32_t hash = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u);
            // The top 12 bits of the product give 0 to 4095. Dividing by 4096 and subtracting 0.5
            // gives -0.5 to just under 0.5, and scaling gives a grain of about ±0.0175.
            const float grain = (float((hash * 2654435761u) >> 20) / 4096.f - 0.5f) * 0.035f;
            // The different lifts and gains give the picture its warm cast. For example, v 0.5
            // without grain becomes 0.53 in red but 0.37 in blue.
            const auto cast = [grain](float v, float lift, float gain) {
                return std::clamp(lift + gain * (v + grain), 0.f, 1.f);
            };
            // The channel order is alpha, red, green, blue, with alpha always 1.
            px[x] = {1.f, cast(r, 0.08f, 0.9f), cast(g, 0.05f, 0.85f), cast(b, 0.02f, 0.7f)};
        }
    }
    return picture;
}

struct screen_case {
    int screen_width, screen_height;
    int editor_width, editor_height;
};

// Each test gets a fresh effect and host, and at most one editor window on the test X server.
class editor_window : public testing::Test {
protected:
    void SetUp() override
    {
        // When no display with input is available, SetUp returns early and TearDown does nothing.
        display = test_support::require_display(test_support::display_need::input);
        if (!display)
            return;
        setResourcePath(TONVANE_RESOURCE_DIR);
        effect = std::make_shared<qv1::tonvane>();
        host = std::make_shared<language_host>(effect);
        // The effect must be initialized with its host before a view is created or a preview pass
        // runs.
        effect->initialize(host);
    }

    void TearDown() override
    {
        if (!display)
            return;
        // Buttons 1 to 3 and Alt are released so that a test that failed mid-gesture leaves
        // nothing pressed for the next test on the same server.
        for (unsigned button = 1; button <= 3; ++button)
            XTestFakeButtonEvent(display, button, False, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Alt_L), False, CurrentTime);
        // The order is: close the view, then drop the window, then terminate the effect. The
        // monitors are then restored to the 3840 by 1080 layout that open uses by default.
        if (ui)
            ui->close();
        ui.reset();
        window.reset();
        effect->terminate();
        test_support::set_monitors({{0, 0, 3840, 1080}});
        XSync(display, False);
        // Flushing and pumping here handles the X events left over from this test before the next
        // one starts.
        platform::pump_events(0);
    }

    // What an adapter does when the user asks for the editor.
    void open(int screen_width = 3840, int screen_height = 1080)
    {
        // The monitors are set before the view is created, so the editor's size follows the
        // screen, as LayoutFollowsTheScreen checks.
        ASSERT_TRUE(test_support::set_monitors({{0, 0, screen_width, screen_height}}));
        auto view = effect->create_view();
        ui = std::dynamic_pointer_cast<tonvane_ui>(view);
        ASSERT_TRUE(ui) << "the effect makes the editor";
        // The window is sized to the view's rectangle. On this platform the frame's platform
        // representation is the X window that XTest events and screenshots use.
        window = qv1::window_factory::get_instance("").create_window(view->get_rect(), "Quorvel - Tonvane", nullptr);
        ASSERT_TRUE(window);
        ASSERT_TRUE(view->open(window));
        window->begin_modal();
        ASSERT_TRUE(ui->getFrame() && ui->getFrame()->isOpen());
        frame_window = reinterpret_cast<Window>(ui->getFrame()->getPlatformFrame()->getPlatformRepresentation());
        // The test waits until the server reports the window as viewable, then idles another 100
        // ms before any pointer event or screenshot.
        ASSERT_TRUE(run_until([&] {
            XWindowAttributes wa;
            return XGetWindowAttributes(display, frame_window, &wa) && wa.map_state == IsViewable;
        }));
        run_for(100);
    }

    // The adapter's editor loop: idle until pred holds or max_ms have passed.
    bool run_until(const std::function<bool()>& pred, int max_ms = 2000)
    {
        // pred is checked before each idle. XSync sends the pending XTest events to the server and
        // waits for it before the editor idles.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            XSync(display, False);
            ui->idle();
        }
        return true;
    }
    // The predicate is never true, so this idles for the full time. The false result is ignored.
    void run_for(int ms) { run_until([] { return false; }, ms); }

    // One preview pass as the adapters run it: set-up with the input, every
    // pixel through the component, then the render event with both images.
    void preview_pass(const std::shared_ptr<qv1::image>& in)
    {
        // The order matters: set-up with the input, then every pixel through the effect, then the
        // render event with the input and the output.
        effect->notify(qv1::event(qv1::event_render_setup, qv1::invalid_id, in));
        auto out = std::make_shared<qv1::image>();
        out->allocate(in->width, in->height, qv1::image_format_argb_float);
        for (std::size_t y = 0; y < in->height; ++y) {
            const auto* src = reinterpret_cast<const qv1::argb_float*>(in->row(y));
            auto* dst = reinterpret_cast<qv1::argb_float*>(out->row(y));
            for (std::size_t x = 0; x < in->width; ++x)
                effect->process_pixel(int(x), int(y), src[x], dst[x]);
        }
        effect->notify(qv1::event(qv1::event_render, qv1::invalid_id, in, out));
    }

    // The slider is found by its title, and the result is nullptr when no row matches. Callers
    // dereference it directly, so the name must exist.
    qv1::CQVRoundedGreySlider* slider(const char* name)
    {
        for (const auto& row : ui->getSliderRows())
            if (row.slider && row.slider->title == name)
                return row.slider;
        return nullptr;
    }
    qv1::CQVPluginToolbar* toolbar()
    {
        // Only the frame's direct children are searched.
        for (uint32_t i = 0; i < ui->getFrame()->getNbViews(); ++i)
            if (auto* tb = dynamic_cast<qv1::CQVPluginToolbar*>(ui->getFrame()->getView(i)))
                return tb;
        return nullptr;
    }
    float value(const char* name)
    {
        // The cast assumes the named parameter is a continuous one.
        return std::static_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string(name)))
            ->get_value();
    }
    // Only the boolean member of the parameter value is read, so name must be a boolean parameter.
    bool flag(const char* name) { return effect->get_parameter(std::string(name))->get_param_value().value.b; }

    // A point given in the coordinates of view's parent, on the frame.
    CPoint on_frame(CView* view, CPoint p) { return view->localToFrame(p); }
    // XTest moves the pointer in root-window coordinates, so the frame point is first translated
    // through the frame's X window. The editor then idles for 30 ms to handle the motion.
    void move_to(CPoint frame_point)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, frame_window, DefaultRootWindow(display), int(frame_point.x),
                              int(frame_point.y), &rx, &ry, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        run_for(30);
    }
    void button(unsigned number, bool down)
    {
        // The button is pressed or released wherever the pointer currently is, followed by the
        // same 30 ms of idle.
        XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
        run_for(30);
    }
    void click(CView* view, unsigned number = 1)
    {
        // getViewSize is in the parent's coordinates, which is what on_frame expects.
        move_to(on_frame(view, view->getViewSize().getCenter()));
        button(number, true);
        button(number, false);
    }
    // Presses the handle of s and drags it dx points to the right in steps.
    void drag_handle(qv1::CQVRoundedGreySlider* s, double dx, bool release = true)
    {
        // The drag starts from the handle's centre at its current position, so the press lands on
        // the handle. In touch mode a press elsewhere would move nothing.
        const CPoint start = on_frame(s, s->calculateHandleRect(s->getValueNormalized()).getCenter());
        move_to(start);
        button(1, true);
        // The drag moves in four equal steps. For example, dx 60 passes through 15, 30, 45 and 60
        // points.
        for (int step = 1; step <= 4; ++step)
            move_to(CPoint(start.x + dx * step / 4, start.y));
        // With release false the button stays down, so a test can act while the handle is held.
        // TearDown releases it in any case.
        if (release)
            button(1, false);
    }

    // The editor's window as the X server shows it.
    SharedPointer<CBitmap> screenshot()
    {
        // A null image from the server is passed on as a null bitmap, which screenshot_matches
        // reports as a failure.
        cairo_surface_t* shot = test_images::window_image(display, frame_window);
        if (!shot)
            return nullptr;
        auto bitmap = makeOwned<CBitmap>(
            CPoint(cairo_image_surface_get_width(shot), cairo_image_surface_get_height(shot)), 1.0);
        cairo_t* cr = cairo_create(bitmap->getPlatformBitmap()->getSurface());
        cairo_set_source_surface(cr, shot, 0, 0);
        // The SOURCE operator copies the pixels, alpha included, instead of blending them over the
        // empty bitmap.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(shot);
        return bitmap;
    }

    // Text edges may differ a little between font renderers; the layout may not.
    testing::AssertionResult screenshot_matches(const std::string& name)
    {
        auto shot = screenshot();
        if (!shot)
            return testing::AssertionFailure() << "no screenshot";
        // The options passed here are looser than the call's defaults, as the comment above
        // explains.
        return test_images::matches_reference(shot, std::filesystem::path(VIEW_REFERENCE_DIR) / name,
                                              {.channel = 24, .failing_fraction = 0.01});
    }

    Display* display = nullptr;
    Window frame_window = 0;
    std::shared_ptr<qv1::tonvane> effect;
    std::shared_ptr<language_host> host;
    std::shared_ptr<tonvane_ui> ui;
    std::shared_ptr<qv1::window> window;
};

// The parameterised fixture runs the layout test once for each screen_case below.
class editor_sizes : public editor_window, public testing::WithParamInterface<screen_case> {};

// The preview takes all but the right 494 points. The toolbar takes the top 64 points of that
// strip and the panel scrolls below it. For example, at 1024 by 528 the panel view is 464 high for
// 760 of content, so it scrolls.
TEST_P(editor_sizes, LayoutFollowsTheScreen)
{
    const screen_case c = GetParam();
    open(c.screen_width, c.screen_height);
    const double W = c.editor_width, H = c.editor_height;
    CRect frame_size;
    ui->getFrame()->getSize(frame_size);
    EXPECT_EQ(frame_size, CRect(0, 0, W, H));
    EXPECT_EQ(ui->getPreviewScrollView()->getViewSize(), CRect(0, 0, W - 494, H));
    EXPECT_EQ(ui->getPreview()->getParentView()->getParentView(), ui->getPreviewScrollView());
    ASSERT_TRUE(toolbar());
    EXPECT_EQ(toolbar()->getViewSize(), CRect(W - 494, 0, W, 64));
    EXPECT_TRUE(toolbar()->getUndoButton()->isVisible());
    EXPECT_TRUE(toolbar()->getRedoButton()->isVisible());
    EXPECT_EQ(ui->getPanelScrollView()->getViewSize(), CRect(W - 494, 64, W, H));
    EXPECT_EQ(ui->getPanelScrollView()->getContainerSize(), CRect(0, 0, 494, 760));
}

// Each case pairs a monitor size with the editor size expected on it. In the three larger cases
// the editor width is nine tenths of the screen width.
INSTANTIATE_TEST_SUITE_P(Screens, editor_sizes,
                         testing::Values(screen_case{1024, 768, 1024, 528}, screen_case{1280, 1024, 1152, 528},
                                         screen_case{1600, 1000, 1440, 769}, screen_case{3840, 1080, 3456, 972}));

TEST_F(editor_window, PanelHoldsButtonHistogramsAndSevenRows)
{
    open();
    // The button spans the same 25 to 457 strip as every row and both histograms.
    EXPECT_EQ(ui->getAnalyzeButton()->getViewSize(), CRect(25, 25, 457, 50));
    EXPECT_EQ(ui->getAnalyzeButton()->getTag(), 0x67656E68);
    EXPECT_FALSE(ui->getAnalyzeButton()->wantsFocus());
    EXPECT_EQ(ui->getInHistogram()->getViewSize(), CRect(25, 62.5, 457, 142.5));
    struct row_case {
        const char* name;
        std::uint32_t tag;
        double y;
        float min, max, def;
        bool log;
        const char* unit;
    } rows[] = {
        {"Hi-Color", 0x13F5D4E8, 40, 0, 80, 0.5f, true, "%"},
        {"Lo-Color", 0xED8ACFB2, 100, 0, 80, 0.5f, true, "%"},
        {"Filmic", 0x94D0ADEF, 160, 0, 100, 80, false, "%"},
        {"Black Point", 0x151BFEA2, 220, 0, 10, 0.1f, true, "%"},
        {"White Point", 0x34673944, 280, 0, 10, 0.1f, true, "%"},
        {"Gamma", 0x75E618AA, 340, 0.1f, 10, 1, true, ""},
        {"Saturation", 0xE29AB1A9, 400, 0, 200, 100, false, "%"},
    };
    const auto& built = ui->getSliderRows();
    ASSERT_EQ(built.size(), 7u);
    const double h = built[0].slider->getHandle()->getHeight() + 18;
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto* s = built[i].slider;
        EXPECT_EQ(s->title, rows[i].name);
        EXPECT_EQ(static_cast<std::uint32_t>(s->getTag()), rows[i].tag);
        // Each row's offset is added to 142.5, the bottom of the input histogram. For example,
        // Hi-Color at 40 starts at 182.5.
        EXPECT_EQ(built[i].rect, CRect(25, 142.5 + rows[i].y, 457, 142.5 + rows[i].y + h));
        EXPECT_EQ(s->getMin(), rows[i].min);
        EXPECT_EQ(s->getMax(), rows[i].max);
        EXPECT_EQ(s->getDefaultValue(), rows[i].def);
        EXPECT_EQ(s->log_mapping, rows[i].log);
        EXPECT_EQ(s->unit, rows[i].unit);
    }
    // The output histogram starts 30 points below the last row, and the sum is truncated. 142.5 +
    // 400 + h + 30 loses its half point.
    const double out_top = std::trunc(142.5 + 400 + h + 30);
    EXPECT_EQ(ui->getOutHistogram()->getViewSize(), CRect(25, out_top, 457, out_top + 80));
}

TEST_F(editor_window, TextsFollowTheHostLanguage)
{
    // The language must be set before open, because the texts are chosen when the editor is built.
    host->language = 1;
    open();
    EXPECT_EQ(ui->getAnalyzeButton()->getTitle(), "Berechnen");
    char tip[128] = {};
    uint32_t size = 0;
    ASSERT_TRUE(ui->getAnalyzeButton()->getAttribute(kCViewTooltipAttribute, sizeof tip, tip, size));
    EXPECT_STREQ(tip, "Hystogram berechnen aus dem Bild.");
    ASSERT_TRUE(slider("Gamma")->getAttribute(kCViewTooltipAttribute, sizeof tip, tip, size));
    EXPECT_STREQ(tip, "St\u00e4rke des Effektes f\u00fcr die Gamma-Komponente einstellen");
}

TEST_F(editor_window, SlidersShowTheValuesAtOpeningAndFollowTheHost)
{
    // The second argument is the from-host flag, as the message in the drag test spells out. A
    // value set before opening must appear on the slider at opening.
    std::static_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string("Hi-Color")))
        ->set_value(10.f, true);
    open();
    EXPECT_EQ(slider("Hi-Color")->getValue(), 10.f);
    EXPECT_EQ(slider("Gamma")->getValue(), 1.f);

    auto gamma = std::static_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string("Gamma")));
    gamma->set_value(3.f, true);
    // After opening, a host change reaches the slider at once, without an idle in between.
    EXPECT_EQ(slider("Gamma")->getValue(), 3.f);

    // While the user holds the handle, a change from elsewhere does not move it.
    drag_handle(slider("Gamma"), 30, false);
    const float held = slider("Gamma")->getValue();
    gamma->set_value(5.f, true);
    EXPECT_EQ(slider("Gamma")->getValue(), held);
    // The button is released here so the drag ends inside this test.
    button(1, false);
}

TEST_F(editor_window, DragSetsTheParameterAsOneUndoStepThroughTheToolbar)
{
    open();
    ASSERT_TRUE(toolbar());
    // The undo counter shows how many snapshots the gestures below add.
    const int before = effect->get_undo_current();
    drag_handle(slider("Gamma"), 60);
    const float dragged = value("Gamma");
    EXPECT_GT(dragged, 1.5f);
    EXPECT_EQ(slider("Gamma")->getValue(), dragged);
    // The whole four-step drag must add exactly one undo step.
    EXPECT_EQ(effect->get_undo_current(), before + 1);
    ASSERT_FALSE(host->changed_inside.empty());
    EXPECT_EQ(host->changed_inside.back(), qv1::make_uid("Gamma")) << "set with from_host false";

    // Undo and redo go through real clicks on the toolbar buttons, and both the parameter and the
    // slider must follow.
    click(toolbar()->getUndoButton());
    EXPECT_EQ(value("Gamma"), 1.f);
    EXPECT_EQ(slider("Gamma")->getValue(), 1.f);
    click(toolbar()->getRedoButton());
    EXPECT_EQ(value("Gamma"), dragged);
    EXPECT_EQ(slider("Gamma")->getValue(), dragged);
}

// Reset is one undo step: undo brings the grade back, redo the reset
// settings with the analysis made after the reset.
TEST_F(editor_window, ResetIsOneUndoStepWithTheAnalysisThatFollows)
{
    open();
    ASSERT_TRUE(toolbar());
    // This pass gives the effect an analysis before the grade, so the reset has one to discard.
    preview_pass(scene());
    ASSERT_TRUE(flag("Histogram Ready"));
    drag_handle(slider("Saturation"), 80);
    const float graded = value("Saturation");
    ASSERT_GT(graded, 120.f);
    const int before = effect->get_undo_current();

    // Reset returns every parameter to its default and clears the analysis, all as one undo step.
    click(toolbar()->getResetButton());
    EXPECT_EQ(value("Saturation"), 100.f);
    EXPECT_FALSE(flag("Histogram Ready")) << "the defaults hold no analysis";
    EXPECT_EQ(effect->get_undo_current(), before + 1);
    // The first pass after the reset analyses again, but must not add an undo step of its own.
    preview_pass(scene());
    ASSERT_TRUE(flag("Histogram Ready"));
    EXPECT_EQ(effect->get_undo_current(), before + 1) << "the analysis belongs to the reset";

    // Undo restores the graded state together with the analysis it had.
    click(toolbar()->getUndoButton());
    EXPECT_EQ(value("Saturation"), graded);
    EXPECT_EQ(slider("Saturation")->getValue(), graded);
    EXPECT_TRUE(flag("Histogram Ready"));
    click(toolbar()->getRedoButton());
    EXPECT_EQ(value("Saturation"), 100.f);
    EXPECT_EQ(slider("Saturation")->getValue(), 100.f);
    EXPECT_TRUE(flag("Histogram Ready")) << "redo keeps the analysis made after the reset";
    EXPECT_TRUE(effect->get_input_histogram().valid);

    // Further back, the drag itself is one step more.
    click(toolbar()->getUndoButton());
    click(toolbar()->getUndoButton());
    EXPECT_EQ(value("Saturation"), 100.f);
    click(toolbar()->getRedoButton());
    EXPECT_EQ(value("Saturation"), graded);
}

TEST_F(editor_window, RightClickAndAltClickResetAsOneStep)
{
    open();
    drag_handle(slider("Saturation"), 80);
    ASSERT_GT(value("Saturation"), 120.f);
    const int before = effect->get_undo_current();
    // Button 3 is a right click, which must reset the row as one undo step.
    click(slider("Saturation"), 3);
    EXPECT_EQ(value("Saturation"), 100.f);
    EXPECT_EQ(effect->get_undo_current(), before + 1);

    // A drag of 80 points to the left takes Filmic below 70 from its default of 80.
    drag_handle(slider("Filmic"), -80);
    ASSERT_LT(value("Filmic"), 70.f);
    // Alt is held through a real key event for the whole click, then released, and the idle lets
    // the release be handled.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Alt_L), True, CurrentTime);
    click(slider("Filmic"));
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Alt_L), False, CurrentTime);
    run_for(30);
    EXPECT_EQ(value("Filmic"), 80.f);
}

TEST_F(editor_window, PreviewPassFillsPreviewAndBothHistograms)
{
    open();
    // Before any pass the input histogram holds no data at all.
    EXPECT_TRUE(ui->getInHistogram()->getHistogramData().empty());
    preview_pass(scene());
    const qv1::histogram_input& stored = effect->get_input_histogram();
    ASSERT_TRUE(stored.valid);
    EXPECT_TRUE(flag("Histogram Ready"));

    const auto& in = ui->getInHistogram()->getHistogramData();
    ASSERT_EQ(in.size(), 4u);
    ASSERT_EQ(in[3].size(), 256u);
    // The editor shows each stored bin clamped to 1 to 9999. For example, a stored 0 is shown as
    // 1.
    EXPECT_EQ(in[0][128], std::clamp(stored.bins[0][128], 1, 9999));
    EXPECT_EQ(ui->getInHistogram()->getLowMarker(), std::size_t(stored.low_index));
    EXPECT_EQ(ui->getInHistogram()->getHighMarker(), std::size_t(stored.high_index));
    EXPECT_EQ(ui->getOutHistogram()->getHistogramData().size(), 4u);
    EXPECT_EQ(ui->getPreview()->getImage().width, 320u);

    // The preview's background bitmap appears only after idle, so the test waits for it.
    ASSERT_TRUE(run_until([&] { return ui->getPreview()->getBackground() != nullptr; }));

    // A pass without images changes neither histogram nor the preview.
    const auto out_before = ui->getOutHistogram()->getHistogramData();
    // A render event with no images must leave the output histogram untouched.
    effect->notify(qv1::event(qv1::event_render));
    EXPECT_EQ(ui->getOutHistogram()->getHistogramData(), out_before);
}

TEST_F(editor_window, AnalyzeRestartsTheAnalysisAndTheCheckMarkFades)
{
    open();
    auto* analyze = ui->getAnalyzeButton();
    preview_pass(scene());
    // The mark from the first pass has been shown, so the request flag must be cleared.
    ASSERT_TRUE(run_until([&] { return analyze->getRightIcon() != nullptr; }));
    EXPECT_FALSE(ui->isCheckRequested());

    // Pressed, then released outside: nothing.
    move_to(on_frame(analyze, analyze->getViewSize().getCenter()));
    button(1, true);
    move_to(on_frame(analyze, CPoint(analyze->getViewSize().getCenter().x, analyze->getViewSize().bottom + 40)));
    button(1, false);
    EXPECT_TRUE(effect->get_input_histogram().valid);

    const int before = effect->get_undo_current();
    click(analyze);
    // A real click discards the analysis and takes one snapshot.
    EXPECT_FALSE(effect->get_input_histogram().valid);
    EXPECT_FALSE(flag("Histogram Ready"));
    EXPECT_EQ(effect->get_undo_current(), before + 1) << "one snapshot for the click";

    // The next pass analyses anew, inside the same undo step.
    run_until([&] { return analyze->getRightIcon() == nullptr; }, 4000);
    preview_pass(scene());
    EXPECT_TRUE(effect->get_input_histogram().valid);
    // The new analysis belongs to the undo step of the click.
    EXPECT_EQ(effect->get_undo_current(), before + 1);
    ASSERT_TRUE(run_until([&] { return analyze->getRightIcon() != nullptr; }));
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_FLOAT_EQ(analyze->getRightIconAlpha(), 1.f);
    ASSERT_TRUE(run_until([&] { return analyze->getRightIconAlpha() < 1.f; }));
    ASSERT_TRUE(run_until([&] { return analyze->getRightIcon() == nullptr; }, 5000));
    const auto faded = std::chrono::steady_clock::now() - shown;
    // The mark stays for at least 2.9 s. Once it is removed, its alpha is back at 1 for the next
    // showing.
    EXPECT_GE(faded, std::chrono::milliseconds(2900));
    EXPECT_FLOAT_EQ(analyze->getRightIconAlpha(), 1.f);

    // One undo returns to the analysis in use before the click.
    effect->undo();
    EXPECT_TRUE(flag("Histogram Ready"));
}

// The OpenFX preview worker sends event 5 from its own thread: the analysis
// and the request happen there, the mark on the editor's next idle.
TEST_F(editor_window, AnAnalysisOnAWorkerThreadShowsTheMarkAtTheNextIdle)
{
    open();
    auto picture = scene();
    // The notify is made from another thread and joined, so the effect's state changes have
    // finished before the checks below.
    std::thread worker([&] { effect->notify(qv1::event(qv1::event_render_setup, qv1::invalid_id, picture)); });
    worker.join();
    EXPECT_TRUE(flag("Histogram Ready"));
    EXPECT_TRUE(ui->isCheckRequested());
    // The worker only sets the request. The mark itself is created on the editor's idle.
    EXPECT_EQ(ui->getAnalyzeButton()->getRightIcon(), nullptr);
    ui->idle();
    EXPECT_NE(ui->getAnalyzeButton()->getRightIcon(), nullptr);
    EXPECT_FALSE(ui->isCheckRequested());
}

TEST_F(editor_window, ASecondRequestRestartsTheFade)
{
    open();
    auto* analyze = ui->getAnalyzeButton();
    // Event value 1 is refused and requests nothing.
    EXPECT_FALSE(ui->schedule_ui_event(static_cast<tonvane_ui::eScheduleEvent>(1)));
    EXPECT_FALSE(ui->isCheckRequested());
    ASSERT_TRUE(ui->schedule_ui_event(tonvane_ui::eShowHistogramCheck));
    ASSERT_TRUE(run_until([&] { return analyze->getRightIcon() != nullptr; }));
    ASSERT_TRUE(run_until([&] { return analyze->getRightIconAlpha() < 0.8f; }, 3000));
    // A second request during the fade sets alpha back to 1. The mark then stays at least 2.9 s
    // from this second request, not from the first.
    ui->schedule_ui_event(tonvane_ui::eShowHistogramCheck);
    const auto second = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_until([&] { return analyze->getRightIconAlpha() == 1.f; }));
    ASSERT_TRUE(run_until([&] { return analyze->getRightIcon() == nullptr; }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - second, std::chrono::milliseconds(2900));

    // Invisible: no mark at all.
    analyze->setVisible(false);
    // A button that is not visible gets no mark at all.
    ui->showHistogramButtonCheckForFewSeconds(3);
    EXPECT_EQ(analyze->getRightIcon(), nullptr);
}

// The mark needs a button the user sees: hidden or fully transparent, it
// shows none, and a running fade ends with the mark removed.
TEST_F(editor_window, AHiddenOrTransparentAnalyzeButtonShowsNoMark)
{
    open();
    auto* analyze = ui->getAnalyzeButton();
    // Each hiding case is applied during a running fade, and the button is shown again at the end
    // so the next case starts from a visible button.
    for (const auto& c : widgets_test::view_hidings) {
        SCOPED_TRACE(c.what);
        ui->showHistogramButtonCheckForFewSeconds(3);
        ASSERT_NE(analyze->getRightIcon(), nullptr);
        ASSERT_TRUE(run_until([&] { return analyze->getRightIconAlpha() < 1.f; }));
        c.hide(analyze);
        // Hiding the button during a fade removes the mark, and its alpha is back at 1.
        ASSERT_TRUE(run_until([&] { return analyze->getRightIcon() == nullptr; }));
        EXPECT_FLOAT_EQ(analyze->getRightIconAlpha(), 1.f);

        // A new request while the button is hidden shows no mark.
        ui->showHistogramButtonCheckForFewSeconds(3);
        EXPECT_EQ(analyze->getRightIcon(), nullptr);
        c.show(analyze);
    }
}

// A negative marker index, as an analysis without a low or high level gives,
// draws no marker; it is not moved to the left edge.
TEST_F(editor_window, AMarkerBelowZeroIsNotDrawn)
{
    struct marker_case {
        std::int32_t low, high;
        bool low_drawn, high_drawn;
    };
    const marker_case cases[] = {
        {0, 200, true, true},
        {-1, 200, false, true},
        {-7, -1, false, false},
    };
    open();
    auto* in = ui->getInHistogram();
    const CRect box = in->getViewSize();
    // The pixels are read halfway up the histogram.
    const double middle = box.getCenter().y;
    // The brightest of the three pixels around bin i's column, halfway up.
    const auto column = [&](const SharedPointer<CBitmap>& shot, std::int32_t bin) {
        // 255 steps span the width, so bin 0 sits on the left edge and bin 255 on the right. For
        // example, at 432 wide, bin 200 lies about 338.8 points in.
        const double step = box.getWidth() / 255.0;
        // A negative bin is read at column 0, so the check sees whether anything is drawn at the
        // left edge, which is where a marker moved to the edge would appear.
        const CPoint at = on_frame(in, CPoint(box.left + std::max(bin, 0) * step, middle));
        auto access = owned(CBitmapPixelAccess::create(shot, false));
        int brightest = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            access->setPosition(static_cast<uint32_t>(at.x + dx), static_cast<uint32_t>(at.y));
            CColor c;
            access->getColor(c);
            // Only the green channel is read, and the brightest of the three columns counts, which
            // allows for a marker drawn a pixel off.
            brightest = std::max(brightest, static_cast<int>(c.green));
        }
        return brightest;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
        qv1::histogram_input h{};
        h.valid = true;
        h.low_index = c.low;
        h.high_index = c.high;
        ui->set_input_histogram(h);
        // The negative index is stored converted through a 64-bit integer to size_t, so -1 is kept
        // as the largest size_t and not as 0.
        EXPECT_EQ(in->getLowMarker(), static_cast<std::size_t>(static_cast<std::int64_t>(c.low)));
        // The pointer is moved to the screen corner, away from the histogram, and the editor idles
        // for 100 ms before each screenshot.
        XTestFakeMotionEvent(display, DefaultScreen(display), 0, 0, CurrentTime);
        run_for(100);
        const auto shot = screenshot();
        ASSERT_TRUE(shot);
        // A green value above 150 counts as a drawn marker.
        EXPECT_EQ(column(shot, c.low) > 150, c.low_drawn) << column(shot, c.low);
        EXPECT_EQ(column(shot, c.high) > 150, c.high_drawn) << column(shot, c.high);
    }
}

TEST_F(editor_window, ClosingSwitchesBypassOffAndStopsTheFade)
{
    open();
    auto bypass =
        std::static_pointer_cast<qv1::cparameter_boolean_v1>(effect->get_parameter(std::string("Global Bypass")));
    // The second argument is false, so bypass is set as a change from inside the plug-in.
    bypass->set_value(true, false);
    ui->schedule_ui_event(tonvane_ui::eShowHistogramCheck);
    // The idle turns the request into a running fade, so there is a timer for close to stop.
    ui->idle();
    ASSERT_TRUE(ui->getCheckTimer());
    ui->close();
    // Closing the editor must turn bypass off.
    EXPECT_FALSE(flag("Global Bypass"));
    EXPECT_EQ(ui->getCheckTimer(), nullptr);
    EXPECT_EQ(ui->getFrame(), nullptr);
    EXPECT_FALSE(ui->is_open());
    // The engine's calls after closing find no widgets.
    preview_pass(scene());
    EXPECT_TRUE(ui->idle());
}

// The adapters' loop ends when the window goes; their close of the view then
// meets a window that is already gone.
TEST_F(editor_window, CloseButtonCancelsAndEndsTheSession)
{
    open();
    drag_handle(slider("Gamma"), 60);
    ASSERT_NE(value("Gamma"), 1.f);
    auto bypass =
        std::static_pointer_cast<qv1::cparameter_boolean_v1>(effect->get_parameter(std::string("Global Bypass")));
    bypass->set_value(true, false);
    // The close button ends the window loop and cancels the session.
    click(toolbar()->getCloseButton());
    EXPECT_FALSE(ui->is_open());
    // The second close, as the adapters make it, must cope with the window that is already gone.
    ui->close();
    EXPECT_EQ(ui->getFrame(), nullptr);
    // Cancelling restores the settings from before the editor was opened, so the drag is undone.
    EXPECT_EQ(value("Gamma"), 1.f) << "the settings from before the opening";
    EXPECT_FALSE(flag("Global Bypass"));
    XSync(display, False);
    // The X events left by the destroyed window are handled before TearDown.
    platform::pump_events(0);
}

// The smallest editor, in German, before any preview pass: both histograms
// wait with their placeholder and the panel scrolls.
TEST_F(editor_window, SmallestGermanEditorBeforeThePreviewLooksLikeTheReference)
{
    host->language = 1;
    // A 1024 by 768 screen gives the 1024 by 528 editor that the reference image's name records.
    open(1024, 768);
    // The pointer is moved to the screen corner, away from the window, so no hover or tooltip
    // appears in the image.
    XTestFakeMotionEvent(display, DefaultScreen(display), 0, 0, CurrentTime);
    run_for(200);
    EXPECT_TRUE(screenshot_matches("editor_1024x528_de.png"));
}

TEST_F(editor_window, LooksLikeTheReference)
{
    // A 1600 by 1000 screen gives the 1440 by 769 editor that the reference image's name records.
    open(1600, 1000);
    for (const char* name : {"Gamma", "Saturation"}) {
        // Gamma is set to 1.4 and Saturation to 120, both as host changes, so the sliders and the
        // preview show a grade.
        std::static_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string(name)))
            ->set_value(std::string(name) == "Gamma" ? 1.4f : 120.f, true);
    }
    preview_pass(scene());
    preview_pass(scene());
    // The pointer rests outside the window, so no tooltip or hover shows.
    XTestFakeMotionEvent(display, DefaultScreen(display), 0, 0, CurrentTime);
    ASSERT_TRUE(run_until([&] { return ui->getPreview()->getBackground() != nullptr; }));
    // The test waits up to 5 s for the check mark from the passes to fade, so the image never
    // catches it mid-fade.
    ASSERT_TRUE(run_until([&] { return ui->getAnalyzeButton()->getRightIcon() == nullptr; }, 5000));
    run_for(200);
    EXPECT_TRUE(screenshot_matches("editor_1440x769.png"));
}

} // namespace
