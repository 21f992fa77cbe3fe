/*
 * Tests how a screen is chosen for a rectangle or a window. A parameterised suite checks
 * best_overlap against two side-by-side 1920x1080 screens without any server. The Screens fixture
 * works on a real X server: each test sets the monitors through test_support::set_monitors, maps
 * plain windows, and checks list_screens, main_screen, screen_for_window and
 * iutils::get_screen_dimensions. TearDown puts back a single 3840x1080 monitor, so every test
 * starts from the same layout. The last test runs in a child without DISPLAY and expects empty
 * answers and zero sizes.
 */
#include "platform/screens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "shared/iutils.h"
#include "test_display.h"

// After gtest: Xlib's macros clash with it.
#include <X11/Xlib.h>

namespace {

using platform::overlap_tie;
using platform::screen_rect;

// One row of the table: `expected` is an index into two_screens, or -1 when no screen shares any
// area with `area`.
struct overlap_case {
    const char* what;
    screen_rect area;
    overlap_tie tie;
    int expected;
};

// gtest prints a parameter with this, so a failing row is named by its `what`.
std::ostream& operator<<(std::ostream& out, const overlap_case& c)
{
    return out << c.what;
}

class BestOverlap : public testing::TestWithParam<overlap_case> {};

// The screens meet at x = 1920; neither overlaps the other.
const std::vector<screen_rect> two_screens{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};

TEST_P(BestOverlap, ChoosesTheScreenWithTheLargestShare)
{
    const auto& c = GetParam();
    EXPECT_EQ(platform::best_overlap(c.area, two_screens, c.tie), c.expected) << c.what;
}

// Worked rows: {1420, 100, 1000, 500} spans x 1420..2420, which is 500 px on each screen, so the
// tie rule decides. "mostly right" spans 1800..2800: 120 px left against 880 px right gives 1.
// "touching only an edge" starts at 3840, where the right screen ends, so its shared area is zero
// and the result is -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BestOverlap,
    testing::Values(overlap_case{"half on each, later wins", {1420, 100, 1000, 500}, overlap_tie::later_wins, 1},
                    overlap_case{"half on each, first wins", {1420, 100, 1000, 500}, overlap_tie::first_wins, 0},
                    overlap_case{"mostly right", {1800, 0, 1000, 500}, overlap_tie::first_wins, 1},
                    overlap_case{"mostly left", {1000, 0, 1000, 500}, overlap_tie::later_wins, 0},
                    overlap_case{"off every screen", {5000, 0, 100, 100}, overlap_tie::later_wins, -1},
                    overlap_case{"touching only an edge", {3840, 0, 100, 100}, overlap_tie::first_wins, -1},
                    overlap_case{"empty area", {100, 100, 0, 0}, overlap_tie::later_wins, -1}));

class Screens : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::require_display())
            return;
    }
    void TearDown() override
    {
        // Restoring needs a server; without one there is nothing to put back.
        if (platform::has_display())
            test_support::set_monitors({{0, 0, 3840, 1080}});
    }

    // A plain top-level window at the given place, mapped.
    unsigned long make_window(const screen_rect& r)
    {
        // The platform layer hands out its Display as an untyped pointer.
        auto* d = static_cast<Display*>(platform::x11_display());
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), r.x, r.y, r.width, r.height, 0, 0, 0);
        XMapWindow(d, w);
        // XSync makes the server create and map the window before screen_for_window asks for its
        // geometry.
        XSync(d, False);
        return w;
    }
};

TEST_F(Screens, MonitorsComeFromTheServer)
{
    // ASSERT, because without two monitors every later check would be meaningless.
    ASSERT_TRUE(test_support::set_monitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}));
    const auto screens = platform::list_screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (screen_rect{0, 0, 1920, 1080}));
    EXPECT_EQ(screens[1], (screen_rect{1920, 0, 1920, 1080}));
    // The main screen is the first monitor listed.
    EXPECT_EQ(platform::main_screen(), screens[0]);
}

TEST_F(Screens, WindowSpanningTwoScreensBreaksTheTieAsAsked)
{
    ASSERT_TRUE(test_support::set_monitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}));
    const auto w = make_window({1420, 100, 1000, 500});
    // The window spans 1420..2420: 500 px on each monitor, an exact tie.
    EXPECT_EQ(platform::screen_for_window(w, overlap_tie::later_wins), (screen_rect{1920, 0, 1920, 1080}));
    EXPECT_EQ(platform::screen_for_window(w, overlap_tie::first_wins), (screen_rect{0, 0, 1920, 1080}));
}

TEST_F(Screens, WithoutWindowOrOverlapTheMainScreenIsUsed)
{
    ASSERT_TRUE(test_support::set_monitors({{0, 0, 1280, 800}, {1280, 0, 1920, 1080}}));
    // Window 0 and an id the test never created both fall back to the first monitor.
    EXPECT_EQ(platform::screen_for_window(0, overlap_tie::first_wins), (screen_rect{0, 0, 1280, 800}));
    EXPECT_EQ(platform::screen_for_window(0x7ffffff0, overlap_tie::first_wins), (screen_rect{0, 0, 1280, 800}));
    // Inside the root window but on no monitor.
    const auto w = make_window({3300, 900, 200, 100});
    // The monitors end at x = 1280 + 1920 = 3200, so a window at 3300..3500 overlaps none of them.
    EXPECT_EQ(platform::screen_for_window(w, overlap_tie::later_wins), (screen_rect{0, 0, 1280, 800}));
}

TEST_F(Screens, PlatformUtilitiesReportTheFirstOfEquallyOverlappedScreens)
{
    // Unequal monitors, so the reported size shows which monitor was chosen.
    ASSERT_TRUE(test_support::set_monitors({{0, 0, 1280, 800}, {1280, 0, 2560, 1080}}));
    int width = 0, height = 0;
    qv1::iutils::get_instance()->get_screen_dimensions(nullptr, width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);

    // It spans 780..1780: 500 px on each monitor, a tie that must go to the first.
    const auto half_each = make_window({780, 100, 1000, 500});
    qv1::iutils::get_instance()->get_screen_dimensions(reinterpret_cast<void*>(half_each), width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);

    // It spans 1000..2000: 280 px on the first monitor against 720 px on the second.
    const auto mostly_right = make_window({1000, 100, 1000, 500});
    qv1::iutils::get_instance()->get_screen_dimensions(reinterpret_cast<void*>(mostly_right), width, height);
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1080);
}

TEST(ScreensNoDisplay, AnswerNothingWithoutCrashing)
{
    // The block runs in a child process, so unsetenv does not reach later tests. The sizes start
    // at -1, so the check sees whether the call set them to 0.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            const bool ok = platform::list_screens().empty() && platform::main_screen() == screen_rect{} &&
                            platform::screen_for_window(42, overlap_tie::first_wins) == screen_rect{};
            int width = -1;
            int height = -1;
            qv1::iutils::get_instance()->get_screen_dimensions(nullptr, width, height);
            std::exit(ok && width == 0 && height == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
