/*
 * Tests the platform helpers against the real process environment and file system: locale
 * language, home folder, bundle paths and opening an address. Environment changes go through
 * scoped_env, so each case starts from its own settings and the process gets its old variables
 * back. Temporary folders come from make_temp_dir and are removed at the end of the tests that
 * make them. The bundle test loads a helper library copied into a bundle layout. The open test
 * puts a fake opener script alone on PATH to see exactly which arguments it receives.
 */
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts them back afterwards.
class scoped_env {
public:
    void set(const char* name, const char* value)
    {
        // Only the first set of a name saves the old value, so setting one variable twice still
        // restores what the process had before the test, not the intermediate value.
        if (saved.find(name) == saved.end()) {
            const char* old = std::getenv(name);
            // A missing variable is saved as nullopt, so the destructor unsets it rather than
            // setting it to an empty string.
            saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env()
    {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

fs::path make_temp_dir()
{
    std::string pattern = (fs::temp_directory_path() / "tonvane-system-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
    // string; on failure an empty path is returned and callers assert on it.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

} // namespace

TEST(System, LanguageCodeFromTheLocaleVariables)
{
    struct {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, "fr_FR", "de_DE.UTF-8", "fr"},
        {"en_GB.UTF-8", "fr_FR", "de_DE", "en"},
        {"", "", "de_AT@euro", "de"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {"DE_de", nullptr, nullptr, "de"},
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG, and an empty value counts as unset. Territory,
    // codeset and modifier are dropped and the code is lower-cased, as "DE_de" shows. C, POSIX,
    // C.UTF-8 or no setting at all give "en".
    for (const auto& c : cases) {
        // env lives inside the loop, so its destructor restores the three variables before the
        // next case.
        scoped_env env;
        env.set("LC_ALL", c.lc_all);
        env.set("LC_MESSAGES", c.lc_messages);
        env.set("LANG", c.lang);
        EXPECT_EQ(platform::locale_language_code(), c.expected) << (c.lang ? c.lang : "(none)");
    }
}

TEST(System, HomeFromTheEnvironmentOrThePasswordDatabase)
{
    scoped_env env;
    env.set("HOME", "/some/where");
    EXPECT_EQ(platform::home_directory(), "/some/where");
    // Passing nullptr unsets HOME.
    env.set("HOME", nullptr);
    // Without $HOME the password database answers; it may know no folder.
    std::string home = platform::home_directory();
    if (!home.empty()) {
        EXPECT_EQ(home.front(), '/');
    }
}

TEST(System, TestExecutableIsInNoBundle)
{
    EXPECT_EQ(platform::bundle_path(), "");
    EXPECT_EQ(platform::bundle_resources_path(), "");
}

TEST(System, BundleOfALoadedPlugin)
{
    fs::path root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    fs::path bundle = root / "Probe.ofx.bundle";
    fs::create_directories(bundle / "Contents" / "Linux-x86-64");
    fs::create_directories(bundle / "Contents" / "Resources");
    fs::path binary = bundle / "Contents" / "Linux-x86-64" / "Probe.ofx";
    // The helper library sits under Contents/Linux-x86-64, so the paths it reports have to be
    // derived from where the loaded binary lies.
    fs::copy_file(TONVANE_BUNDLE_PROBE, binary);

    void* module = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using probe = void (*)(char*, std::size_t);
    auto bundle_path = reinterpret_cast<probe>(dlsym(module, "probe_bundle_path"));
    auto resources_path = reinterpret_cast<probe>(dlsym(module, "probe_resources_path"));
    ASSERT_NE(bundle_path, nullptr);
    ASSERT_NE(resources_path, nullptr);
    char text[4096];
    bundle_path(text, sizeof text);
    // The reported path must equal the canonical bundle path, so symbolic links in the location
    // the helper is loaded from have to be resolved.
    EXPECT_EQ(fs::path(text), fs::canonical(bundle));
    resources_path(text, sizeof text);
    EXPECT_EQ(fs::path(text), fs::canonical(bundle) / "Contents" / "Resources");
    dlclose(module);
    fs::remove_all(root);
}

TEST(System, OpenUrlPassesTheAddressAsOneArgument)
{
    fs::path root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    fs::path opener = root / "xdg-open";
    fs::path record = root / "argument";
    {
        std::ofstream script(opener);
        // The script writes the argument count and the first argument to a .tmp file and then
        // renames it, so the record appears complete at once and the polling loop never reads a
        // half-written file.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << ".tmp'\n/bin/mv '"
               << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    scoped_env env;
    // With PATH holding only the temporary folder, the fake script is the only opener that can be
    // found.
    env.set("PATH", root.c_str());

    // The shell metacharacters check that the address arrives as one argv entry without a shell
    // reading it: the record must be "1|" followed by the address unchanged.
    const std::string address = "https://example.com/a?b=1&c=$(touch x);rm -rf y";
    ASSERT_TRUE(platform::open_url(address));
    // open_url may return before the opener has run, so the test waits up to 500 times 10 ms,
    // about five seconds, for the record.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1|" + address);

    EXPECT_FALSE(platform::open_url(""));
    // An empty address and one starting with a dash both make open_url fail, even though the
    // opener exists.
    EXPECT_FALSE(platform::open_url("--help"));
    // PATH pointing at a folder that does not exist leaves no opener, and open_url reports that as
    // failure.
    env.set("PATH", (root / "empty").c_str());
    EXPECT_FALSE(platform::open_url("https://example.com"));
    fs::remove_all(root);
}
