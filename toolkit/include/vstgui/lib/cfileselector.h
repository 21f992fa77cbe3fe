#pragma once

#include "vstgui/lib/vstguibase.h"

#include <functional>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

class CFileExtension {
public:
    CFileExtension(const UTF8String& description, const UTF8String& extension, const UTF8String& mimeType = "",
                   int32_t macType = 0, const UTF8String& uti = "");
    const UTF8String& getDescription() const { return description; }
    const UTF8String& getExtension() const { return extension; }
    const UTF8String& getMimeType() const { return mimeType; }
    const UTF8String& getUTI() const { return uti; }
    int32_t getMacType() const { return macType; }
    bool operator==(const CFileExtension& ext) const;

private:
    UTF8String description, extension, mimeType, uti;
    int32_t macType;
};

// Asks the user for a file or folder: kdialog or zenity when found on the
// search path, otherwise a small dialog of our own. Tests install a responder
// instead.
class CNewFileSelector : public CBaseObject {
public:
    enum Style { kSelectFile = 0, kSelectSaveFile, kSelectDirectory };

    static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

    // Answers the dialog instead of a user: fill files (and optionally the
    // chosen filter index) and return true, or return false for cancel.
    using Responder = std::function<bool(const CNewFileSelector& selector, std::vector<std::string>& files,
                                         int32_t& filterIndex)>;
    static void setResponder(Responder responder);
    // zenity/kdialog are used when installed unless switched off here.
    static void setExternalDialogsEnabled(bool state);
    // Called with the X11 window of our own dialog once it is shown.
    static void setDialogShownObserver(std::function<void(unsigned long window)> observer);

    // Blocks until the dialog closes. True when a file was chosen.
    bool runModal();
    bool run(CBaseObject* delegate);
    bool run(const std::function<void(CNewFileSelector*)>& callback);
    void cancel();

    void setTitle(const UTF8String& title) { this->title = title; }
    void setInitialDirectory(const UTF8String& path) { initialPath = path; }
    void setDefaultSaveName(const UTF8String& name) { defaultSaveName = name; }
    // Allowed once per selector; later calls are ignored.
    void setDefaultExtension(const CFileExtension& extension);
    void setAllowMultiFileSelection(bool state) { allowMultiFileSelection = state; }
    void addFileExtension(const CFileExtension& extension);

    uint32_t getNumSelectedFiles() const { return static_cast<uint32_t>(result.size()); }
    UTF8StringPtr getSelectedFile(uint32_t index) const;
    // The chosen filter as "Description (*.ext)"; the default extension's
    // filter when the dialog cannot tell; empty without filters.
    UTF8StringPtr getSelectedFilter() const;

    Style getStyle() const { return style; }
    const UTF8String& getTitle() const { return title; }
    const UTF8String& getInitialDirectory() const { return initialPath; }
    const UTF8String& getDefaultSaveName() const { return defaultSaveName; }
    const std::vector<CFileExtension>& getExtensions() const { return extensions; }
    const CFileExtension* getDefaultExtension() const;
    CFrame* getFrame() const { return frame; }

    static CFileExtension getAllFilesExtension() { return CFileExtension("All Files", ""); }
    static IdStringPtr kSelectEndMessage;

private:
    CNewFileSelector(CFrame* frame, Style style);
    bool runExternal(std::vector<std::string>& files, int32_t& filterIndex, bool& available);
    bool runOwnDialog(std::vector<std::string>& files, int32_t& filterIndex);

    CFrame* frame;
    Style style;
    UTF8String title, initialPath, defaultSaveName;
    std::vector<CFileExtension> extensions;
    int32_t defaultExtensionIndex = -1;
    bool defaultExtensionSet = false;
    bool allowMultiFileSelection = false;
    std::vector<std::string> result;
    std::string selectedFilter;
    int childPid = -1;
};

} // namespace VSTGUI
