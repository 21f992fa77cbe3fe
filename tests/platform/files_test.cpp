// Reading whatever a folder holds without waiting or reading too much, and
// replacing files so that a failed write keeps the earlier one and a link
// planted by another user is not followed.

#include "platform/files.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "as_user.h"
#include "small_tmpfs.h"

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
    static auto write_text(const char* text)
    {
        return [text](std::FILE* f) { return std::fputs(text, f) >= 0; };
    }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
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
    EXPECT_FALSE(platform::replace_file(file("grade.cube"), [](std::FILE*) { return false; }));
    EXPECT_EQ(contents(file("grade.cube")), "earlier");
    EXPECT_TRUE(platform::replace_file(file("grade.cube"), write_text("new")));
    EXPECT_EQ(contents(file("grade.cube")), "new");
    EXPECT_TRUE(platform::replace_file(file("fresh.cube"), write_text("fresh")));
    EXPECT_EQ(contents(file("fresh.cube")), "fresh");
    EXPECT_FALSE(platform::replace_file(file("missing/x.cube"), write_text("x")));
    // Nothing is left beside the files.
    EXPECT_EQ(entries(), 2u);
}

// A link names the file to write, also one that does not exist yet: the file
// is written or made where the link points, and every link stays a link.
TEST_F(Files, LinksAreFollowedAlsoToAFileNotYetMade)
{
    fs::create_directory(file("luts"));
    std::ofstream(file("luts/kept.cube")) << "earlier";
    const struct {
        const char* link;
        const char* points_to;  // relative to the link's folder, or absolute below dir when it starts with "/"
        const char* written;    // the file that holds the new text, or null when nothing may be written
    } cases[] = {
        {"existing.cube", "luts/kept.cube", "luts/kept.cube"},
        {"chain.cube", "dangling.cube", "luts/new.cube"},
        {"dangling.cube", "luts/new.cube", "luts/new.cube"},
        {"luts/back.cube", "../made.cube", "made.cube"},
        {"absolute.cube", "/luts/absolute-made.cube", "luts/absolute-made.cube"},
        {"into-nothing.cube", "missing/x.cube", nullptr},
        {"loop.cube", "loop.cube", nullptr},
    };
    for (const auto& c : cases) {
        const std::string to = c.points_to[0] == '/' ? dir + c.points_to : c.points_to;
        fs::create_symlink(to, file(c.link));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(platform::replace_file(file(c.link), write_text(c.link)), c.written != nullptr);
        EXPECT_TRUE(fs::is_symlink(file(c.link)));
        if (c.written != nullptr) {
            EXPECT_EQ(contents(file(c.written)), c.link);
        }
    }
    // Nothing else was made, and nothing is left beside the files.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(entry.path().string().substr(dir.size() + 1));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"absolute.cube", "chain.cube", "dangling.cube", "existing.cube",
                                               "into-nothing.cube", "loop.cube", "luts", "luts/absolute-made.cube",
                                               "luts/back.cube", "luts/kept.cube", "luts/new.cube", "made.cube"}));
}

// Both names of a file with a second hard link see the new text; as root, a
// replaced file keeps its owner and group as well as its permissions.
TEST_F(Files, AReplacedFileKeepsItsLinksOwnerGroupAndPermissions)
{
    std::ofstream(file("grade.cube")) << "earlier";
    fs::create_hard_link(file("grade.cube"), file("second.cube"));
    EXPECT_TRUE(platform::replace_file(file("grade.cube"), write_text("new")));
    EXPECT_EQ(contents(file("second.cube")), "new");
    EXPECT_EQ(fs::hard_link_count(file("grade.cube")), 2u);
    EXPECT_EQ(entries(), 2u);

    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file another owner";
    std::ofstream(file("shared.cube")) << "earlier";
    ASSERT_EQ(chown(file("shared.cube").c_str(), 64002, 64010), 0);
    ASSERT_EQ(chmod(file("shared.cube").c_str(), 02640), 0);
    EXPECT_TRUE(platform::replace_file(file("shared.cube"), write_text("new")));
    struct stat info;
    ASSERT_EQ(stat(file("shared.cube").c_str(), &info), 0);
    EXPECT_EQ(contents(file("shared.cube")), "new");
    EXPECT_EQ(info.st_uid, 64002u);
    EXPECT_EQ(info.st_gid, 64010u);
    EXPECT_EQ(info.st_mode & 07777, 02640u);
}

// An ordinary user, run in a child process that gives up root: ids without
// accounts, member of one team group besides its own.
constexpr uid_t user = 64001;
constexpr gid_t user_group = 64001;
constexpr uid_t other_user = 64002;
constexpr gid_t team = 64010;
constexpr gid_t foreign_group = 64020;  // the user is not in it

struct ownership {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

void set_ownership(const std::string& path, const ownership& owner)
{
    ASSERT_EQ(chown(path.c_str(), owner.uid, owner.gid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), owner.mode), 0) << path;
}

int exit_code_as_user(const std::function<int()>& steps)
{
    return tonvane_test::exit_code_as(user, user_group, {team}, steps);
}

// Who holds the folder and the file, and what replacing the file as the
// user must give. Whatever the answer, the file keeps its owner, group and
// permissions, and its names.
struct ordinary_user_case {
    const char* name;
    ownership folder;
    ownership target;
    bool second_link;  // the file has another name in the same folder
    bool written;      // the answer, and the new text under every name
    bool new_file;     // a complete new file took its place (no half-written state was ever seen)
};

void PrintTo(const ordinary_user_case& c, std::ostream* out)
{
    *out << c.name;
}

// The file "grade.cube", holding "earlier", in `folder`, held as the case says.
std::string set_up_file(const std::string& folder, const ordinary_user_case& c)
{
    const std::string target = folder + "/grade.cube";
    fs::create_directory(folder);
    std::ofstream(target) << "earlier";
    if (c.second_link)
        fs::create_hard_link(target, folder + "/second.cube");
    set_ownership(folder, c.folder);
    set_ownership(target, c.target);
    return target;
}

// Cases that root sets up for the user.
template <typename Case>
class AsAnOrdinaryUser : public Files, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can set up the files and links of several users";
        Files::SetUp();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // the user may pass through
    }
};

class FilesOfAnOrdinaryUser : public AsAnOrdinaryUser<ordinary_user_case> {};

TEST_P(FilesOfAnOrdinaryUser, AreReplacedAsTheirOwnerSetThemUpOrRefused)
{
    const ordinary_user_case& c = GetParam();
    const std::string folder = file("folder");
    const std::string target = set_up_file(folder, c);
    const std::size_t names = c.second_link ? 2 : 1;
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);

    const int code = exit_code_as_user([&] { return platform::replace_file(target, write_text("new")) ? 0 : 1; });
    ASSERT_NE(code, -1) << "the child did not exit";
    ASSERT_NE(code, 3) << "the child could not become an ordinary user";
    EXPECT_EQ(code == 0, c.written);

    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(contents(target), c.written ? "new" : "earlier");
    EXPECT_EQ(info.st_uid, c.target.uid);
    EXPECT_EQ(info.st_gid, c.target.gid);
    EXPECT_EQ(info.st_mode & 07777, c.target.mode);
    EXPECT_EQ(info.st_nlink, names);
    EXPECT_EQ(info.st_ino != before.st_ino, c.new_file);
    if (c.second_link) {
        EXPECT_EQ(contents(folder + "/second.cube"), contents(target));
    }
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})), names)
        << "nothing is left beside the file";
}

const ordinary_user_case owner_cases[] = {
    ordinary_user_case{"own_file", {user, user_group, 0755}, {user, user_group, 0640}, false, true, true},
    ordinary_user_case{"writable_file_in_a_folder_the_user_cannot_write",
                       {0, 0, 0755}, {user, user_group, 0644}, false, true, false},
    ordinary_user_case{"other_users_open_file_in_a_shared_sticky_folder",
                       {0, 0, 01777}, {other_user, other_user, 0666}, false, true, false},
    ordinary_user_case{"write_protected_own_file", {user, user_group, 0755}, {user, user_group, 0444}, false,
                       false, false},
    ordinary_user_case{"file_with_a_second_hard_link",
                       {user, user_group, 0755}, {user, user_group, 0644}, true, true, false},
    ordinary_user_case{"team_file_of_root", {0, team, 02775}, {0, team, 0664}, false, true, false},
    ordinary_user_case{"own_file_of_the_team", {user, user_group, 0755}, {user, team, 0664}, false, true, true},
    ordinary_user_case{"own_file_of_a_group_the_user_is_not_in",
                       {user, user_group, 0755}, {user, foreign_group, 0664}, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(owners, FilesOfAnOrdinaryUser, ::testing::ValuesIn(owner_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The files above that are written in place, which a write that fails
// half-way must not leave cut short.
class FilesWrittenInPlace : public AsAnOrdinaryUser<ordinary_user_case> {};

// Each way a write can fail part-way: the writer itself, the file system
// refusing bytes after some were written (a file size limit), and a full disk.
// The answer is false and the file keeps its bytes, names, owner and mode.
TEST_P(FilesWrittenInPlace, KeepTheirEarlierBytesWhenAWriteFailsPartWay)
{
    const ordinary_user_case& c = GetParam();
    const tonvane_test::small_tmpfs disk(file("disk"), "256k");
    const std::string longer(12000, 'n');  // more than a page, so that part of it lands

    enum class failure { writer, file_size_limit, full_disk };
    for (const failure way : {failure::writer, failure::file_size_limit, failure::full_disk}) {
        const char* name = way == failure::writer ? "writer" : way == failure::full_disk ? "full_disk" : "limit";
        SCOPED_TRACE(name);
        if (way == failure::full_disk && !disk.mounted())
            GTEST_SKIP() << disk.why();
        const std::string folder = (way == failure::full_disk ? file("disk") : dir) + "/" + name;
        const std::string target = set_up_file(folder, c);
        struct stat before;
        ASSERT_EQ(stat(target.c_str(), &before), 0);
        if (way == failure::full_disk)
            disk.fill();

        const int code = exit_code_as_user([&] {
            if (way == failure::file_size_limit) {
                std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead
                const rlimit limit{4096, 4096};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            const bool written = platform::replace_file(target, [&](std::FILE* f) {
                return std::fwrite(longer.data(), 1, longer.size(), f) == longer.size() && way != failure::writer;
            });
            return written ? 0 : 1;
        });
        ASSERT_NE(code, 3) << "the child could not become an ordinary user";
        EXPECT_EQ(code, 1);
        struct stat after;
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        const std::string now = contents(target);
        EXPECT_TRUE(now == "earlier") << now.size() << " bytes: " << now.substr(0, 16) << "...";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})), before.st_nlink)
            << "nothing is left beside the file";
    }
}

std::vector<ordinary_user_case> written_in_place()
{
    std::vector<ordinary_user_case> cases;
    std::copy_if(std::begin(owner_cases), std::end(owner_cases), std::back_inserter(cases),
                 [](const ordinary_user_case& c) { return c.written && !c.new_file; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(owners, FilesWrittenInPlace, ::testing::ValuesIn(written_in_place()),
                         [](const auto& info) { return std::string(info.param.name); });

// A symbolic link that stands in a folder owned by root, as the user writes
// through it, and whether the writer may follow it. In a sticky folder that
// everyone may write (as /tmp), a link another user planted is not followed,
// whatever the machine's fs.protected_symlinks says; others are.
struct planted_link_case {
    const char* name;
    mode_t folder_mode;
    uid_t link_owner;
    bool file_exists;  // the link leads to an existing file of the user's, else to one not made yet
    bool for_folder;   // the link stands for the folder on the path, else for the file itself
    bool followed;
};

void PrintTo(const planted_link_case& c, std::ostream* out)
{
    *out << c.name;
}

class LinksInASharedFolder : public AsAnOrdinaryUser<planted_link_case> {};

TEST_P(LinksInASharedFolder, AreFollowedOnlyWhenTheUserOrTheFolderOwnerMadeThem)
{
    const planted_link_case& c = GetParam();
    const std::string shared = file("shared");
    const std::string mine = file("mine");
    fs::create_directory(shared);
    fs::create_directory(mine);
    if (c.file_exists)
        std::ofstream(mine + "/grade.cube") << "earlier";
    const std::string link = c.for_folder ? shared + "/luts" : shared + "/grade.cube";
    fs::create_symlink(c.for_folder ? mine : mine + "/grade.cube", link);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    set_ownership(shared, {0, 0, c.folder_mode});
    set_ownership(mine, {user, user_group, 0755});
    if (c.file_exists)
        set_ownership(mine + "/grade.cube", {user, user_group, 0644});
    const std::string path = c.for_folder ? link + "/grade.cube" : link;

    const int code = exit_code_as_user([&] { return platform::replace_file(path, write_text("new")) ? 0 : 1; });
    ASSERT_NE(code, 3) << "the child could not become an ordinary user";
    EXPECT_EQ(code == 0, c.followed);
    const std::string expected = c.followed ? "new" : c.file_exists ? "earlier" : "";
    EXPECT_EQ(fs::exists(mine + "/grade.cube"), !expected.empty());
    EXPECT_EQ(contents(mine + "/grade.cube"), expected);
    EXPECT_TRUE(fs::is_symlink(link));
    // Nothing was made anywhere else either.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(mine), {}), expected.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    links, LinksInASharedFolder,
    ::testing::Values(
        planted_link_case{"other_users_link_to_an_existing_file", 01777, other_user, true, false, false},
        planted_link_case{"other_users_link_to_a_file_not_made_yet", 01777, other_user, false, false, false},
        planted_link_case{"other_users_link_to_a_folder", 01777, other_user, true, true, false},
        planted_link_case{"own_link_to_an_existing_file", 01777, user, true, false, true},
        planted_link_case{"own_link_to_a_folder", 01777, user, false, true, true},
        planted_link_case{"folder_owners_link_to_a_file_not_made_yet", 01777, 0, false, false, true},
        planted_link_case{"other_users_link_in_a_folder_that_is_not_sticky", 0777, other_user, true, false, true},
        planted_link_case{"other_users_link_in_a_folder_only_root_may_write", 0755, other_user, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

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
