/*
 * Tests the file selector in two ways. One way uses a scripted responder that answers runModal in
 * place of a dialog. The other uses the toolkit's own dialog, driven by X input faked through
 * XTest. makeLutSelector builds the save selector with two LUT filters used by most tests. The
 * own-dialog tests disable external dialogs and register a shown-observer that schedules key taps
 * or clicks with Call::later. They then call runModal, which keeps handling events until those
 * taps answer or cancel the dialog. Each test clears the observer at its end so it cannot fire in
 * a later test.
 */
#include "x11_test_host.h"

#include "platform/system.h"
#include "reference_image.h"
#include "window_image.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

SharedPointer<CNewFileSelector> makeLutSelector()
{
    // Builds a save-file selector titled "Export LUT" with the "cube" filter at index 0 and "3dl"
    // at index 1. The default extension equals the first filter, so it adds no third entry.
    auto selector = owned(CNewFileSelector::create(nullptr, CNewFileSelector::kSelectSaveFile));
    selector->setTitle("Export LUT");
    selector->addFileExtension(CFileExtension("Cube LUT", "cube", "", 0, ""));
    selector->addFileExtension(CFileExtension("3DL LUT", "3dl", "", 0, ""));
    selector->setDefaultExtension(CFileExtension("Cube LUT", "cube", "", 0, ""));
    return selector;
}

struct ResponderScope {
    // Installs the responder for the scope's lifetime and resets it to an empty one on
    // destruction, so a scripted answer cannot reach later runModal calls.
    explicit ResponderScope(CNewFileSelector::Responder r) { CNewFileSelector::setResponder(std::move(r)); }
    ~ResponderScope() { CNewFileSelector::setResponder({}); }
};

TEST(CNewFileSelector, ScriptedAnswersReachTheCaller)
{
    auto selector = makeLutSelector();
    // The default extension was already a filter: it is not added again, and
    // a second default is ignored.
    selector->setDefaultExtension(CFileExtension("3DL LUT", "3dl"));
    // The second default, "3dl", must be ignored: the list stays at two and the default remains
    // "cube".
    ASSERT_EQ(selector->getExtensions().size(), 2u);
    ASSERT_NE(selector->getDefaultExtension(), nullptr);
    EXPECT_EQ(selector->getDefaultExtension()->getExtension(), "cube");

    std::string seenTitle;
    int32_t seenFilter = -2;
    {
        // The responder receives the selector, the output file list and the filter index as an
        // in-out value. It records the title and the preselected filter, answers one file,
        // switches to filter 1 and returns true to accept.
        ResponderScope scope([&](const CNewFileSelector& s, std::vector<std::string>& files, int32_t& filter) {
            seenTitle = s.getTitle().getString();
            seenFilter = filter;
            files.push_back("/tmp/grade");
            filter = 1;
            return true;
        });
        EXPECT_TRUE(selector->runModal());
    }
    EXPECT_EQ(seenTitle, "Export LUT");
    EXPECT_EQ(seenFilter, 0);  // the default extension's filter is preselected
    ASSERT_EQ(selector->getNumSelectedFiles(), 1u);
    EXPECT_STREQ(selector->getSelectedFile(0), "/tmp/grade");
    EXPECT_EQ(selector->getSelectedFile(1), nullptr);
    // Filter index 1 maps to the second extension, shown as description plus pattern: "3DL LUT
    // (*.3dl)".
    EXPECT_STREQ(selector->getSelectedFilter(), "3DL LUT (*.3dl)");

    // A responder that returns false makes runModal fail and clears the selection kept from the
    // previous run.
    ResponderScope cancel([](const CNewFileSelector&, std::vector<std::string>&, int32_t&) { return false; });
    EXPECT_FALSE(selector->runModal());
    EXPECT_EQ(selector->getNumSelectedFiles(), 0u);
    bool called = false;
    // The callback has already run when run() returns here, and it sees the empty selection.
    selector->run([&](CNewFileSelector* s) { called = s->getNumSelectedFiles() == 0; });
    EXPECT_TRUE(called);
}

TEST(CNewFileSelector, FailsWithoutADisplay)
{
    // EXPECT_EXIT runs the block in a child process, so unsetting DISPLAY and disabling external
    // dialogs cannot affect other tests. The child exits with 0 only if runModal fails and nothing
    // is selected.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            CNewFileSelector::setExternalDialogsEnabled(false);
            auto selector = makeLutSelector();
            std::exit(!selector->runModal() && selector->getNumSelectedFiles() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class OwnDialog : public toolkit_test::FrameHost {
protected:
    // Taps the keys once the dialog's loop pumps, without waiting for it;
    // before them the pointer clicks at clickAt of the frame, when given.
    void answerLater(std::initializer_list<KeySym> keys, std::optional<CPoint> clickAt = {})
    {
        // The keys are copied into a vector so the scheduled lambda owns them; the array behind an
        // initializer_list ends with the call.
        std::vector<KeySym> sequence(keys);
        Call::later(
            [this, sequence, clickAt] {
                if (clickAt) {
                    int x = 0, y = 0;
                    Window child;
                    // The point relative to the frame is turned into root-window coordinates,
                    // which XTestFakeMotionEvent expects.
                    XTranslateCoordinates(display, frameWindow, DefaultRootWindow(display),
                                          static_cast<int>(clickAt->x), static_cast<int>(clickAt->y), &x, &y, &child);
                    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
                    XTestFakeButtonEvent(display, 1, True, CurrentTime);
                    XTestFakeButtonEvent(display, 1, False, CurrentTime);
                }
                for (KeySym k : sequence) {
                    XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), True, CurrentTime);
                    XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), False, CurrentTime);
                }
                // Sends the faked events to the server at once instead of leaving them buffered.
                XFlush(display);
            },
            150);
    }
    // Types text once the dialog's loop pumps; "\n" is Return, "\b" BackSpace.
    void typeLater(const std::string& text)
    {
        Call::later(
            [this, text] {
                for (char c : text) {
                    // Upper-case letters, '~' and '_' are typed with Shift held. Upper case maps
                    // to the lower-case keysym, so 'L' becomes XK_l plus Shift. Any other
                    // character is used as its own keysym, which matches X keysyms for printable
                    // ASCII.
                    const bool shifted = (c >= 'A' && c <= 'Z') || c == '~' || c == '_';
                    const KeySym sym = c == '\n' ? XK_Return
                                       : c == '\b' ? XK_BackSpace
                                       : c == '~'  ? XK_asciitilde
                                       : c == '_'  ? XK_underscore
                                       : c == ' '  ? XK_space
                                       : c == '.'  ? XK_period
                                       : c == '/'  ? XK_slash
                                       : c >= 'A' && c <= 'Z' ? static_cast<KeySym>(c - 'A' + 'a')
                                                              : static_cast<KeySym>(c);
                    // Shift is pressed before the key and released after it, so the dialog sees
                    // the shifted character.
                    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
                    if (shifted)
                        XTestFakeKeyEvent(display, shift, True, CurrentTime);
                    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
                    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
                    if (shifted)
                        XTestFakeKeyEvent(display, shift, False, CurrentTime);
                }
                XFlush(display);
            },
            150);
    }
};

TEST_F(OwnDialog, TypedPathAndReturnAnswerTheDialog)
{
    CNewFileSelector::setExternalDialogsEnabled(false);
    unsigned long shown = 0;
    CNewFileSelector::setDialogShownObserver([&](unsigned long window) {
        shown = window;
        // The field has the focus, all selected.
        answerLater({XK_slash, XK_t, XK_m, XK_p, XK_slash, XK_l, XK_o, XK_o, XK_k, XK_Return});
    });
    auto selector = makeLutSelector();
    EXPECT_TRUE(selector->runModal());
    EXPECT_NE(shown, 0u);
    ASSERT_EQ(selector->getNumSelectedFiles(), 1u);
    EXPECT_STREQ(selector->getSelectedFile(0), "/tmp/look.cube") << "with the chosen filter's ending";
    EXPECT_STREQ(selector->getSelectedFilter(), "Cube LUT (*.cube)");

    // Escape cancels.
    CNewFileSelector::setDialogShownObserver([&](unsigned long) { answerLater({XK_Escape}); });
    // A folder chooser: Escape cancels, so runModal returns false with nothing selected.
    auto folder = owned(CNewFileSelector::create(nullptr, CNewFileSelector::kSelectDirectory));
    folder->setTitle("Select Folder with Theme");
    EXPECT_FALSE(folder->runModal());
    EXPECT_EQ(folder->getNumSelectedFiles(), 0u);
    CNewFileSelector::setDialogShownObserver({});
}

TEST_F(OwnDialog, WindowsBehindTakeNoClicksUntilItCloses)
{
    toolkit_test::RecordingListener listener;
    // The button spans 20–120 by 20–50, so the frame point (70,35) is its centre. The click made
    // while the dialog is open must reach neither the listener nor the button value. The same
    // click after the dialog closes switches it to 1.
    auto* button = new CTextButton(CRect(20, 20, 120, 50), &listener, 1, "Behind", CTextButton::kOnOffStyle);
    frame->addView(button);
    openFrame();
    CNewFileSelector::setExternalDialogsEnabled(false);
    // A click on the button behind the dialog, then Escape for the dialog.
    CNewFileSelector::setDialogShownObserver([&](unsigned long) { answerLater({XK_Escape}, CPoint(70, 35)); });
    auto selector = makeLutSelector();
    EXPECT_FALSE(selector->runModal());
    CNewFileSelector::setDialogShownObserver({});
    settle();
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(button->getValue(), 0.f);

    click(70, 35);
    EXPECT_EQ(listener.values, (std::vector<float>{1.f}));
}

// A name typed without a folder lies in the chooser's initial folder, else
// in the home folder; never in the host's working folder. A saved file gets
// the chosen filter's ending unless it has one of the filters' endings.
TEST_F(OwnDialog, ATypedNameIsAnsweredAsTheFullPathInTheStartFolder)
{
    const std::string home = platform::home_directory();
    ASSERT_FALSE(home.empty());
    struct name_case {
        const char* initial;
        const char* typed;
        std::string answered;
    };
    // The cases cover several rules. A trailing slash and "old/../" normalise to the same path. An
    // empty start folder means home. "~/" means home. An absolute path ignores the start folder.
    // "look.3dl" keeps an ending that matches a filter. "look.CUBE" still gets ".cube", so endings
    // are compared with case.
    const name_case cases[] = {
        {"/srv/grades", "look", "/srv/grades/look.cube"},
        {"/srv/grades/", "old/../look", "/srv/grades/look.cube"},
        {"", "look", home + "/look.cube"},
        {"/srv/grades", "~/look", home + "/look.cube"},
        {"/srv/grades", "/tmp/elsewhere", "/tmp/elsewhere.cube"},
        {"/srv/grades", "look.3dl", "/srv/grades/look.3dl"},
        {"/srv/grades", "look.CUBE", "/srv/grades/look.CUBE.cube"},
    };
    CNewFileSelector::setExternalDialogsEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The lambda holds c by reference; each runModal finishes within its loop pass, before c
        // changes.
        CNewFileSelector::setDialogShownObserver([&](unsigned long) { typeLater(std::string(c.typed) + "\n"); });
        auto selector = makeLutSelector();
        selector->setInitialDirectory(c.initial);
        ASSERT_TRUE(selector->runModal());
        ASSERT_EQ(selector->getNumSelectedFiles(), 1u);
        EXPECT_EQ(selector->getSelectedFile(0), c.answered);
    }
    CNewFileSelector::setDialogShownObserver({});
}

// A file is never answered with a folder: an empty name or an existing folder
// keeps the dialog open for another name.
TEST_F(OwnDialog, AFolderIsNotTakenForAFile)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "own-dialog-folder";
    fs::create_directories(folder / "sub");
    CNewFileSelector::setExternalDialogsEnabled(false);
    // The typed sequence tests rejection twice. Return on the empty name is rejected. "sub" names
    // an existing folder and is rejected too. Three BackSpaces erase "sub", and "look" with Return
    // is accepted as folder/look.cube.
    CNewFileSelector::setDialogShownObserver([&](unsigned long) { typeLater("\nsub\n\b\b\blook\n"); });
    auto selector = makeLutSelector();
    selector->setInitialDirectory(folder.string());
    ASSERT_TRUE(selector->runModal());
    EXPECT_EQ(selector->getSelectedFile(0), (folder / "look.cube").string());

    // Choosing a folder takes the start folder itself when nothing is typed.
    CNewFileSelector::setDialogShownObserver([&](unsigned long) { typeLater("\n"); });
    auto chooser = owned(CNewFileSelector::create(nullptr, CNewFileSelector::kSelectDirectory));
    // The start folder is given with a trailing slash, and the answer comes back without it.
    chooser->setInitialDirectory((folder / "sub").string() + "/");
    ASSERT_TRUE(chooser->runModal());
    EXPECT_EQ(chooser->getSelectedFile(0), (folder / "sub").string());
    CNewFileSelector::setDialogShownObserver({});
    fs::remove_all(folder);
}

// The ending follows the filter picked in the dialog's menu.
TEST_F(OwnDialog, ThePickedFilterGivesTheEnding)
{
    CNewFileSelector::setExternalDialogsEnabled(false);
    CNewFileSelector::setDialogShownObserver([&](unsigned long window) {
        // The observer passes the dialog's own window, so these clicks are in dialog coordinates,
        // not frame ones.
        Call::later(
            [this, window] {
                const auto clickAt = [&](int wx, int wy) {
                    int x = 0, y = 0;
                    Window child;
                    XTranslateCoordinates(display, window, DefaultRootWindow(display), wx, wy, &x, &y, &child);
                    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
                    XTestFakeButtonEvent(display, 1, True, CurrentTime);
                    XTestFakeButtonEvent(display, 1, False, CurrentTime);
                };
                const auto tapKeys = [&](std::initializer_list<KeySym> keys) {
                    for (KeySym k : keys) {
                        XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), True, CurrentTime);
                        XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), False, CurrentTime);
                    }
                };
                // Events reach the dialog in order: the filter menu under the
                // path line opens and takes Down and Return ("3DL LUT"), then
                // a click in the field and the name.
                clickAt(200, 112);
                tapKeys({XK_Down, XK_Return});
                // The second click puts the focus in the name field before "look" is typed;
                // without it the keys would go to the filter menu.
                clickAt(200, 56);
                tapKeys({XK_l, XK_o, XK_o, XK_k, XK_Return});
                XFlush(display);
            },
            150);
    });
    auto selector = makeLutSelector();
    selector->setInitialDirectory("/srv/grades");
    ASSERT_TRUE(selector->runModal());
    // The picked filter, not the default, gives the ".3dl" ending.
    EXPECT_STREQ(selector->getSelectedFile(0), "/srv/grades/look.3dl");
    EXPECT_STREQ(selector->getSelectedFilter(), "3DL LUT (*.3dl)");
    CNewFileSelector::setDialogShownObserver({});
}

// The dialog shows the full path it will answer under the field.
TEST_F(OwnDialog, ShowsTheFullPathItWillWrite)
{
    CNewFileSelector::setExternalDialogsEnabled(false);
    // Starts as a failure, so if the observer never runs the test fails with this message.
    testing::AssertionResult looks = testing::AssertionFailure() << "the dialog was not shown";
    CNewFileSelector::setDialogShownObserver([&](unsigned long window) {
        Call::later(
            [&, window] {
                // Grabs the dialog window and compares it with the reference PNG within the given
                // tolerances. It frees the surface, then presses Escape so runModal returns false.
                cairo_surface_t* shot = test_images::window_image(display, window);
                looks = test_images::matches_reference(
                    shot, std::filesystem::path(TOOLKIT_TEST_DATA_DIR) / "file_dialog_full_path.png",
                    {.channel = 24, .failing_fraction = 0.01});
                cairo_surface_destroy(shot);
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, CurrentTime);
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, CurrentTime);
                XFlush(display);
            },
            300);
    });
    auto selector = makeLutSelector();
    selector->setInitialDirectory("/srv/grades");
    selector->setDefaultSaveName("Warm Look");
    EXPECT_FALSE(selector->runModal());
    CNewFileSelector::setDialogShownObserver({});
    EXPECT_TRUE(looks);
}

} // namespace
