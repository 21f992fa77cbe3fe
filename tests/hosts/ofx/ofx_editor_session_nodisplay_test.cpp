// The editor session in a process without a display: the window cannot be
// made, so nothing opens and the session returns at once.

#include "session_doubles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tonvane_ofx {
std::shared_ptr<qv1::icomponent_v1> make_effect_component() { return std::make_shared<session_test::recording_component>(); }
} // namespace tonvane_ofx

namespace {

using namespace session_test;

TEST(EditorSessionWithoutDisplay, NoWindowIsLoggedAndNothingOpens)
{
    log_lines log;
    // A parent the host vouches for, but no display to open a window on.
    instance i(reinterpret_cast<void*>(std::uintptr_t{0x400001}));
    frame_buffer f(8, 8);
    tonvane_ofx::RunGUILoop(i.component, i.host, f.frame);
    EXPECT_EQ(log.count("No window created."), 1);
    EXPECT_EQ(log.count("GUI window: before open."), 0);
    ASSERT_TRUE(i.component->view_made);
    EXPECT_FALSE(i.component->view_made->is_open());
    EXPECT_EQ(i.component->count(qv1::event_render_setup), 0);
}

} // namespace

int main(int argc, char** argv)
{
    unsetenv("DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
