// The toolbar in a real editor window on a private X server, used with real
// pointer and key events (XTest): the paths a person takes.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "toolbar_fixture.h"
#include "shared/ui/window.h"
#include "test_display.h"
#include "vstgui/lib/cbitmap.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace toolbar_test;
using VSTGUI::CRect;
namespace fs = std::filesystem;

using test_support::pump_for;

// Puts a real toolbar in a real editor window and drives it with XTest pointer and key events.
// SetUp skips everything when no display with input is available; `display` then stays null and
// TearDown does nothing.
class toolbar_window : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = test_support::require_display(test_support::display_need::input);
        if (!display)
            return;
        VSTGUI::setResourcePath(TONVANE_RESOURCE_DIR);
        // The preset folder the toolbar lists and writes; tests check for files there.
        presets = std::string(std::getenv("HOME")) + "/Quorvel/Plugin Presets/Tonvane";

        window = qv1::window_factory::get_instance("").create_window({495, 65}, "Quorvel - Tonvane", nullptr);
        ASSERT_TRUE(window);
        frame = new VSTGUI::CFrame(CRect(0, 0, 494, 64), nullptr);
        ASSERT_TRUE(frame->open(window->content_view));
        // The toolbar gets the window, so its close button can close it.
        tb = new qv1::CQVPluginToolbar(CRect(0, 0, 494, 64), frame, fx.effect, window);
        // Registered so that parameter edits reach the toolbar, which turns the delete button off
        // on them.
        fx.view->register_parameter_change_listener(tb);
        // Undo and redo start hidden; they are shown so that clicks can reach them.
        tb->getUndoButton()->setVisible(true);
        tb->getRedoButton()->setVisible(true);
        frame->addView(tb);
        // The frame's native X window, used for focus and for translating coordinates to the root
        // window.
        frame_window = reinterpret_cast<Window>(frame->getPlatformFrame()->getPlatformRepresentation());
        // XSetInputFocus on a window that is not yet viewable fails with BadMatch, so the wait for
        // the map comes first.
        ASSERT_TRUE(pump_until([&] {
            XWindowAttributes wa;
            return XGetWindowAttributes(display, frame_window, &wa) && wa.map_state == IsViewable;
        }));
        // Focus on the frame so that the synthetic keys from tap and type reach the toolbar.
        XSetInputFocus(display, frame_window, RevertToParent, CurrentTime);
        settle(60);
    }

    void TearDown() override
    {
        if (!display)
            return;
        // Unregistered before the frame closes, so no edit is sent to a toolbar that is gone.
        if (tb)
            fx.view->unregister_parameter_change_listener(tb);
        if (frame)
            frame->close();
        frame = nullptr;
        if (window)
            window->close();
        settle(10);
        // A failed test may leave a button pressed; releasing all three keeps the press out of the
        // next test.
        for (unsigned b = 1; b <= 3; ++b)
            XTestFakeButtonEvent(display, b, False, CurrentTime);
        settle(5);
    }

    void settle(int ms = 30)
    {
        // XSync sends the queued XTest events to the server before the event loop runs.
        XSync(display, False);
        pump_for(ms);
    }
    // The centre of a view of the toolbar, in frame coordinates.
    VSTGUI::CPoint centre_of(VSTGUI::CView* view)
    {
        // A view's size is in its panel's coordinates. The panels start at x = 0, so only the
        // panel's top is added: y 16 in the bottom panel, which starts at 32, becomes 48.
        VSTGUI::CPoint p = view->getViewSize().getCenter();
        p.y += view->getParentView()->getViewSize().top;
        return p;
    }
    void move_to(VSTGUI::CPoint p)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, frame_window, DefaultRootWindow(display), static_cast<int>(p.x),
                              static_cast<int>(p.y), &rx, &ry, &child);
        // XTest moves the pointer in absolute root coordinates.
        XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
        settle(20);
    }
    void click_at(VSTGUI::CPoint p)
    {
        move_to(p);
        // A settle between press and release so that the toolkit sees two separate events.
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        settle(20);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        settle(30);
    }
    void click_on(VSTGUI::CView* view) { click_at(centre_of(view)); }
    void tap(KeySym sym)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
        settle(10);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
        settle(10);
    }
    void type(const std::string& text)
    {
        for (char c : text) {
            // For ASCII letters the keysym equals the lowercase character, so 'D' is sent as Shift
            // held around 'd'.
            const bool upper = c >= 'A' && c <= 'Z';
            if (upper)
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, CurrentTime);
            tap(static_cast<KeySym>(upper ? c - 'A' + 'a' : c));
            if (upper)
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, CurrentTime);
        }
        settle();
    }
    std::string field() const { return tb->getPresetNameEdit()->getText(); }

    // Scripted answers: alerts.shown records each notice, alerts.answers supplies the replies, and
    // selector gives the path and filter the export dialog returns.
    alert_script alerts;
    selector_script selector;
    effect_under_test fx;
    std::string presets;
    // Null when no display with input is available.
    Display* display = nullptr;
    Window frame_window = 0;
    std::shared_ptr<qv1::window> window;
    VSTGUI::CFrame* frame = nullptr;
    qv1::CQVPluginToolbar* tb = nullptr;
};

TEST_F(toolbar_window, a_typed_name_is_saved_and_loads_back_from_the_menu)
{
    fx.set_value(qv1::tonvane_gamma, 1.6f);
    click_on(tb->getPresetNameEdit());
    ASSERT_TRUE(tb->getPresetNameEdit()->isEditing());
    type("Dusk");
    click_on(tb->getSaveButton());  // the click commits the field, then saves
    // The save may complete after the click, so the file is awaited.
    ASSERT_TRUE(pump_until([&] { return fs::exists(presets + "/Dusk.json"); }));
    // After a save the field goes back to the menu's title.
    EXPECT_EQ(field(), "Preset:");
    EXPECT_TRUE(tb->getDeleteButton()->getMouseEnabled());

    // A slider moves: the delete button goes off; the menu brings the preset back.
    fx.edit_value(qv1::tonvane_gamma, 3.0f);
    EXPECT_FALSE(tb->getDeleteButton()->getMouseEnabled());
    // Back to the title, so that Down and Return pick Dusk, the only preset.
    tb->getPresetMenu()->setCurrent(0, true);
    const CRect menu = tb->getPresetMenu()->getViewSize();
    // Only the rightmost strip opens the menu.
    click_at(VSTGUI::CPoint(menu.right - 8, menu.getCenter().y + 32));
    ASSERT_TRUE(pump_until([&] { return tb->getPresetMenu()->isPopupOpen(); }));
    tap(XK_Down);
    tap(XK_Return);
    ASSERT_TRUE(pump_until([&] { return !tb->getPresetMenu()->isPopupOpen(); }));
    // Gives the load started by Return time to apply the settings.
    pump_for(50);
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.6f);
    EXPECT_TRUE(tb->getDeleteButton()->getMouseEnabled());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(toolbar_window, the_field_takes_clicks_left_of_the_opener)
{
    const CRect menu = tb->getPresetMenu()->getViewSize();
    // left + 30 lies in the name field, which runs from left + 2 to right - 20.
    click_at(VSTGUI::CPoint(menu.left + 30, menu.getCenter().y + 32));
    EXPECT_TRUE(tb->getPresetNameEdit()->isEditing());
    pump_for(100);
    EXPECT_FALSE(tb->getPresetMenu()->isPopupOpen());
}

TEST_F(toolbar_window, disabled_delete_and_hidden_buttons_take_no_clicks)
{
    // After the rebuild Kept is entry 2. setCurrent selects it without loading, so delete stays
    // off and its click must do nothing.
    std::ofstream(presets + "/Kept.json") << "{}";
    tb->rebuildPresetMenu();
    tb->getPresetMenu()->setCurrent(2, true);
    click_on(tb->getDeleteButton());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(fs::exists(presets + "/Kept.json"));

    // Gamma goes from its default of 1.0 to 2.0, one undo step.
    fx.edit_value(qv1::tonvane_gamma, 2.0f);
    tb->getUndoButton()->setVisible(false);
    click_on(tb->getUndoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.0f);
    tb->getUndoButton()->setVisible(true);
    click_on(tb->getUndoButton());
    // Shown again, the same click undoes the edit back to 1.0.
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.0f);
}

TEST_F(toolbar_window, the_export_dialog_runs_from_the_tick_after_a_click)
{
    temp_dir out;
    selector.path = out.file("from-click");
    // Filter 1 is the 3DL format, so the chosen name gets ".3dl".
    selector.filter_index = 1;
    click_on(tb->getLutExportButton());
    // The dialog runs from a later tick, not inside the click, so the file is awaited.
    ASSERT_TRUE(pump_until([&] { return fs::exists(out.file("from-click.3dl")); }));
    EXPECT_EQ(selector.runs, 1);
    // The first 22 characters are the writer's header line.
    EXPECT_EQ(read_file(out.file("from-click.3dl")).substr(0, 22), "#Generated by: Quorvel");
}

// The export through the desktop's file dialog program (zenity, installed
// with the other dependencies) as the toolkit runs it: found on the user's
// search path, given the title, the start folder and the filters, and read
// back from its output. The program here is a stand-in on the path
// that records its arguments and answers as zenity does (a path and exit 0,
// or nothing and exit 1 for Cancel): zenity's own window is not driven
// reliably by synthetic keys on a busy machine.
TEST_F(toolbar_window, the_export_runs_through_the_desktops_file_dialog)
{
    struct dialog_case {
        const char* what;
        const char* answer;  // the path printed, or nothing
        int exit_code;
        const char* written;
    };
    const dialog_case cases[] = {
        {"saved", "desktop-grade", 0, "desktop-grade.cube"},
        {"cancelled", "", 1, nullptr},
    };
    // Without a responder the toolkit looks for a dialog program; the observer sets own_dialog if
    // it shows its own dialog instead.
    VSTGUI::CNewFileSelector::setResponder({});
    bool own_dialog = false;
    VSTGUI::CNewFileSelector::setDialogShownObserver([&](unsigned long) { own_dialog = true; });
    temp_dir bin, out;
    // Saved so the user's PATH can be put back after the cases.
    const std::string search_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The stand-in alone on the path: an installed kdialog would be taken first.
    setenv("PATH", bin.path().c_str(), 1);
    const std::string home = std::getenv("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty `answer` means Cancel: the script prints nothing.
        const std::string answer = *c.answer ? out.file(c.answer) : std::string();
        {
            std::ofstream script(bin.file("zenity"));
            // The script writes each argument on a line of its own, prints the answer if any, and
            // exits with the case's code.
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << bin.file("arguments") << "'\n";
            if (!answer.empty())
                script << "printf '%s\\n' '" << answer << "'\n";
            script << "exit " << c.exit_code << "\n";
        }
        // The script is written without the execute bit; owner_all adds it.
        fs::permissions(bin.file("zenity"), fs::perms::owner_all);
        // Removed so the wait below sees only this run's arguments.
        fs::remove(bin.file("arguments"));

        click_on(tb->getLutExportButton());
        // Both conditions: the arguments show the program ran, and not busy shows the export
        // ended.
        ASSERT_TRUE(pump_until([&] { return fs::exists(bin.file("arguments")) && !tb->isBusy(); }));
        EXPECT_EQ(read_file(bin.file("arguments")),
                  "--file-selection\n--save\n--confirm-overwrite\n--title=Export LUT\n--filename=" + home +
                      "/\n--file-filter=Cube LUT (*.cube) | *.cube\n--file-filter=3DL LUT (*.3dl) | *.3dl\n");
        if (c.written) {
            const std::string cube = read_file(out.file(c.written));
            // The text up to the end of the TITLE line; the title is the chosen name without its
            // extension.
            EXPECT_EQ(cube.substr(0, cube.find('\n', cube.find("TITLE"))),
                      "#Generated by: Quorvel\nTITLE \"desktop-grade\"");
        }
        // One written file when saved, none after Cancel.
        EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), c.written ? 1 : 0);
        fs::remove_all(out.path());
        // The folder is emptied for the next case.
        fs::create_directory(out.path());
    }
    setenv("PATH", search_path.c_str(), 1);
    VSTGUI::CNewFileSelector::setDialogShownObserver({});
    EXPECT_FALSE(own_dialog);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(toolbar_window, bypass_clicks_switch_the_effect)
{
    auto* bypass = tb->getBypassButton();
    // The first tick sets the button to 1, the effect active.
    ASSERT_TRUE(pump_until([&] { return bypass->getValue() == 1.f; }));
    click_on(bypass);
    EXPECT_TRUE(fx.effect->get_bypass());
    click_on(bypass);
    EXPECT_FALSE(fx.effect->get_bypass());
}

TEST_F(toolbar_window, close_cancels_the_effect_and_closes_the_window)
{
    // Records the current settings, saturation 100, as the state close returns to.
    fx.effect->save_cancel_state();
    fx.set_value(qv1::tonvane_saturation, 150.0f);
    click_on(tb->getCloseButton());
    EXPECT_FALSE(window->is_open());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_saturation), 100.0f);
}

TEST_F(toolbar_window, a_delete_confirmed_in_the_alert_removes_the_preset)
{
    // setText fills the field without an edit, and the save writes Gone.json.
    tb->getPresetNameEdit()->setText("Gone");
    click_on(tb->getSaveButton());
    ASSERT_TRUE(fs::exists(presets + "/Gone.json"));
    // The scripted reply confirms the deletion.
    alerts.answers = {true};
    click_on(tb->getDeleteButton());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Are you sure you want to delete the selected preset (Gone)?");
    // The alert's parent is the window's content view, passed as a native handle.
    EXPECT_EQ(alerts.shown[0].parent, static_cast<platform::native_handle>(
                                          reinterpret_cast<std::uintptr_t>(window->content_view)));
    EXPECT_FALSE(fs::exists(presets + "/Gone.json"));
}

} // namespace
