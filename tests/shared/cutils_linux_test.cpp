/*
 * Exercises the Linux side of iutils through its singleton: directory creation under a umask, the
 * common folder placed under HOME, directory listing with and without full paths, and resource
 * lookup from the test executable and from a probe module copied into a fake plug-in bundle. Each
 * test gets a fresh directory made by mkdtemp. The fixture restores HOME afterwards, so tests that
 * point HOME at that directory leave the environment as they found it.
 */
#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "shared/iutils.h"

namespace fs = std::filesystem;
using qv1::iutils;

namespace {

class Utils : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the string's buffer must be writable,
        // and afterwards it holds the path of the created directory.
        std::string pattern = (fs::temp_directory_path() / "tonvane-utils-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const char* home = std::getenv("HOME");
        // An unset HOME and an empty HOME differ, so had_home is kept apart from the saved text
        // and TearDown can unset HOME rather than set it empty.
        saved_home = home != nullptr ? home : "";
        had_home = home != nullptr;
    }
    void TearDown() override
    {
        if (had_home)
            setenv("HOME", saved_home.c_str(), 1);
        else
            unsetenv("HOME");
        // Removes everything the tests made, including the common folder created while HOME
        // pointed here.
        fs::remove_all(root);
    }

    fs::path root;
    std::string saved_home;
    bool had_home = false;
};

// Takes its vector by value so the caller's copy keeps its order; used where directory order is
// not fixed.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST_F(Utils, CreateDirKeepsTheUmask)
{
    iutils* utils = iutils::get_instance();
    EXPECT_FALSE(utils->create_dir(""));
    // A known umask makes the resulting mode predictable (0777 & ~022 is 0755); the caller's umask
    // is put back before the check.
    mode_t previous = umask(022);
    std::string folder = (root / "made").string();
    EXPECT_TRUE(utils->create_dir(folder));
    EXPECT_FALSE(utils->create_dir(folder));  // already there
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // Masks off the file-type bits so that only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(Utils, CommonDirectoryIsMadeInHome)
{
    setenv("HOME", root.c_str(), 1);
    iutils* utils = iutils::get_instance();
    EXPECT_EQ(utils->get_path_separator(), "/");
    std::string common = utils->get_common_directory();
    // The common directory is HOME plus a fixed folder name; the next lines check that the call
    // creates it and that a second call returns the same path.
    EXPECT_EQ(common, root.string() + "/Quorvel");
    EXPECT_TRUE(fs::is_directory(common));
    EXPECT_EQ(utils->get_common_directory(), common);
}

TEST_F(Utils, ListDir)
{
    fs::create_directory(root / "sub");
    std::ofstream(root / "file.json") << "{}";
    iutils* utils = iutils::get_instance();
    // Prefilled with "stale" to show that list_dir replaces the contents of its output vectors
    // rather than appending to them.
    std::vector<std::string> folders{"stale"};
    std::vector<std::string> files{"stale"};
    ASSERT_TRUE(utils->list_dir(root.string(), &folders, &files, false));
    // The folder list includes the "." and ".." entries.
    EXPECT_EQ(sorted(folders), (std::vector<std::string>{".", "..", "sub"}));
    EXPECT_EQ(files, std::vector<std::string>{"file.json"});

    // With the last argument true, entries come back as full paths, and a null folder list is
    // accepted as long as one output is given.
    ASSERT_TRUE(utils->list_dir(root.string(), nullptr, &files, true));
    EXPECT_EQ(files, std::vector<std::string>{root.string() + "/file.json"});

    EXPECT_FALSE(utils->list_dir(root.string(), nullptr, nullptr, false));
    EXPECT_FALSE(utils->list_dir("", &folders, &files, false));
    EXPECT_FALSE(utils->list_dir((root / "missing").string(), &folders, &files, false));
    // Even the failing calls leave the output vectors empty.
    EXPECT_TRUE(folders.empty());
}

TEST_F(Utils, ResourceLookupWithoutBundle)
{
    // Test executables live in no bundle.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    // The vector is seeded so that its emptiness afterwards shows a miss clears it.
    EXPECT_FALSE(iutils::get_instance()->get_resource("panel_first.png", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(iutils::get_instance()->get_dpi_scale(), 1.0);
}

TEST_F(Utils, ResourcesAndIdentityOfALoadedPlugin)
{
    // Resources sit in Contents/Resources beside the binary's Contents/Linux-x86-64 folder;
    // secret.txt is placed outside Resources so that escaping with ".." can be tested.
    fs::path bundle = root / "Probe.ofx.bundle";
    fs::create_directories(bundle / "Contents" / "Linux-x86-64");
    fs::create_directories(bundle / "Contents" / "Resources" / "sub");
    std::ofstream(bundle / "Contents" / "Resources" / "hello.txt") << "hello";
    std::ofstream(bundle / "Contents" / "secret.txt") << "secret";
    fs::path binary = bundle / "Contents" / "Linux-x86-64" / "Probe.ofx";
    // The probe module built from resource_probe.cpp, so lookups it makes through iutils are
    // resolved relative to this copied binary.
    fs::copy_file(TONVANE_RESOURCE_PROBE, binary);

    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with
    // dlerror's message.
    void* module = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using probe = int (*)(const char*, char*, std::size_t);
    auto get_resource = reinterpret_cast<probe>(dlsym(module, "probe_get_resource"));
    ASSERT_NE(get_resource, nullptr);
    struct {
        const char* name;
        int found;
        const char* bytes;
    } cases[] = {
        {"hello.txt", 1, "hello"},
        {"missing.png", 0, ""},
        {"../secret.txt", 0, ""},  // names never leave the resources folder
        {"sub", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        char text[64];
        // The probe seeds its vector with 'x', so an empty expected text on a miss shows that
        // get_resource clears its output; the probe always terminates text within the 64 bytes.
        EXPECT_EQ(get_resource(c.name, text, sizeof text), c.found) << c.name;
        EXPECT_STREQ(text, c.bytes) << c.name;
    }

    using identifier_probe = void (*)(char*, std::size_t);
    auto com_identifier = reinterpret_cast<identifier_probe>(dlsym(module, "probe_com_identifier"));
    ASSERT_NE(com_identifier, nullptr);
    char id[64];
    com_identifier(id, sizeof id);
    // The component identifier is the probe's deliverable_identifier name under a fixed
    // reverse-domain prefix.
    EXPECT_STREQ(id, "com.quorvel.Tonvaneofx");
    // Closed only after the last call through pointers into the module.
    dlclose(module);
}
