// The plug-in with its real editor, loaded by the test host on a private X
// server: "Open GUI", then a render opens the editor over the host's window;
// closing it with the window manager's close button ends the session, and the
// analysis made on the preview goes back to the host with the state.

#include "plugin_session.h"
#include "sample_state.h"
#include "shown_alert.h"

#include "editor_preset_menu.h"
#include "ofxhost/host_window.h"
#include "ofxhost/image_io.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ofxtest;

const std::string tonvane_bundle = TONVANE_BUNDLE;

// The editor makes its preset folder below the user's home: a home of this
// process's own, removed at exit, also for the host programs it starts.
struct private_home {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ofxeditor-home-" + std::to_string(::getpid()));
    private_home()
    {
        std::filesystem::create_directories(dir);
        ::setenv("HOME", dir.c_str(), 1);
    }
    ~private_home()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
const private_home home;

// The editor's right-hand column (toolbar and panel); the preview fills the rest.
constexpr int editor_column_width = 494;

// Colours in the editor's preview area: its black background alone, or a picture.
std::size_t preview_colours(unsigned long editor)
{
    int width = 0, height = 0;
    const std::vector<unsigned> shot = ofxhost::capture(editor, width, height);
    std::set<unsigned> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - editor_column_width; ++x)
            colours.insert(shot[static_cast<std::size_t>(y) * width + x]);
    return colours.size();
}

// What the user sees and does while the render waits for the editor: waits
// for its window over the host's, for `previews` delivered previews and for
// the picture in its preview area, then closes it. Gives up after a minute so
// a broken session cannot hang.
struct user {
    std::vector<unsigned long> editors;
    std::string title;
    std::size_t colours = 0;
    std::thread thread;

    // closing: how the editor goes away; the close button by default.
    user(ofxhost::host_window& host, std::size_t previews, bool (*closing)(unsigned long) = ofxhost::request_close)
    {
        thread = std::thread([this, &host, previews, closing] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < until) {
                editors = host.children();
                if (!editors.empty() && log_count("even render.") >= previews &&
                    (colours = preview_colours(editors[0])) >= 64)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (editors.empty())
                return;
            title = ofxhost::window_title(editors[0]);
            closing(editors[0]);
        });
    }
    ~user() { join(); }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
};

// A user's mouse and keyboard on a display connection of their own (XTest).
class user_input {
public:
    user_input() : display(XOpenDisplay(nullptr))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        usable = display && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    ~user_input()
    {
        if (display)
            XCloseDisplay(display);
    }
    user_input(const user_input&) = delete;
    user_input& operator=(const user_input&) = delete;

    void click(unsigned long window, int x, int y)
    {
        int root_x = 0, root_y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
        XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    // A key, with the keyboard given to the window first.
    void press(unsigned long window, KeySym key)
    {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    Display* display;
    bool usable = false;
};

// Polls until pred holds or 20 s have passed; the last answer.
template <class Pred>
bool within_a_while(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool held = pred();
    while (!held && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held = pred();
    }
    return held;
}

std::size_t menu_list_pixels(unsigned long editor)
{
    int width = 0, height = 0;
    const std::vector<unsigned> shot = ofxhost::capture(editor, width, height);
    return test_support::preset_menu_list_pixels(shot, width, height);
}

// True when no display can be reached.
bool windows_titled_probe()
{
    ofxhost::host_window probe("probe", 1, 1);
    return probe.handle() == 0;
}

std::map<std::string, param_write> writes_by_name(const effect& inst)
{
    std::map<std::string, param_write> written;
    for (const param_write& w : inst.writes())
        written[w.name] = w;
    return written;
}

// A frame attached to an instance whose "Open GUI" has just been pressed.
struct gui_request {
    host_image src;
    host_image dst;
    gui_request(session& s, effect& inst, const rgba_image& frame)
        : src(host_image::from_rgba(frame, {})), dst(src.bounds(), {})
    {
        attach(inst, src, dst);
        EXPECT_EQ(s.h.instance_changed(inst, "Open GUI"), kOfxStatOK);
        inst.clear_writes();
        clear_log();
    }
};

// How the editor goes away while the render waits: the window manager's
// close button, or another client destroying its window (a crashing window
// manager, `xdotool windowclose`). Either ends the session as a close does.
struct ending_case {
    const char* name;
    bool (*close)(unsigned long window);
    friend void PrintTo(const ending_case& c, std::ostream* os) { *os << c.name; }
};

class OfxEditorEnds : public ::testing::TestWithParam<ending_case> {};

TEST_P(OfxEditorEnds, OpenGuiShowsTheEditorOverTheHostWindowAndWritesTheAnalysisBack)
{
    ofxhost::host_window host("Host");
    if (host.handle() == 0)
        GTEST_SKIP() << "no display";
    session s(tonvane_bundle);
    auto inst = s.create();
    const rgba_image frame = ofxsample::sample_frame(320, 180);
    gui_request request(s, *inst, frame);
    host_image& src = request.src;
    host_image& dst = request.dst;
    // The analysis pass, then the pass its "Histogram Ready" calls for.
    user u(host, 2, GetParam().close);
    ASSERT_EQ(s.h.render(*inst, 0.0, src.bounds()), kOfxStatOK);
    u.join();

    ASSERT_EQ(u.editors.size(), 1u) << "no editor window over the host's";
    EXPECT_EQ(u.title, "Quorvel - Tonvane");
    EXPECT_TRUE(host.children().empty());
    EXPECT_EQ(log_count("GUI window: begin modal."), 1u);
    EXPECT_GE(log_count("even render."), 2u);
    EXPECT_GE(u.colours, 64u) << "the preview never showed the frame";

    // The analysis reached the host: "Histogram Ready" and the state.
    auto written = writes_by_name(*inst);
    ASSERT_EQ(written.count("Histogram Ready"), 1u);
    EXPECT_EQ(written["Histogram Ready"].values, std::vector<double>{1});
    ASSERT_EQ(written.count("binaryStateParam"), 1u);
    const std::string state = written["binaryStateParam"].text;
    ASSERT_FALSE(state.empty());

    // The frame was corrected with it, as an instance restored from the state renders it.
    const rgba_image shown = dst.to_rgba();
    EXPECT_NE(shown.pixels, frame.pixels);
    auto restored = s.create({{"Histogram Ready", {1}}}, &state);
    host_image again(src.bounds(), {});
    attach(*restored, src, again);
    ASSERT_EQ(s.h.render(*restored, 0.0, src.bounds()), kOfxStatOK);
    EXPECT_EQ(again.to_rgba().pixels, shown.pixels);
    EXPECT_EQ(s.h.destroy_instance(*restored), kOfxStatOK);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(, OfxEditorEnds,
                         ::testing::Values(ending_case{"close_button", ofxhost::request_close},
                                           ending_case{"destroyed_by_another_client", ofxhost::destroy_window}),
                         [](const auto& info) { return std::string(info.param.name); });

// Preset entries whose files cannot be read (a FIFO, a link to a folder),
// picked in the editor's own menu with the mouse and keys: each gives the
// alert, the editor stays open, and closing it writes the analysis back.
TEST(OfxEditor, APresetThatCannotBeReadIsReportedAndTheSessionStillWritesBack)
{
    ofxhost::host_window host("Host");
    if (host.handle() == 0)
        GTEST_SKIP() << "no display";
    user_input input;
    if (!input.usable)
        GTEST_SKIP() << "no XTest";
    namespace fs = std::filesystem;
    const fs::path presets = home.dir / "Quorvel" / "Plugin Presets" / "Tonvane";
    std::error_code ec;
    fs::remove_all(presets, ec);
    fs::create_directories(presets);
    fs::create_directories(home.dir / "elsewhere");
    // Listed as "Pipe" then "X": one Down from the title, then one more.
    ASSERT_EQ(mkfifo((presets / "Pipe.json").c_str(), 0644), 0);
    fs::create_directory_symlink(home.dir / "elsewhere", presets / "X.json");

    // The notice as this tree's alert shows it.
    std::vector<unsigned> notice;
    test_support::show_alert("Tonvane", "Error loading preset", [&](unsigned long dialog) {
        int width = 0, height = 0;
        notice = ofxhost::capture(dialog, width, height);
    });
    ASSERT_FALSE(notice.empty());

    session s(tonvane_bundle);
    auto inst = s.create();
    const rgba_image frame = ofxsample::sample_frame(320, 180);
    gui_request request(s, *inst, frame);
    int menus_opened = 0;
    std::vector<bool> alerts;  // each alert answered: did it show the notice
    bool open_after_alerts = false;
    // Waits for the analysed preview and leaves the editor open for the picks.
    user u(host, 2, +[](unsigned long) { return true; });
    std::thread picks([&] {
        u.join();
        if (u.editors.empty())
            return;
        const unsigned long editor = u.editors[0];
        int width = 0, height = 0;
        ofxhost::capture(editor, width, height);
        const int column = width - test_support::editor_column_width;
        const std::size_t closed = menu_list_pixels(editor);
        for (int entry = 0; entry < 2; ++entry) {
            // The list of the pick before has gone: the editor takes clicks again.
            if (!within_a_while([&] { return menu_list_pixels(editor) < closed + 200; }))
                break;
            input.click(editor, column + test_support::menu_opener_x_from_column, test_support::menu_opener_y);
            if (!within_a_while([&] { return menu_list_pixels(editor) > closed + 1000; }))
                break;
            ++menus_opened;
            input.press(editor, XK_Down);
            input.press(editor, XK_Return);
            std::vector<unsigned long> shown;
            if (!within_a_while([&] { return !(shown = ofxhost::windows_titled("Tonvane")).empty(); }))
                break;
            alerts.push_back(within_a_while([&] {
                int width = 0, height = 0;
                return ofxhost::capture(shown[0], width, height) == notice;
            }));
            input.press(shown[0], XK_Return);
            within_a_while([&] { return ofxhost::windows_titled("Tonvane").empty(); });
        }
        open_after_alerts = host.children() == u.editors;
        ofxhost::request_close(editor);
    });
    const OfxStatus rendered = s.h.render(*inst, 0.0, request.src.bounds());
    picks.join();

    EXPECT_EQ(rendered, kOfxStatOK);
    ASSERT_EQ(u.editors.size(), 1u) << "no editor window over the host's";
    EXPECT_EQ(menus_opened, 2) << "the preset menu did not open";
    EXPECT_EQ(alerts, (std::vector<bool>{true, true})) << "not the notice \"Error loading preset\"";
    EXPECT_TRUE(open_after_alerts) << "the editor went away";
    EXPECT_TRUE(host.children().empty());
    auto written = writes_by_name(*inst);
    ASSERT_EQ(written.count("Histogram Ready"), 1u);
    EXPECT_EQ(written["Histogram Ready"].values, std::vector<double>{1});
    ASSERT_EQ(written.count("binaryStateParam"), 1u);
    EXPECT_FALSE(written["binaryStateParam"].text.empty());
    EXPECT_NE(request.dst.to_rgba().pixels, frame.pixels) << "the frame was not corrected with the analysis";
    EXPECT_TRUE(fs::is_fifo(presets / "Pipe.json"));
    EXPECT_TRUE(fs::is_symlink(presets / "X.json"));
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    fs::remove_all(presets, ec);
}

TEST(OfxEditor, WithoutAHostWindowTheRenderStillRendersAndWritesTheState)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        GTEST_SKIP() << "no display";
    // No application window has the focus.
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    session s(tonvane_bundle);
    const rgba_image frame = ofxsample::sample_frame(64, 36);
    const std::string stored = ofxsample::base64(ofxsample::analysed_state(frame));
    auto inst = s.create({}, &stored);
    gui_request request(s, *inst, frame);
    EXPECT_EQ(s.h.render(*inst, 0.0, request.src.bounds()), kOfxStatOK);
    EXPECT_EQ(log_count("No parent window handle."), 1u);
    EXPECT_EQ(log_count("GUI window: before open."), 0u);
    EXPECT_NE(request.dst.to_rgba().pixels, frame.pixels);  // the stored analysis corrects it
    EXPECT_EQ(writes_by_name(*inst).count("binaryStateParam"), 1u);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    XCloseDisplay(d);
}

// The command-line host in a folder of its own, rendering a sample frame.
struct command_line_host {
    std::filesystem::path dir;
    std::string in;

    explicit command_line_host(const char* name)
        : dir(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir);
        in = path("in.png");
        std::string error;
        EXPECT_TRUE(write_png(in, ofxsample::sample_frame(160, 90), 16, error)) << error;
    }
    ~command_line_host()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    int run(const std::string& args) const
    {
        const std::string program = HOST_PROGRAM;
        const int status =
            std::system(("'" + program + "' --plugin '" + tonvane_bundle + "' --in '" + in + "' " + args).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts an editor session writing out and state; the user waits for the
    // picture in the editor's preview. editor: its window, 0 when it never came.
    std::future<int> edit(const std::string& out, const std::string& state, unsigned long& editor,
                          std::size_t& colours) const
    {
        auto editing = std::async(std::launch::async,
                                  [this, out, state] { return run("--editor --out '" + out + "' --state-out '" + state + "'"); });
        editor = 0;
        colours = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until &&
               editing.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            const auto editors = ofxhost::windows_titled("Quorvel - Tonvane");
            if (editors.size() == 1 && (colours = preview_colours(editors[0])) >= 64) {
                editor = editors[0];
                break;
            }
        }
        return editing;
    }

    // The two renders give the same pixels, and not those of the frame.
    void expect_same_corrected_frame(const std::string& a, const std::string& b) const
    {
        rgba_image first, second, frame;
        std::string error;
        ASSERT_TRUE(read_image(a, first, error)) << error;
        ASSERT_TRUE(read_image(b, second, error)) << error;
        ASSERT_TRUE(read_image(in, frame, error)) << error;
        EXPECT_EQ(first.pixels, second.pixels);
        EXPECT_NE(first.pixels, frame.pixels);
    }
};

// The command-line host's editor: the user closes the editor it opened, and
// the state it writes renders the frame as the editor left it.
TEST(OfxEditor, CommandLineHostOpensTheEditorAndKeepsItsState)
{
    if (windows_titled_probe())
        GTEST_SKIP() << "no display";
    const command_line_host cli("ofxeditor-");
    const std::string out = cli.path("out.png"), again = cli.path("again.png"), state = cli.path("state.txt");
    unsigned long editor = 0;
    std::size_t colours = 0;
    auto editing = cli.edit(out, state, editor, colours);
    ASSERT_NE(editor, 0u);
    EXPECT_GE(colours, 64u);
    ofxhost::request_close(editor);
    ASSERT_EQ(editing.get(), 0);

    std::ifstream text(state);
    std::string written;
    std::getline(text, written);
    EXPECT_GT(written.size(), 1000u);  // the state with its analysis
    // The host keeps the "Histogram Ready" the editor wrote back with its project.
    ASSERT_EQ(cli.run("--state '" + state + "' --param 'Histogram Ready=1' --out '" + again + "'"), 0);
    cli.expect_same_corrected_frame(out, again);
}

// What the command-line host keeps of an editor session: the user turns the
// "Gamma" slider with the wheel and closes the editor; rendering with the
// state file alone gives the session's own frame, as a host that saved its
// project renders it again.
TEST(OfxEditor, CommandLineEditorEditsComeBackThroughTheStateFile)
{
    if (windows_titled_probe())
        GTEST_SKIP() << "no display";
    Display* user = XOpenDisplay(nullptr);
    ASSERT_TRUE(user);
    int event = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(user, &event, &error_base, &major, &minor))
        GTEST_SKIP() << "no XTest";
    const command_line_host cli("ofxedit-");
    const std::string out = cli.path("out.pfm"), again = cli.path("again.pfm"), state = cli.path("state.txt");
    unsigned long editor = 0;
    std::size_t colours = 0;
    auto editing = cli.edit(out, state, editor, colours);
    ASSERT_NE(editor, 0u);

    // The "Gamma" row of the editor's right-hand column, its handle in the middle.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(user, editor, &attributes));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(user, editor, DefaultRootWindow(user), 0, 0, &x, &y, &child);
    const int row_x = attributes.width - editor_column_width + 241, row_y = 567;
    const auto gamma_row = [&] {
        int width = 0, height = 0;
        const std::vector<unsigned> shot = ofxhost::capture(editor, width, height);
        std::vector<unsigned> row;
        for (int r = row_y - 30; r < row_y + 8 && r < height; ++r)
            for (int c = row_x - 216; c < row_x + 216 && c < width; ++c)
                row.push_back(shot[static_cast<std::size_t>(r) * width + c]);
        return row;
    };
    const std::vector<unsigned> before = gamma_row();
    XTestFakeMotionEvent(user, -1, x + row_x, y + row_y, CurrentTime);
    for (int notch = 0; notch < 3; ++notch) {
        XTestFakeButtonEvent(user, 4, True, CurrentTime);
        XTestFakeButtonEvent(user, 4, False, CurrentTime);
    }
    XFlush(user);
    // The slider shows its new value once the editor has taken the wheel.
    bool moved = false;
    for (int i = 0; i < 500 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        moved = gamma_row() != before;
    }
    EXPECT_TRUE(moved) << "the wheel did not reach the Gamma slider";
    ofxhost::request_close(editor);
    ASSERT_EQ(editing.get(), 0);
    XCloseDisplay(user);

    std::ifstream text(state);
    std::map<std::string, std::string> values;
    std::string line;
    std::getline(text, line);
    EXPECT_GT(line.size(), 1000u);  // the state with its analysis
    while (std::getline(text, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(values["Histogram Ready"], "1");
    ASSERT_EQ(values.count("Gamma"), 1u);
    EXPECT_GT(std::stod(values["Gamma"]), 1.5);

    ASSERT_EQ(cli.run("--state '" + state + "' --out '" + again + "'"), 0);
    cli.expect_same_corrected_frame(out, again);
}

} // namespace
