// Reading whatever a folder holds without waiting or reading too much, and
// replacing files so that a failed write keeps the earlier one.

#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tonvane-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string dir;
};

TEST_F(Files, OnlyRegularFilesWithinTheLimitAreRead)
{
    std::ofstream(file("seven.json")) << "1234567";
    ASSERT_EQ(mkfifo(file("pipe.json").c_str(), 0644), 0);
    fs::create_directory(file("folder.json"));
    fs::create_symlink("seven.json", file("link.json"));
    const struct {
        std::string path;
        std::size_t limit;
        bool read;
    } cases[] = {
        {file("seven.json"), 7, true},   {file("seven.json"), 6, false}, {file("link.json"), 100, true},
        {file("pipe.json"), 100, false}, {file("folder.json"), 100, false}, {"/dev/zero", 100, false},
        {file("missing.json"), 100, false}, {file("seven.json"), 0, false},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(platform::read_regular_file(c.path, c.limit, text), c.read) << c.path << " limit " << c.limit;
        EXPECT_EQ(text, c.read ? "1234567" : "") << c.path;
    }
}

TEST_F(Files, AReplacedFileIsWholeOrUnchanged)
{
    std::ofstream(file("grade.cube")) << "earlier";
    const auto write_text = [](const char* text) {
        return [text](std::FILE* f) { return std::fputs(text, f) >= 0; };
    };
    EXPECT_FALSE(platform::replace_file(file("grade.cube"), [](std::FILE*) { return false; }));
    EXPECT_EQ(contents(file("grade.cube")), "earlier");
    EXPECT_TRUE(platform::replace_file(file("grade.cube"), write_text("new")));
    EXPECT_EQ(contents(file("grade.cube")), "new");
    EXPECT_TRUE(platform::replace_file(file("fresh.cube"), write_text("fresh")));
    EXPECT_EQ(contents(file("fresh.cube")), "fresh");
    EXPECT_FALSE(platform::replace_file(file("missing/x.cube"), write_text("x")));
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A writer that throws part-way (out of memory for its text): the exception
// reaches the caller, the earlier file is unchanged and nothing is left open
// or beside it.
TEST_F(Files, AWriterThatThrowsLeavesTheEarlierFileAndNothingElse)
{
    std::ofstream(file("grade.cube")) << "earlier";
    const auto open_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto fds = open_fds();
    EXPECT_THROW(platform::replace_file(file("grade.cube"),
                                        [](std::FILE* f) {
                                            std::fputs("half", f);
                                            throw std::bad_alloc();
                                            return true;
                                        }),
                 std::bad_alloc);
    EXPECT_EQ(contents(file("grade.cube")), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(open_fds(), fds);
}

} // namespace
