/*
 * Tests the editor view base class against a small component with two continuous parameters and a
 * host that may or may not have a window. It covers the editor size derived from screen dimensions
 * and which screen is used when the host window spans two monitors. It also covers the open, build
 * and close cycle, listeners that are told only while open, and undo snapshots around control
 * edits, including a real slider drag made with XTest. test_view plays the editor: init_view runs
 * on each open and registers one listener, and valueChanged writes control values to the parameter
 * whose uid is the control's tag.
 */
#include "shared/ui/cview_v1.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/native_window.h"
#include "shared/ccomponent_v1.h"
#include "shared/chost_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "test_display.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/controls/cslider.h"

// After gtest and the toolkit: Xlib's macros clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using qv1::make_uid;

constexpr qv1::uid gain_uid = make_uid("Gain");
constexpr qv1::uid level_uid = make_uid("Level");

struct recording_listener : qv1::iparameter_change_listener_v1 {
    void parameter_changed(std::shared_ptr<qv1::iparameter_v1> parameter, bool from_host) override
    {
        // A null parameter is recorded with an empty name.
        heard.push_back({parameter ? parameter->get_name() : "", from_host});
    }
    std::vector<std::pair<std::string, bool>> heard;
};

// A view that registers one listener while it builds itself and, like the
// editor, hands slider values to the parameter named by the slider's tag.
class test_view : public qv1::cview_v1 {
public:
    using cview_v1::cview_v1;
    void init_view() override
    {
        ++built;
        // Registration happens during each build, so after a close the toolbar listener is only
        // heard from again once the next open builds the view.
        register_parameter_change_listener(&toolbar);
    }
    void valueChanged(VSTGUI::CControl* control) override
    {
        // A view whose component is gone ignores the change and does not count it.
        auto c = component.lock();
        if (!c || !control)
            return;
        // The control's tag is taken as a parameter uid. If it names no continuous parameter the
        // cast yields null and the value is dropped, though the change is still counted.
        auto p = std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(
            c->get_parameter(static_cast<qv1::uid>(control->getTag())));
        if (p)
            p->set_value(control->getValue(), false);
        ++changes;
    }
    int changes = 0;
    int built = 0;
    recording_listener toolbar;
};

class test_component : public qv1::ccomponent_v1 {
public:
    void init_component() override
    {
        // Parameters are pushed in index order, Gain then Level; Gain starts at 1, as the edit
        // test checks.
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(weak_from_this(), "Gain", 0.f, 10.f, 1.f));
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(weak_from_this(), "Level", 0.f, 1.f, 0.5f));
    }
    std::shared_ptr<qv1::iview_v1> create_view() override
    {
        view = std::make_shared<test_view>(weak_from_this());
        return view;
    }
    float value(qv1::uid id)
    {
        // static_pointer_cast assumes the uid names one of the continuous parameters above.
        return std::static_pointer_cast<qv1::cparameter_continuous_v1>(get_parameter(id))->get_value();
    }
    void set(qv1::uid id, float v)
    {
        // The false argument marks the change as not from the host, which listeners record as the
        // pair's second field.
        std::static_pointer_cast<qv1::cparameter_continuous_v1>(get_parameter(id))->set_value(v, false);
    }
};

class windowed_host : public qv1::chost_v1 {
public:
    using chost_v1::chost_v1;
    bool get_host_window(void** window) override
    {
        // With no handle the host reports no window, and the view sizes itself for the main
        // screen.
        if (!handle)
            return false;
        *window = qv1::window_pointer_of(handle);
        return true;
    }
    unsigned long handle = 0;
};

// A control that only carries a tag.
class tagged_control : public VSTGUI::CControl {
public:
    explicit tagged_control(int32_t tag) : CControl(VSTGUI::CRect(0, 0, 10, 10), nullptr, tag) {}
    void draw(VSTGUI::CDrawContext*) override {}
};

struct size_case {
    int screen_width, screen_height, width, height;
};

class EditorSize : public testing::TestWithParam<size_case> {};

TEST_P(EditorSize, FollowsTheScreen)
{
    const auto& c = GetParam();
    const auto r = qv1::cview_v1::editor_size(c.screen_width, c.screen_height);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
}

// Width is 0.9 of the screen width, truncated: 1422 gives 1279 and 1423 gives 1280, and the height
// steps from 528 to 684 between them. 1024 x 768 and a zero screen both give 1024 x 528.
INSTANTIATE_TEST_SUITE_P(Screens, EditorSize,
                         testing::Values(size_case{1920, 1080, 1728, 923}, size_case{1280, 800, 1152, 528},
                                         size_case{1024, 768, 1024, 528}, size_case{2560, 1080, 2304, 972},
                                         size_case{1422, 900, 1279, 528}, size_case{1423, 900, 1280, 684},
                                         size_case{0, 0, 1024, 528}));

class ViewBase : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            return;
        // The main screen is 1280 x 800 at the origin, and a second, 2560 x 1080, lies to its
        // right.
        ASSERT_TRUE(test_support::set_monitors({{0, 0, 1280, 800}, {1280, 0, 2560, 1080}}));
        component = std::make_shared<test_component>();
        host = std::make_shared<windowed_host>(component);
        component->initialize(host);
        view = std::static_pointer_cast<test_view>(component->create_view());
        // Log lines are captured for the checks, and the previous sink is put back in TearDown.
        previous_sink = platform::set_log_sink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override
    {
        platform::set_log_sink(previous_sink);
        if (view)
            view->close();
    }

    std::shared_ptr<qv1::window> make_window()
    {
        return qv1::window_factory::get_instance("qv_icon").create_window({1024, 528}, "t", nullptr);
    }

    std::shared_ptr<test_component> component;
    std::shared_ptr<windowed_host> host;
    std::shared_ptr<test_view> view;
    std::vector<std::string> log;
    platform::log_sink previous_sink;
};

TEST_F(ViewBase, SizeComesFromTheScreenUnderTheHostWindow)
{
    // No host window: the main screen.
    EXPECT_EQ(view->get_rect().width, 1152);
    // 1152 x 528 is editor_size for the 1280 x 800 main screen.
    EXPECT_EQ(view->get_rect().height, 528);

    auto host_window = platform::native_window::create({1400, 100, 800, 600}, "host", 0);
    ASSERT_TRUE(host_window);
    host->handle = host_window->handle();
    // A host window at x 1400 lies on the second screen, giving editor_size(2560, 1080).
    EXPECT_EQ(view->get_rect().width, 2304);
    EXPECT_EQ(view->get_rect().height, 972);
}

// The editor is sized for the screen it is centred on, also when the host
// window lies on two screens of different sizes.
TEST_F(ViewBase, SizeAndPlacementComeFromOneScreen)
{
    struct case_ {
        const char* name;
        platform::screen_rect parent;
        platform::screen_rect screen;  // the one chosen for both
    };
    // From 780 to 1780 the window has 500 points on each screen, and the later one wins. 600..1600
    // has 680 points on the first screen, and 1000..2000 has 720 on the second.
    const case_ cases[] = {
        {"half on each: the later screen", {780, 100, 1000, 500}, {1280, 0, 2560, 1080}},
        {"mostly on the first", {600, 100, 1000, 500}, {0, 0, 1280, 800}},
        {"mostly on the second", {1000, 100, 1000, 500}, {1280, 0, 2560, 1080}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = platform::native_window::create(c.parent, "host", 0);
        ASSERT_TRUE(parent);
        host->handle = parent->handle();
        const qv1::rect size = view->get_rect();
        const qv1::rect expected = qv1::cview_v1::editor_size(c.screen.width, c.screen.height);
        EXPECT_EQ(size.width, expected.width);
        EXPECT_EQ(size.height, expected.height);
        auto w = qv1::window_factory::get_instance("qv_icon").create_window(size, "t",
                                                                             qv1::window_pointer_of(parent->handle()));
        ASSERT_TRUE(w);
        platform::screen_rect placed;
        ASSERT_TRUE(platform::window_frame(w->ns_window->handle(), placed));
        // The created window must lie wholly inside the same screen that chose its size.
        EXPECT_GE(placed.x, c.screen.x);
        EXPECT_GE(placed.y, c.screen.y);
        EXPECT_LE(placed.x + placed.width, c.screen.x + c.screen.width);
        EXPECT_LE(placed.y + placed.height, c.screen.y + c.screen.height);
        w->close();
        // The handle is cleared because the parent window is destroyed at the end of this
        // iteration.
        host->handle = 0;
    }
}

TEST_F(ViewBase, OpensOnceBuildsItselfAndStartsAFreshUndoRing)
{
    // A cancel state is saved before opening, yet the undo depth reads 0 after open because
    // opening starts a fresh undo ring.
    component->save_cancel_state();
    auto w = make_window();
    ASSERT_TRUE(w);
    EXPECT_FALSE(view->is_open());
    EXPECT_TRUE(view->open(w));
    EXPECT_TRUE(view->is_open());
    EXPECT_EQ(view->built, 1);
    // update_controls told the listener about every parameter, in index order.
    EXPECT_EQ(view->toolbar.heard, (std::vector<std::pair<std::string, bool>>{{"Gain", false}, {"Level", false}}));
    EXPECT_EQ(component->get_undo_depth(), 0);
    EXPECT_TRUE(log.empty());

    // A second open without close fails, says so and changes nothing.
    EXPECT_FALSE(view->open(make_window()));
    EXPECT_EQ(view->built, 1);
    EXPECT_EQ(log, std::vector<std::string>{"Cannot open GUI window."});

    // idle reports true while the view is open.
    EXPECT_TRUE(view->idle());
    view->close();
    EXPECT_FALSE(view->is_open());
    // Closing the view also closes the window it was opened in.
    EXPECT_FALSE(w->is_open());

    // Opened again with a new window, the view builds itself again.
    EXPECT_TRUE(view->open(make_window()));
    EXPECT_EQ(view->built, 2);
}

TEST_F(ViewBase, RefusesAWindowWithoutContentView)
{
    auto w = make_window();
    ASSERT_TRUE(w);
    // A window without a content view and a null window are both refused; each adds one log line
    // and builds nothing.
    w->content_view = nullptr;
    EXPECT_FALSE(view->open(w));
    EXPECT_FALSE(view->open(nullptr));
    EXPECT_EQ(view->built, 0);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ViewBase, ListenersHearChangesOnlyWhileOpenAndOnceEach)
{
    recording_listener extra;
    view->register_parameter_change_listener(&extra);
    // Registering the same listener twice still yields one notification per change.
    view->register_parameter_change_listener(&extra);
    component->set(gain_uid, 3.f);
    EXPECT_TRUE(extra.heard.empty());  // closed

    ASSERT_TRUE(view->open(make_window()));
    extra.heard.clear();
    component->set(gain_uid, 4.f);
    EXPECT_EQ(extra.heard, (std::vector<std::pair<std::string, bool>>{{"Gain", false}}));
    EXPECT_EQ(view->toolbar.heard.back(), (std::pair<std::string, bool>{"Gain", false}));

    view->unregister_parameter_change_listener(&extra);
    component->set(gain_uid, 5.f);
    EXPECT_EQ(extra.heard.size(), 1u);

    // After close nobody is told until the next build registers again.
    view->register_parameter_change_listener(&extra);
    view->close();
    const auto heard = view->toolbar.heard.size();
    // After close, a parameter push reaches neither the toolbar listener nor extra, which was
    // registered before the close.
    view->set_control_from_parameter(component->get_parameter(gain_uid), true);
    EXPECT_EQ(view->toolbar.heard.size(), heard);
    EXPECT_EQ(extra.heard.size(), 1u);
}

TEST_F(ViewBase, ControlEditsAreFramedByUndoSnapshots)
{
    ASSERT_TRUE(view->open(make_window()));
    tagged_control slider(static_cast<int32_t>(gain_uid));
    tagged_control stranger(static_cast<int32_t>(make_uid("nothing")));

    EXPECT_EQ(component->value(gain_uid), 1.f);
    // Begin and end edit on a control tagged with Gain's uid put both value changes into one undo
    // step.
    view->controlBeginEdit(&slider);
    EXPECT_TRUE(view->is_editing());
    component->set(gain_uid, 2.f);
    component->set(gain_uid, 6.f);
    view->controlEndEdit(&slider);
    EXPECT_FALSE(view->is_editing());
    EXPECT_EQ(component->get_undo_current(), 1);

    // A control that names no parameter only toggles editing.
    view->controlBeginEdit(&stranger);
    EXPECT_TRUE(view->is_editing());
    view->controlEndEdit(&stranger);
    EXPECT_EQ(component->get_undo_current(), 1);

    // Undo goes back past both sets to 1, the value before the edit began; redo restores 6.
    component->undo();
    EXPECT_EQ(component->value(gain_uid), 1.f);
    component->redo();
    EXPECT_EQ(component->value(gain_uid), 6.f);
}

TEST_F(ViewBase, ASliderDragIsOneUndoStep)
{
    auto w = make_window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(view->open(w));
    using namespace VSTGUI;
    // The frame is opened in the window's content view, so the slider receives real pointer
    // events.
    auto* frame = new CFrame(CRect(0, 0, 1023, 527), nullptr);
    ASSERT_TRUE(frame->open(w->content_view));
    auto handle = renderBitmapOffscreen(CPoint(14, 14), 1.0, [](CDrawContext& c) {
        c.setFillColor(CColor(200, 200, 200, 255));
        c.drawRect(CRect(0, 0, 14, 14), kDrawFilled);
    });
    // Gain runs 0..10 over x 100..400 (the handle's left edge 100..386).
    auto* slider = new CHorizontalSlider(CRect(100, 100, 400, 114), view.get(), static_cast<int32_t>(gain_uid), 100,
                                         386, handle, nullptr, CPoint(0, 0), CSlider::kLeft);
    // The slider runs 0..10 to match Gain's range and starts at Gain's current value.
    slider->setMax(10.f);
    slider->setValue(component->value(gain_uid));
    frame->addView(slider);

    Display* user = XOpenDisplay(nullptr);
    ASSERT_TRUE(user);
    platform::screen_rect origin;
    // The content view's screen origin maps frame coordinates to the screen coordinates XTest
    // needs.
    ASSERT_TRUE(platform::window_frame(platform::native_handle(qv1::native_handle_of(w->content_view)), origin));
    // XSync: the server has taken the fake input before the pumping starts.
    auto settle = [] { test_support::pump_for(60); };
    auto move = [&](int x, int y) {
        XTestFakeMotionEvent(user, -1, origin.x + x, origin.y + y, 0);
        XSync(user, False);
        settle();
    };
    const float before = component->value(gain_uid);
    const int step_before = component->get_undo_current();
    // The press at x 110 lies on the slider and begins an edit that stays open through the moves.
    move(110, 107);
    XTestFakeButtonEvent(user, 1, True, 0);
    XSync(user, False);
    settle();
    EXPECT_TRUE(view->is_editing());
    // The drag toward x 300 is expected to raise Gain by more than 3 from where it started.
    move(200, 107);
    move(300, 107);
    XTestFakeButtonEvent(user, 1, False, 0);
    XSync(user, False);
    settle();
    XCloseDisplay(user);

    EXPECT_FALSE(view->is_editing());
    EXPECT_GE(view->changes, 2);
    const float after = component->value(gain_uid);
    EXPECT_GT(after, before + 3.f);
    // The whole drag, however many valueChanged calls it made, is one undo step.
    EXPECT_EQ(component->get_undo_current(), step_before + 1);
    component->undo();
    EXPECT_EQ(component->value(gain_uid), before);
    component->redo();
    EXPECT_EQ(component->value(gain_uid), after);
    frame->close();
}

TEST_F(ViewBase, OperationsNeedingTheComponentDoNothingWhenItIsGone)
{
    // The view is built with an empty weak pointer, so every component lookup fails.
    auto orphan = std::make_shared<test_view>(std::weak_ptr<qv1::icomponent_v1>());
    ASSERT_TRUE(orphan->open(make_window()));
    tagged_control slider(static_cast<int32_t>(gain_uid));
    orphan->controlBeginEdit(&slider);
    EXPECT_TRUE(orphan->is_editing());
    // Without a component, editing still toggles on and off.
    orphan->controlEndEdit(&slider);
    // With no component, update_controls reports nothing to the listener.
    orphan->update_controls(true);
    EXPECT_TRUE(orphan->toolbar.heard.empty());
    // The size does not need the component: with no host window it comes from the main screen,
    // 1152 wide.
    EXPECT_EQ(orphan->get_rect().width, 1152);
    orphan->close();
}

} // namespace
