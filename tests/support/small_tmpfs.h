#pragma once
// A file system of a test's own, as small as the test needs.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

namespace tonvane_test {

// A small tmpfs mounted over `folder` for cases that need a full disk or a
// read-only folder (root ignores permissions). It lives in a mount namespace
// of the calling thread's own, made private, so nothing outside this test
// process ever sees it, and is unmounted with the object. mounted() is false,
// with the reason in why(), where the process may not mount.
class small_tmpfs {
public:
    small_tmpfs(const std::string& folder, const std::string& size) : folder_(folder)
    {
        thread_local std::string namespace_error = own_namespace();
        if (!namespace_error.empty()) {
            why_ = namespace_error;
            return;
        }
        std::filesystem::create_directories(folder_);
        if (mount("tonvane-test", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            why_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~small_tmpfs()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // No more bytes can be written: a file "filler" takes what is left.
    void fill() const
    {
        std::FILE* filler = std::fopen((folder_ + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    bool make_read_only() const
    {
        return mount("tonvane-test", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    static std::string own_namespace()
    {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of our own: ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        return {};
    }

    std::string folder_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace tonvane_test
