// The file selector's X11 side: the desktop's dialog program (kdialog or
// zenity) in a process of its own, else our own dialog in an X11 window.

#include "vstgui/lib/cfileselector.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/controls/ctextlabel.h"

#include "../fileselector_internal.h"
#include "platform/event_loop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VSTGUI {

namespace {

// Splits on newlines and drops empty pieces, so blank lines and a trailing newline give no entry;
// "a\n\nb\n" yields {"a","b"}.
std::vector<std::string> splitLines(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The program's path in the user's search path (a dialog installed in
// /usr/local/bin or a wrapper is found as a shell would find it); empty
// when it is not installed.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to a fixed list of system folders.
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= also visits the piece after the last colon. Example: "/a:" checks "/a", then an empty
    // entry that is skipped, and start reaches 4, past the size of 3.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/')
            continue;  // a relative entry would depend on the host's working folder
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        // Needs a regular file that this process may execute. A folder of that name, a file
        // without the execute bit, or a failed status query counts as not found.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

} // namespace

// Acts only while runExternal's child is running, because childPid is set to -1 once the child is
// reaped. runExternal then treats the ended dialog's exit as no selection.
void CNewFileSelector::cancel()
{
    if (childPid > 0)
        ::kill(childPid, SIGTERM);
}

// ---- zenity / kdialog ----

bool CNewFileSelector::runExternal(std::vector<std::string>& files, int32_t& filterIndex, bool& available)
{
    // available tells the caller whether a dialog program was found and started, as distinct from
    // the user cancelling. It is cleared again if spawning fails.
    available = false;
    if (!platform::has_display())
        return false;
    // kdialog is preferred; zenity is looked up only when kdialog is not installed.
    std::string program = findProgram("kdialog");
    const bool kdialog = !program.empty();
    if (!kdialog)
        program = findProgram("zenity");
    if (program.empty())
        return false;
    available = true;
    // The folder with a trailing "/", so that the dialog opens in it rather
    // than taking its last part for a file name.
    const std::string folder = fileSelectorStartFolder(*this);
    // fileSelectorStartFolder gives no trailing "/", so one is added, except for the root folder,
    // which would otherwise become "//".
    std::string start = folder == "/" ? folder : folder + "/";
    // For saving, the start path also names the proposed file.
    if (style == kSelectSaveFile && !defaultSaveName.empty())
        start += defaultSaveName.getString();
    // Arguments go straight to the program: no shell sees the title or paths.
    std::vector<std::string> args{program};
    if (kdialog) {
        args.push_back(style == kSelectDirectory ? "--getexistingdirectory"
                       : style == kSelectSaveFile ? "--getsavefilename"
                                                  : "--getopenfilename");
        // Several files are allowed only when opening; one path per line is what splitLines
        // expects.
        if (style == kSelectFile && allowMultiFileSelection) {
            args.push_back("--multiple");
            args.push_back("--separate-output");
        }
        if (!title.empty()) {
            args.push_back("--title");
            args.push_back(title.getString());
        }
        args.push_back(start);
        // kdialog takes every filter in one newline-separated argument after the start path.
        if (style != kSelectDirectory && !extensions.empty()) {
            std::string filter;
            for (const auto& e : extensions) {
                if (!filter.empty())
                    filter += '\n';
                filter += fileSelectorFilterText(e);
            }
            args.push_back(filter);
        }
    } else {
        args.push_back("--file-selection");
        if (style == kSelectDirectory)
            args.push_back("--directory");
        if (style == kSelectSaveFile) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
        }
        if (style == kSelectFile && allowMultiFileSelection) {
            args.push_back("--multiple");
            args.push_back("--separator=\n");
        }
        if (!title.empty())
            args.push_back("--title=" + title.getString());
        args.push_back("--filename=" + start);
        if (style != kSelectDirectory) {
            // The default filter first: zenity preselects the first one.
            std::vector<size_t> order;
            // Example: three filters with default index 1 give the order 1, 0, 2. A negative
            // default keeps the menu order.
            if (defaultExtensionIndex >= 0)
                order.push_back(static_cast<size_t>(defaultExtensionIndex));
            for (size_t i = 0; i < extensions.size(); ++i)
                if (static_cast<int32_t>(i) != defaultExtensionIndex)
                    order.push_back(i);
            for (size_t i : order) {
                const auto& e = extensions[i];
                // Each filter reads "text | *.ext"; a filter without an extension matches every
                // file with "*".
                args.push_back("--file-filter=" + fileSelectorFilterText(e) + " | " +
                               (e.getExtension().empty() ? std::string("*") : "*." + e.getExtension().getString()));
            }
        }
    }
    // The child's stdout becomes the pipe's write end; the parent reads the other end.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The child needs only the write end, now duplicated onto its stdout.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // argv points into the strings in args, which must stay alive until posix_spawn returns.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The dialog must not load the host's libraries.
    std::vector<std::string> envStrings;
    // Only entries that begin exactly with these names are dropped; 16 and 11 are the prefix
    // lengths including the "=". Every other variable passes through.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0 && std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // program is a full path from findProgram, so posix_spawn does no search-path lookup.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        available = false;
        return false;
    }
    // childPid lets cancel signal the dialog while the loop below runs.
    childPid = pid;
    // Keep pumping while the dialog runs, so timers and redraws go on; the
    // dialog is another program's window, so none of ours takes input meanwhile.
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    platform::push_modal_window(0);
    std::string output;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
        // Data is read again at once. Zero means every writer has closed the pipe, so the dialog
        // has ended. Any error, including no data yet, pumps events.
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            break;
        platform::pump_events(20);
    }
    platform::pop_modal_window(0);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    childPid = -1;
    // A cancel, a failure or a kill ends with a non-zero or abnormal status, and output not
    // starting with "/" is not a path. Each of these counts as no selection.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty() || output[0] != '/')
        return false;
    // One entry per line of output, each a full path.
    files = splitLines(output);
    (void)filterIndex;
    return !files.empty();
}

// ---- our own dialog ----

namespace {

// Holds the own dialog's controls and state and decides when the dialog ends. Button clicks,
// Return in the field and the keyboard hook lead to accept or finish. These only set done and
// result, which runOwnDialog's loop polls. runOwnDialog fills in the control pointers.
class DialogController : public IControlListener, public IKeyboardHook {
public:
    void valueChanged(CControl* control) override
    {
        // OK and Cancel count only with a value above 0.5; the field counts only when Return ended
        // its edit.
        if (control == ok && control->getValue() > 0.5f)
            accept();
        else if (control == cancel && control->getValue() > 0.5f)
            finish(false);
        else if (control == edit && edit->bWasReturnPressed)
            accept();
    }
    // Returning 1 consumes Escape, Return and keypad Enter before the focused view gets them; -1
    // lets every other key through.
    int32_t onKeyDown(const VstKeyCode& code, CFrame*) override
    {
        if (code.virt == VKEY_ESCAPE) {
            finish(false);
            return 1;
        }
        if (code.virt == VKEY_RETURN || code.virt == VKEY_ENTER) {
            accept();
            return 1;
        }
        return -1;
    }
    int32_t onKeyUp(const VstKeyCode&, CFrame*) override { return -1; }

    // While the field is being edited, the live edit text is used, so the path line follows each
    // keystroke.
    std::string typed() const { return edit->isEditing() ? edit->getEditText() : edit->getText().getString(); }

    // A file is never a folder: an empty name, a path ending in "/" or an
    // existing folder keeps the dialog open and says why.
    bool names_a_folder() const
    {
        // Example: with folder "/home/u", typing "docs" while /home/u/docs exists, or typing
        // nothing, is refused. When choosing a folder, nothing is refused.
        const std::string full = fileSelectorFullPath(typed(), folder);
        std::error_code error;
        return !chooses_folder && (typed().empty() || full.ends_with("/") ||
                                   std::filesystem::is_directory(full, error));
    }

    // The path answered for text: the full path, and when a file is saved
    // under a name without the chosen filter's ending, with that ending, so
    // the path shown is the one the caller writes.
    std::string answer(const std::string& text) const
    {
        std::string full = fileSelectorFullPath(text, folder);
        // The full path is returned unchanged when not saving, without a filter menu, for empty
        // text, or for a path ending in "/".
        if (!saves || !filters || text.empty() || full.ends_with("/"))
            return full;
        // An ending of any filter is kept, so "song.wav" stays as it is even while another filter
        // is chosen.
        for (const std::string& ending : endings)
            if (!ending.empty() && full.ends_with("." + ending))
                return full;
        const int32_t chosen = filters->getCurrentIndex(true);
        // Example: folder "/tmp", text "take" and a chosen filter ending "wav" give
        // "/tmp/take.wav". A filter without an ending, or no chosen entry, adds nothing.
        if (chosen >= 0 && chosen < static_cast<int32_t>(endings.size()) && !endings[static_cast<size_t>(chosen)].empty())
            full += "." + endings[static_cast<size_t>(chosen)];
        return full;
    }

    void accept()
    {
        // A folder name keeps the dialog open. The text is remembered as refused and shown is
        // cleared, so the next update_path from the wait loop redraws the line as a warning
        // although the text is unchanged. Focus goes back to the field.
        if (names_a_folder()) {
            refused = typed();
            shown.reset();  // the next update shows the reason
            if (!edit->isEditing() && edit->getFrame())
                edit->getFrame()->setFocusView(edit);
            return;
        }
        path = answer(typed());
        // A trailing "/" is dropped from the answer, except for "/" itself.
        if (path.size() > 1 && path.ends_with("/"))
            path.pop_back();
        finish(true);
    }
    void finish(bool accepted)
    {
        // Only the first call counts, so a later Cancel or window close cannot overwrite an
        // accepted result.
        if (done)
            return;
        done = true;
        result = accepted;
    }

    // Shows the full path the typed text stands for, whenever it changes.
    void update_path()
    {
        const std::string text = typed();
        const int32_t filter = filters ? filters->getCurrentIndex(true) : -1;
        // Redrawing only when the text or the chosen filter changes keeps the polling loop from
        // invalidating the label on every pass.
        if (shown && *shown == text && shownFilter == filter)
            return;
        shown = text;
        shownFilter = filter;
        // The warning lasts only while the text equals the refused text; any edit returns to the
        // normal path line.
        if (refused && *refused == text) {
            full_path->setText(fileSelectorFullPath(text, folder) + "  is a folder: type a file name");
            full_path->setFontColor(CColor(235, 150, 90, 255));
        } else {
            full_path->setText(answer(text));
            full_path->setFontColor(CColor(160, 160, 160, 255));
        }
        full_path->invalid();
    }

    CTextEdit* edit = nullptr;
    CTextLabel* full_path = nullptr;
    CTextButton* ok = nullptr;
    CTextButton* cancel = nullptr;
    COptionMenu* filters = nullptr;
    std::string folder;
    bool chooses_folder = false;
    bool saves = false;
    std::vector<std::string> endings;  // each filter's file ending, in menu order
    std::string path;
    bool done = false;
    bool result = false;

private:
    std::optional<std::string> refused;  // the text last refused as a folder
    std::optional<std::string> shown;    // the text the path line shows
    int32_t shownFilter = -1;            // and the filter it was shown for
};

} // namespace

// Shows a modal X11 window with a name field, a path line, an optional filter menu and two
// buttons, then pumps events until the controller is done. On accept it appends the one chosen
// path and, with a filter menu, sets filterIndex. Returns false without a display, when the window
// or frame cannot be made, or on cancel.
bool CNewFileSelector::runOwnDialog(std::vector<std::string>& files, int32_t& filterIndex)
{
    auto* display = static_cast<Display*>(platform::x11_display());
    if (!display)
        return false;
    // A folder choice has no filters; the menu row adds 30 pixels of height.
    const bool withFilters = !extensions.empty() && style != kSelectDirectory;
    const int width = 480, height = withFilters ? 172 : 142;
    const int screen = DefaultScreen(display);
    Window owner = 0;
    if (frame && frame->getPlatformFrame()) {
        // The frame's platform representation is its X11 window id.
        Window child = reinterpret_cast<Window>(frame->getPlatformFrame()->getPlatformRepresentation());
        // The top-level window that holds the frame owns the dialog.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        owner = child;
        // Climbs parent links until the parent is the root or none, so owner ends as the frame's
        // top-level window. The child list from each query is freed, as it is not used.
        while (XQueryTree(display, owner, &root, &parent, &children, &count)) {
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                break;
            owner = parent;
        }
    }
    // Centred on the screen: a 1920x1080 screen and a 480x172 dialog give x 720, y 454.
    const int x = (DisplayWidth(display, screen) - width) / 2, y = (DisplayHeight(display, screen) - height) / 2;
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0, 0);
    if (!window)
        return false;
    const std::string windowTitle = title.empty() ? (style == kSelectDirectory ? "Select Folder"
                                                     : style == kSelectSaveFile ? "Save File"
                                                                                : "Open File")
                                                  : title.getString();
    XStoreName(display, window, windowTitle.c_str());
    // _NET_WM_NAME carries the title as UTF-8 alongside the XStoreName title.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windowTitle.c_str()), static_cast<int>(windowTitle.size()));
    // With WM_DELETE_WINDOW registered, the window manager's close button sends a client message,
    // which the handler below turns into a cancel.
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteAtom, 1);
    if (owner)
        XSetTransientForHint(display, window, owner);
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    // The modal state and the equal min and max size hints ask for a fixed-size modal dialog at
    // the centred position.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&modal), 1);
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize | PPosition;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);

    DialogController controller;
    // The handler captures controller and deleteAtom by reference; it is unregistered below,
    // before both leave scope.
    platform::register_window_handler(window, [&](const void* e) {
        auto* ev = static_cast<const XEvent*>(e);
        if (ev->type == ClientMessage && static_cast<Atom>(ev->xclient.data.l[0]) == deleteAtom)
            controller.finish(false);
    });
    // Every path after this point reaches the matching pop_modal_window.
    platform::push_modal_window(window);
    XMapRaised(display, window);
    XFlush(display);

    // The frame is placed into the X11 window later, by open.
    auto* dialogFrame = new CFrame(CRect(0, 0, width, height), nullptr);
    dialogFrame->setBackgroundColor(CColor(47, 47, 47, 255));
    const char* prompt = style == kSelectDirectory ? "Folder:" : "File:";
    auto* label = new CTextLabel(CRect(16, 14, width - 16, 34), windowTitle.c_str());
    label->setTransparency(true);
    label->setHoriAlign(kLeftText);
    label->setFontColor(CColor(200, 200, 200, 255));
    label->setFont(kNormalFontBig);
    dialogFrame->addView(label);
    auto* promptLabel = new CTextLabel(CRect(16, 44, 66, 68), prompt);
    promptLabel->setTransparency(true);
    promptLabel->setHoriAlign(kLeftText);
    promptLabel->setFontColor(CColor(200, 200, 200, 255));
    dialogFrame->addView(promptLabel);
    // The field takes a name or a path; the line under it shows the full
    // path that will be answered, a relative name lying in the start folder.
    controller.folder = fileSelectorStartFolder(*this);
    controller.chooses_folder = style == kSelectDirectory;
    controller.saves = style == kSelectSaveFile;
    // Only saving prefills the field, with the default save name.
    const std::string start = style == kSelectSaveFile ? defaultSaveName.getString() : std::string();
    // The controller is the field's listener, so Return in the field reaches valueChanged.
    controller.edit = new CTextEdit(CRect(70, 44, width - 16, 68), &controller, 1, start.c_str());
    controller.edit->setHoriAlign(kLeftText);
    controller.edit->setTextInset(CPoint(6, 0));
    controller.edit->setBackColor(CColor(30, 30, 30, 255));
    controller.edit->setFrameColor(CColor(100, 100, 100, 255));
    controller.edit->setFontColor(CColor(230, 230, 230, 255));
    dialogFrame->addView(controller.edit);
    auto* pathPrompt = new CTextLabel(CRect(16, 74, 66, 94), "Path:");
    pathPrompt->setTransparency(true);
    pathPrompt->setHoriAlign(kLeftText);
    pathPrompt->setFontColor(CColor(200, 200, 200, 255));
    dialogFrame->addView(pathPrompt);
    // A long path keeps its end, where the name is.
    controller.full_path = new CTextLabel(CRect(76, 74, width - 16, 94), "");
    controller.full_path->setTransparency(true);
    controller.full_path->setHoriAlign(kLeftText);
    controller.full_path->setTextTruncateMode(CTextLabel::kTruncateHead);
    dialogFrame->addView(controller.full_path);
    CCoord buttonsTop = 104;
    if (withFilters) {
        // The menu has no listener. update_path, answer and the code after acceptance read the
        // chosen filter back through getCurrentIndex.
        controller.filters = new COptionMenu(CRect(70, 100, width - 16, 124), nullptr, 2);
        for (const auto& e : extensions) {
            controller.filters->addEntry(fileSelectorFilterText(e));
            // endings stays parallel to the menu entries, index for index, which answer relies on.
            controller.endings.push_back(e.getExtension().getString());
        }
        // A negative filterIndex selects the first entry.
        controller.filters->setCurrent(std::max(0, filterIndex));
        controller.filters->setBackColor(CColor(60, 60, 60, 255));
        controller.filters->setFrameColor(CColor(100, 100, 100, 255));
        controller.filters->setFontColor(CColor(220, 220, 220, 255));
        dialogFrame->addView(controller.filters);
        buttonsTop = 134;
    }
    // Filled once before the dialog shows, so the path line is not blank at first.
    controller.update_path();
    auto makeButton = [&](CCoord left, const char* text) {
        auto* b = new CTextButton(CRect(left, buttonsTop, left + 90, buttonsTop + 26), &controller, 0, text);
        b->setGradient(CColor(110, 110, 110, 255), CColor(85, 85, 85, 255));
        b->setGradientHighlighted(CColor(140, 140, 140, 255), CColor(110, 110, 110, 255));
        b->setTextColor(CColor(235, 235, 235, 255));
        b->setFrameColor(CColor(60, 60, 60, 255));
        b->setRoundRadius(4);
        // Buttons take no focus, so keyboard focus stays in the field.
        b->setWantsFocus(false);
        dialogFrame->addView(b);
        return b;
    };
    // Placed from the right edge: with width 480, OK spans 374..464 and Cancel 276..366, 8 pixels
    // apart.
    controller.cancel = makeButton(width - 16 - 90 - 8 - 90, "Cancel");
    controller.ok = makeButton(width - 16 - 90, style == kSelectSaveFile ? "Save" : "OK");

    // The frame embeds itself as a child of the dialog window. On success close tears it down
    // later; on failure forget releases it.
    bool opened = dialogFrame->open(reinterpret_cast<void*>(window), PlatformType::kX11EmbedWindowID);
    if (opened) {
        dialogFrame->registerKeyboardHook(&controller);
        dialogFrame->setFocusView(controller.edit);
        // X input focus goes to the frame's own child window so that key events reach it.
        XSetInputFocus(display, reinterpret_cast<Window>(dialogFrame->getPlatformFrame()->getPlatformRepresentation()),
                       RevertToParent, CurrentTime);
        const std::function<void(unsigned long)> observer = fileSelectorShownObserver();
        if (observer)
            observer(window);
        // done is set only through the controller, by the buttons, the keys or the close message.
        // update_path runs after each pump.
        while (!controller.done) {
            platform::pump_events(50);
            controller.update_path();
        }
        // filterIndex changes only when the dialog was accepted with a filter menu.
        if (controller.result && controller.filters)
            filterIndex = controller.filters->getCurrentIndex(true);
        // The hook is removed before closing, as the controller it points to lives on the stack.
        dialogFrame->unregisterKeyboardHook(&controller);
        dialogFrame->close();
    } else {
        dialogFrame->forget();
    }
    // Teardown runs after the frame is gone: modal state, handler, then the window itself.
    platform::pop_modal_window(window);
    platform::unregister_window_handler(window);
    XDestroyWindow(display, window);
    XFlush(display);
    if (!opened || !controller.result)
        return false;
    // The path is appended; files is not cleared first.
    files.push_back(controller.path);
    return true;
}

} // namespace VSTGUI
