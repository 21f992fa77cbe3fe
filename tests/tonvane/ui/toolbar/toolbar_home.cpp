// Every toolbar test process gets a home folder of its own, so that the preset
// folder below it never touches the user's files or another test's, and loads
// the artwork from the source tree.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "vstgui/lib/cbitmap.h"

namespace {

class home_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tonvane-toolbar-home-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        VSTGUI::setResourcePath(TONVANE_RESOURCE_DIR);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

private:
    std::string home;
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new home_environment);

} // namespace
