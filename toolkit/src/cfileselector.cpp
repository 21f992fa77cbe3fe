/*
 * Implements a file selector that keeps a list of file-type filters and a list of chosen paths,
 * and decides how to show the dialog when run. The process-wide settings (responder,
 * external-dialog switch and shown observer) share one mutex. runModal copies the responder and
 * the switch under that lock. It then calls the responder if one is set, or else tries runExternal
 * when external dialogs are enabled and falls back to runOwnDialog. The chosen paths, minus empty
 * ones, become the results, and the chosen filter index is turned into display text. Both run
 * overloads wrap runModal and notify a delegate or callback whether or not anything was chosen.
 */
#include "vstgui/lib/cfileselector.h"

#include "fileselector_internal.h"

#include "platform/system.h"

#include <filesystem>
#include <mutex>

namespace VSTGUI {

IdStringPtr CNewFileSelector::kSelectEndMessage = "CNewFileSelector Select End Message";

namespace {
std::mutex settingsMutex;
CNewFileSelector::Responder responder;
bool externalDialogs = true;
std::function<void(unsigned long)> shownObserver;
} // namespace

// Description "Audio" with extension "wav" gives "Audio (*.wav)"; with no extension only the
// description is shown.
std::string fileSelectorFilterText(const CFileExtension& e)
{
    if (e.getExtension().empty())
        return e.getDescription().getString();
    return e.getDescription().getString() + " (*." + e.getExtension().getString() + ")";
}

std::string fileSelectorStartFolder(const CNewFileSelector& selector)
{
    std::string folder = selector.getInitialDirectory().getString();
    if (folder.empty())
        folder = platform::home_directory();
    // Without either, or for "/" itself, the root.
    const size_t last = folder.find_last_not_of('/');
    // Trailing slashes are trimmed. For "/home/u//", last is 6, so the result is "/home/u". A
    // string of only slashes has no non-slash character, so it becomes "/".
    return last == std::string::npos ? std::string("/") : folder.substr(0, last + 1);
}

std::string fileSelectorFullPath(const std::string& typed, const std::string& folder)
{
    std::filesystem::path path;
    // "~" and "~/x" resolve against the home directory, but "~user" does not start with "~/" and
    // is joined to folder like any relative name. lexically_normal folds "." and ".." without
    // touching the filesystem.
    if (typed == "~" || typed.starts_with("~/"))
        path = std::filesystem::path(platform::home_directory()) / typed.substr(std::min<size_t>(typed.size(), 2));
    else if (typed.starts_with("/"))
        path = typed;
    else
        path = std::filesystem::path(folder) / typed;
    return path.lexically_normal().string();
}

// Returns a copy taken under the lock, so the caller can invoke the observer without holding the
// mutex.
std::function<void(unsigned long)> fileSelectorShownObserver()
{
    std::lock_guard lock(settingsMutex);
    return shownObserver;
}

CFileExtension::CFileExtension(const UTF8String& description, const UTF8String& extension,
                               const UTF8String& mimeType, int32_t macType, const UTF8String& uti)
    : description(description), extension(extension), mimeType(mimeType), uti(uti), macType(macType)
{
}

// The first field set on both sides decides, in the order extension, MIME type, UTI, Mac type. Two
// "wav" entries with different descriptions are therefore equal. Only when no field is shared are
// extension and description both compared.
bool CFileExtension::operator==(const CFileExtension& ext) const
{
    if (!extension.empty() && !ext.extension.empty())
        return extension == ext.extension;
    if (!mimeType.empty() && !ext.mimeType.empty())
        return mimeType == ext.mimeType;
    if (!uti.empty() && !ext.uti.empty())
        return uti == ext.uti;
    if (macType != 0 && ext.macType != 0)
        return macType == ext.macType;
    return extension == ext.extension && description == ext.description;
}

CNewFileSelector::CNewFileSelector(CFrame* frame, Style style) : frame(frame), style(style) {}

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style)
{
    return new CNewFileSelector(parent, style);
}

void CNewFileSelector::setResponder(Responder r)
{
    std::lock_guard lock(settingsMutex);
    responder = std::move(r);
}

void CNewFileSelector::setExternalDialogsEnabled(bool state)
{
    std::lock_guard lock(settingsMutex);
    externalDialogs = state;
}

void CNewFileSelector::setDialogShownObserver(std::function<void(unsigned long)> observer)
{
    std::lock_guard lock(settingsMutex);
    shownObserver = std::move(observer);
}

// Only the first call has any effect. A matching filter already in the list becomes the default;
// otherwise the extension is appended, so the index always points into the list.
void CNewFileSelector::setDefaultExtension(const CFileExtension& extension)
{
    if (defaultExtensionSet)
        return;
    defaultExtensionSet = true;
    for (size_t i = 0; i < extensions.size(); ++i) {
        if (extensions[i] == extension) {
            defaultExtensionIndex = static_cast<int32_t>(i);
            return;
        }
    }
    extensions.push_back(extension);
    defaultExtensionIndex = static_cast<int32_t>(extensions.size() - 1);
}

void CNewFileSelector::addFileExtension(const CFileExtension& extension)
{
    extensions.push_back(extension);
}

const CFileExtension* CNewFileSelector::getDefaultExtension() const
{
    // No default (-1) or an index outside the list gives nullptr. The returned pointer is only
    // valid until a later push_back reallocates the vector.
    if (defaultExtensionIndex < 0 || defaultExtensionIndex >= static_cast<int32_t>(extensions.size()))
        return nullptr;
    return &extensions[static_cast<size_t>(defaultExtensionIndex)];
}

UTF8StringPtr CNewFileSelector::getSelectedFile(uint32_t index) const
{
    return index < result.size() ? result[index].c_str() : nullptr;
}

UTF8StringPtr CNewFileSelector::getSelectedFilter() const
{
    return selectedFilter.c_str();
}

bool CNewFileSelector::runModal()
{
    // Holds a reference so the selector survives if the responder or dialog releases it during the
    // run.
    SharedPointer<CNewFileSelector> keep(this);
    result.clear();
    selectedFilter.clear();
    std::vector<std::string> files;
    // The starting filter is the default extension, else the first filter, else -1 when the list
    // is empty.
    int32_t filterIndex = defaultExtensionIndex >= 0 ? defaultExtensionIndex : (extensions.empty() ? -1 : 0);
    Responder r;
    bool external = false;
    {
        std::lock_guard lock(settingsMutex);
        r = responder;
        external = externalDialogs;
    }
    bool chosen = false;
    if (r) {
        chosen = r(*this, files, filterIndex);
    } else {
        bool available = false;
        if (external)
            chosen = runExternal(files, filterIndex, available);
        // available stays false when external dialogs are disabled, so the built-in dialog runs.
        if (!available)
            chosen = runOwnDialog(files, filterIndex);
    }
    if (!chosen)
        return false;
    for (auto& f : files)
        if (!f.empty())
            result.push_back(f);
    if (filterIndex >= 0 && filterIndex < static_cast<int32_t>(extensions.size()))
        selectedFilter = fileSelectorFilterText(extensions[static_cast<size_t>(filterIndex)]);
    // Reports false if every returned path was empty, even when the dialog was confirmed.
    return !result.empty();
}

bool CNewFileSelector::run(CBaseObject* delegate)
{
    // The delegate is notified after cancel too, so it must check getSelectedFile rather than
    // assume a result.
    const bool chosen = runModal();
    if (delegate)
        delegate->notify(this, kSelectEndMessage);
    return chosen;
}

bool CNewFileSelector::run(const std::function<void(CNewFileSelector*)>& callback)
{
    const bool chosen = runModal();
    if (callback)
        callback(this);
    return chosen;
}

} // namespace VSTGUI
