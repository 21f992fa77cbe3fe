// main() of the suites that need a display: each runs on a private Xvfb.

#include <gtest/gtest.h>

#include "test_display.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the binary instead of forking a process that holds
    // a display connection; the child finds our server through DISPLAY.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::start_private_display(3840, 1080);
    return RUN_ALL_TESTS();
}
