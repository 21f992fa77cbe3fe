#pragma once
// The strip at the top of the editor's right-hand column: logo and help above;
// presets, LUT export, bypass, reset, close, redo and undo below. It works on
// the component directly, and a timer tick keeps the bypass button in step and
// runs a requested LUT export, so that the file dialog never runs inside a
// button's event handler.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "preset_manager.h"
#include "shared/iparameter_change_listener_v1.h"
#include "shared/types.h"
#include "vstgui/lib/controls/icontrollistener.h"
#include "vstgui/lib/cviewcontainer.h"

namespace VSTGUI {
class COptionMenu;
class CTextEdit;
class CVSTGUITimer;
class CFrame;
class CBitmap;
} // namespace VSTGUI

namespace qv1 {

class icomponent_v1;
class CQVButton;
class CQVBitmap;
struct window;

class CQVPluginToolbar : public VSTGUI::CAutoLayoutContainerView,
                         public VSTGUI::IControlListener,
                         public preset_manager,
                         public iparameter_change_listener_v1 {
public:
    // Builds both rows and all controls, fills the preset menu and starts the
    // timer. frame is retained; component and window are only referenced.
    CQVPluginToolbar(const VSTGUI::CRect& size, VSTGUI::CFrame* frame, std::weak_ptr<icomponent_v1> component,
                     std::weak_ptr<window> window);
    // Member-wise: shares the child views, bitmaps, frame and timer.
    CQVPluginToolbar(const CQVPluginToolbar& other);
    ~CQVPluginToolbar() override;

    // The toolbar's own timer: one tick. Anything else goes to the container.
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, VSTGUI::IdStringPtr message) override;
    VSTGUI::CBaseObject* newCopy() const override { return new CQVPluginToolbar(*this); }
    void layoutViews() override;
    void valueChanged(VSTGUI::CControl* control) override;
    // Any parameter change: the current preset no longer describes the settings.
    void parameter_changed(std::shared_ptr<iparameter_v1> parameter, bool from_host) override;

    // Fills the menu from the preset folder: "Preset:", a separator, the names.
    void rebuildPresetMenu();
    // Makes the entry of the preset saved under name (its file
    // preset_file_name(name)) current; the field shows "Preset:".
    void selectPresetByName(const std::string& name);
    // The file that the menu entry at index (separators counted) was listed
    // from, or null for the title, the separator and missing entries.
    const std::string* getPresetFile(int32_t index) const;
    void enableDeleteButton();

    // The controls, for the view that embeds the toolbar (it shows undo and
    // redo) and for tests. Null when the control was not made.
    CQVButton* getHelpButton() const { return helpButton; }
    VSTGUI::COptionMenu* getPresetMenu() const { return presetMenu; }
    VSTGUI::CTextEdit* getPresetNameEdit() const { return presetNameEdit; }
    CQVButton* getSaveButton() const { return saveButton; }
    CQVButton* getDeleteButton() const { return deleteButton; }
    CQVButton* getLutExportButton() const { return lutExportButton; }
    CQVButton* getUndoButton() const { return undoButton; }
    CQVButton* getRedoButton() const { return redoButton; }
    CQVButton* getCloseButton() const { return closeButton; }
    CQVButton* getResetButton() const { return resetButton; }
    CQVButton* getBypassButton() const { return bypassButton; }
    VSTGUI::CView* getLogoView() const { return logoView; }
    VSTGUI::CViewContainer* getTopPanel() const { return topPanel; }
    VSTGUI::CViewContainer* getBottomPanel() const { return bottomPanel; }
    bool isExportRequested() const { return exportRequested; }
    bool isBusy() const { return busy; }
    language_id getLanguage() const { return language; }

private:
    void tick();
    void runLutExport(icomponent_v1& locked);
    void waitWhileBusy();
    void presetPicked(icomponent_v1& locked);
    void savePreset();
    // Makes the entry listed from that file current; the field shows "Preset:".
    void selectPresetFile(const std::string& file);
    void deletePreset();
    void disableDeleteButton();
    // Enabled: the delete icon and clicks; disabled: the grey icon and no clicks.
    void setDeleteButtonEnabled(bool enabled);
    void resetPresetControls();
    // A notice (question false) or a question with a Cancel button; true when
    // the user chose the default button.
    bool alert(const std::string& message, bool question);
    VSTGUI::SharedPointer<CQVButton> addButton(VSTGUI::CViewContainer* row, VSTGUI::CCoord width, int32_t style,
                                               const char* background, const char* icon, double iconScale,
                                               const char* tooltip);

    bool busy = false;
    language_id language = 0;
    VSTGUI::SharedPointer<VSTGUI::CViewContainer> topPanel;
    VSTGUI::SharedPointer<VSTGUI::CViewContainer> bottomPanel;
    VSTGUI::SharedPointer<VSTGUI::CView> logoView;
    VSTGUI::SharedPointer<CQVButton> helpButton;
    VSTGUI::SharedPointer<CQVBitmap> deleteBitmap;
    VSTGUI::SharedPointer<CQVBitmap> deleteDisabledBitmap;
    VSTGUI::SharedPointer<VSTGUI::COptionMenu> presetMenu;
    // The file of each preset entry, in menu order from entry 2: picking,
    // saving and deleting act on exactly the file an entry was listed from.
    std::vector<std::string> presetFiles;
    VSTGUI::SharedPointer<VSTGUI::CTextEdit> presetNameEdit;
    VSTGUI::SharedPointer<CQVButton> saveButton;
    VSTGUI::SharedPointer<CQVButton> deleteButton;
    VSTGUI::SharedPointer<CQVButton> lutExportButton;
    VSTGUI::SharedPointer<CQVButton> undoButton;
    VSTGUI::SharedPointer<CQVButton> redoButton;
    VSTGUI::SharedPointer<CQVButton> closeButton;
    VSTGUI::SharedPointer<CQVButton> resetButton;
    VSTGUI::SharedPointer<CQVButton> bypassButton;
    VSTGUI::CFrame* frame = nullptr;
    VSTGUI::SharedPointer<VSTGUI::CVSTGUITimer> timer;
    std::weak_ptr<icomponent_v1> component;
    std::weak_ptr<qv1::window> window;
    bool exportRequested = false;
};

} // namespace qv1
