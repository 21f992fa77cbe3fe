/*
 * Gives each test process its own X server and control over its RandR monitors.
 * start_private_display forks Xvfb, learns the display number it picked through a pipe, and points
 * DISPLAY at it; stop_server, registered with atexit, ends that server. set_monitors opens a
 * connection of its own, drops its earlier monitors, adds the requested ones and counts the active
 * monitors to report success. pump_until drives the platform event loop in short steps until a
 * condition holds or the time runs out.
 */
#include "test_display.h"

#include "platform/event_loop.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {
namespace {

// The Xvfb child's pid; 0 when no server was started here or after it was stopped.
pid_t server_pid = 0;

void stop_server()
{
    if (server_pid > 0) {
        // SIGTERM, then waitpid to reap the child; the reset to 0 makes a second call do nothing.
        kill(server_pid, SIGTERM);
        waitpid(server_pid, nullptr, 0);
        server_pid = 0;
    }
}

} // namespace

void start_private_display(int argc, char** argv, int width, int height)
{
    // gtest starts death-test children with an internal_run_death_test flag; any argument
    // containing it ends the call.
    for (int i = 1; i < argc; ++i)
        if (std::strstr(argv[i], "internal_run_death_test"))
            return;
    // The pipe carries the display number from Xvfb back to this process.
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // For example 1920 and 1080 give "1920x1080x24", a 24-bit screen.
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the atexit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    // One byte at a time up to the newline. If Xvfb dies first, read returns 0 and `number` stays
    // empty.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // No number: reap the failed child and leave DISPLAY as it was.
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        return;
    }
    server_pid = pid;
    std::atexit(stop_server);
    // For example "5" gives DISPLAY=":5", overwriting any earlier value.
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

bool set_monitors(const std::vector<monitor>& monitors)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // A silent handler keeps Xlib's default handler, which ends the process, away from requests
    // the server may refuse; success is judged by the count at the end.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window root = DefaultRootWindow(d);
    // Our own monitors from an earlier call go; the server's automatic one is
    // replaced by the first monitor, which takes over its output.
    int count = 0;
    XRRMonitorInfo* old = XRRGetMonitors(d, root, False, &count);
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
        // One output slot only for the first monitor, and only when the server has an output.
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
        // Physical size in millimetres set to a quarter of the pixels: 1920 px gives 480 mm.
        info->mwidth = monitors[i].width / 4;
        info->mheight = monitors[i].height / 4;
        XRRSetMonitor(d, root, info);
        // XRRFreeMonitors also frees the single monitor from XRRAllocateMonitor.
        XRRFreeMonitors(info);
    }
    // XSync sends every request and collects their errors while the silent handler is still
    // installed.
    XSync(d, False);
    int now = 0;
    // True asks for active monitors only; success means exactly as many as requested, e.g. two of
    // two.
    XRRMonitorInfo* check = XRRGetMonitors(d, root, True, &now);
    if (check)
        XRRFreeMonitors(check);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return now == static_cast<int>(monitors.size());
}

bool pump_until(const std::function<bool()>& pred, int max_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    while (!pred() && std::chrono::steady_clock::now() < end)
        platform::pump_events(10);
    // The predicate is asked once more, so a condition that became true during the last pump still
    // counts.
    return pred();
}

} // namespace test_support
