/*
 * Starts one Xvfb server per test process and records in file-scope state how that went, so
 * require_display can later tell a skip from a failure. launch reads the display number Xvfb
 * writes to a pipe, confirms it with a probe connection and keeps the pid for stop_server at exit.
 * set_monitors rewrites the RandR monitors over a connection of its own, and the pump helpers
 * drive the platform event loop in small steps.
 */
#include "test_display.h"

#include "platform/event_loop.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {
namespace {

enum class server_state { not_started, running, no_xvfb, failed };

// Stays not_started in a death-test child or when only listing tests; require_display then reports
// the connection it could not make.
server_state state = server_state::not_started;
std::string failure;
pid_t server_pid = 0;

void stop_server()
{
    // server_pid is set only after a launch succeeded, and is reset so a second call does nothing.
    if (server_pid > 0) {
        kill(server_pid, SIGTERM);
        waitpid(server_pid, nullptr, 0);
        server_pid = 0;
    }
}

bool xvfb_installed()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Empty PATH entries mean the current folder, as in a shell lookup: "/a::/b" tries /a, . and
    // /b. The <= lets a trailing colon yield its empty entry too; an unset PATH falls back to
    // /usr/bin:/bin.
    while (start <= dirs.size()) {
        // find gives npos after the last colon; min turns that into the end of the string.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (access((dir + "/Xvfb").c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string exit_reason(int status)
{
    if (WIFEXITED(status))
        return "Xvfb exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "Xvfb was killed by signal " + std::to_string(WTERMSIG(status));
    return "Xvfb stopped";
}

// The end of what Xvfb wrote to the file behind fd, which is closed.
std::string last_words(int fd)
{
    std::string text;
    char buffer[4096];
    // The file offset is shared with Xvfb's stderr, which left it at the end, so reading starts
    // again from the top.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Keeps the last 600 characters behind "..."; a 1000-character log shows characters 400 to
    // 999.
    return text.size() > 600 ? "..." + text.substr(text.size() - 600) : text;
}

// One attempt: the display number once the server accepts connections, or
// empty with the reason in failure.
std::string launch(const std::string& screen)
{
    int fds[2];
    // The pipe carries -displayfd: Xvfb writes the display number it chose, with a newline, once
    // it is ready.
    if (pipe(fds) != 0) {
        failure = std::string("pipe: ") + std::strerror(errno);
        return {};
    }
    // Xvfb talks on stderr while it looks for a free display number; that goes
    // to a file of its own, shown only when the server does not come up.
    std::string log_name = (std::filesystem::temp_directory_path() / "tonvane-xvfb-XXXXXX").string();
    // Unlinked at once: the file lives only as long as its descriptor and leaves no name behind.
    const int log = mkstemp(log_name.data());
    if (log >= 0)
        unlink(log_name.c_str());
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        failure = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        if (log >= 0)
            close(log);
        return {};
    }
    if (pid == 0) {
        // A test killed on timeout must not leave its server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, in which case no signal would ever
        // come.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        if (log >= 0)
            dup2(log, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        // "-r": no key auto-repeat (see the header).
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", "-r", static_cast<char*>(nullptr));
        // Reached only when exec failed; exit_reason then reports status 127.
        _exit(127);
    }
    // The parent drops its write end so the read below sees end of file when Xvfb exits without
    // writing; holding it would block forever.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // last_words closes the log on both paths that follow.
    const std::string said = log >= 0 ? last_words(log) : std::string();
    if (number.empty()) {
        int status = 0;
        waitpid(pid, &status, 0);
        failure = exit_reason(status) + " before it reported a display" + (said.empty() ? "" : ": " + said);
        return {};
    }
    const std::string name = ":" + number;
    // A probe connection proves the server accepts clients before DISPLAY is pointed at it.
    if (Display* probe = XOpenDisplay(name.c_str())) {
        XCloseDisplay(probe);
        server_pid = pid;
        return name;
    }
    failure = "Xvfb started on " + name + " but refused a connection";
    // The refused server is stopped so the next attempt starts clean.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return {};
}

// GTEST_SKIP and FAIL return from the function they are in, which must be void; these wrappers let
// require_display still return nullptr.
void skip(const std::string& why) { GTEST_SKIP() << why; }
void fail(const std::string& why) { FAIL() << why; }

} // namespace

void start_private_display(int width, int height)
{
    // A death-test child keeps its parent's server; listing the tests needs none.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty() || GTEST_FLAG_GET(list_tests))
        return;
    if (!xvfb_installed()) {
        unsetenv("DISPLAY");
        state = server_state::no_xvfb;
        std::fprintf(stderr, "Xvfb is not installed (Debian package xvfb): tests that need a display are skipped\n");
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // A loaded machine can lose a start now and then; a few tries make that
    // a delay rather than a failed suite.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string name = launch(screen);
        if (!name.empty()) {
            state = server_state::running;
            // Registered once, since the loop returns on the first success.
            std::atexit(stop_server);
            setenv("DISPLAY", name.c_str(), 1);
            return;
        }
    }
    unsetenv("DISPLAY");
    state = server_state::failed;
}

_XDisplay* require_display(display_need need)
{
    auto* display = static_cast<Display*>(platform::x11_display());
    if (!display) {
        switch (state) {
        case server_state::no_xvfb:
            skip("Xvfb is not installed (Debian package xvfb); this test needs a display of its own");
            break;
        case server_state::failed:
            fail("the suite's private X server did not start: " + failure);
            break;
        default: {
            const char* name = std::getenv("DISPLAY");
            fail(std::string("no connection to the display \"") + (name ? name : "") + "\"");
        }
        }
        return nullptr;
    }
    int event, error, major, minor;
    // XTest is checked only for input, so window-only tests still run on a server without it.
    if (need == display_need::input && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fail("the display has no XTest extension; real input cannot be sent");
        return nullptr;
    }
    return display;
}

bool set_monitors(const std::vector<monitor>& monitors)
{
    // A connection of its own from DISPLAY, closed before returning.
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // Errors are ignored while RandR requests run, since Xlib's default handler would end the
    // process on a server that refuses them; success is judged by the monitor count at the end.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window root = DefaultRootWindow(d);
    // Our own monitors from an earlier call go; the server's automatic one is
    // replaced by the first monitor, which takes over its output.
    int count = 0;
    XRRMonitorInfo* old = XRRGetMonitors(d, root, False, &count);
    // Only non-automatic monitors are deleted; the server's automatic one gives way when the first
    // monitor takes its output.
    for (int i = 0; old && i < count; ++i)
        if (!old[i].automatic)
            XRRDeleteMonitor(d, root, old[i].name);
    if (old)
        XRRFreeMonitors(old);
    RROutput output = 0;
    if (XRRScreenResources* resources = XRRGetScreenResources(d, root)) {
        if (resources->noutput > 0)
            output = resources->outputs[0];
        XRRFreeScreenResources(resources);
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The first monitor gets one output slot holding the screen's first output; the rest get
        // none.
        XRRMonitorInfo* info = XRRAllocateMonitor(d, i == 0 && output ? 1 : 0);
        if (i == 0 && output)
            info->outputs[0] = output;
        const std::string name = "TEST-" + std::to_string(i);
        info->name = XInternAtom(d, name.c_str(), False);
        info->primary = i == 0;
        info->automatic = False;
        info->x = monitors[i].x;
        info->y = monitors[i].y;
        info->width = monitors[i].width;
        info->height = monitors[i].height;
        // Physical size in millimetres at a quarter of the pixels: 1920 pixels wide reports 480
        // mm.
        info->mwidth = monitors[i].width / 4;
        info->mheight = monitors[i].height / 4;
        XRRSetMonitor(d, root, info);
        XRRFreeMonitors(info);
    }
    // Waits until every request, and any error from it, has been handled before counting.
    XSync(d, False);
    int now = 0;
    XRRMonitorInfo* check = XRRGetMonitors(d, root, True, &now);
    if (check)
        XRRFreeMonitors(check);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    // Counts only active monitors: asking for two when the server kept one gives false.
    return now == static_cast<int>(monitors.size());
}

bool pump_until(const std::function<bool()>& pred, int max_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    // Pumps in 5 ms steps; pred is asked once more at the end so a condition met in the last step
    // still counts.
    while (!pred() && std::chrono::steady_clock::now() < end)
        platform::pump_events(5);
    return pred();
}

void pump_for(int ms)
{
    // pred never holds, so this pumps for the full ms.
    pump_until([] { return false; }, ms);
}

} // namespace test_support
