/*
 * Builds and drives the plugin's two-row toolbar. The top row holds the logo and the help button.
 * The bottom row holds the preset menu with its name field, save and delete, optional LUT export,
 * undo and redo, close, reset and optional bypass. Every control reports to valueChanged, which
 * dispatches on the sender and calls into the component or the inherited preset manager.
 * presetFiles runs parallel to the menu entries from index 2. A repeating timer calls tick, which
 * keeps the bypass button in step with the component and runs a requested LUT export outside any
 * button handler.
 */
#include "CQVPluginToolbar.h"

#include <cstring>
#include <vector>

#include "CCachedNinePartTiledBitmap.h"
#include "CQVBitmap.h"
#include "CQVButton.h"
#include "lut_export.h"
#include "shared/icomponent_v1.h"
#include "shared/ihost_v1.h"
#include "shared/iutils.h"
#include "shared/localized_string.h"
#include "shared/ui/window.h"
#include "toolbar_rules.h"
#include "tonvane/lut_exporter.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cfileselector.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/platform/iplatformframe.h"

namespace qv1 {

using namespace VSTGUI;

namespace {

// Entry 0 of the menu and the resting text of the name field. savePreset treats a field holding
// exactly this text as having no name.
constexpr const char* preset_title = "Preset:";
// Texts in the {en:…}{de:…} form are passed through get_localized_string with the host's language
// before they are shown.
constexpr const char* text_cancel = "{en:Cancel}{de:Abbrechen}";
constexpr const char* text_select_preset = "{en:Select preset}{de:Preset auswählen}";
constexpr const char* text_error_loading_presets = "{en:Error loading presets}{de:Fehler beim Laden der Presets.}";
constexpr const char* text_cannot_load_preset = "{en:Cannot load preset: }{de:Preset kann nicht geladen werden: }";
constexpr const char* text_error_loading_preset = "{en:Error loading preset}{de:Fehler beim Laden des Presets}";
constexpr const char* text_error_saving_preset = "{en:Error saving preset}{de:Fehler beim Speichern des Presets}";
constexpr const char* text_overwrite_preset =
    "{en:Preset exists already. Overwrite file?}{de:Preset existiert bereits. Datei überschreiben?}";
constexpr const char* text_export_lut = "{en:Export LUT}{de:LUT exportieren}";
constexpr const char* text_error_exporting_lut = "{en:Error exporting LUT}{de:Fehler beim Exportieren der LUT}";

// Layout sizes in view coordinates, used by place() and layoutViews().
constexpr CCoord row_margin = 20;
constexpr CCoord button_gap = 4;
constexpr CCoord button_width = 23;
constexpr CCoord button_height = 22;
// Only this strip at the menu's right end opens it; the rest is the name field.
constexpr CCoord menu_opener_width = 17;

// The name a question gives for an entry's file: its title, or the file
// itself where the title would name another file (x.json.bak beside x.json).
std::string shown_name(const std::string& title, const std::string& file)
{
    return preset_manager::preset_file_name(title) == file ? title : file;
}

std::string overwrite_question(const std::string& file)
{
    // The file name is inserted into both language variants, so either language names it.
    return "{en:Preset exists already. Overwrite file (" + file + ")?}{de:Preset existiert bereits. Datei (" + file +
           ") überschreiben?}";
}

std::string delete_question(const std::string& name)
{
    return "{en:Are you sure you want to delete the selected preset (" + name +
           ")?}{de:Soll das ausgewählte Preset (" + name + ") gelöscht werden?}";
}

// A panel background: the nine-part tiling of a bundle bitmap, rendered once per size.
SharedPointer<CBitmap> panel_background(const char* resource)
{
    // Passing false adopts the new object's single reference. An empty pointer comes back when the
    // resource gives no platform bitmap, and the row is then left without a background.
    SharedPointer<CBitmap> bitmap(new CBitmap(CResourceDescription(resource)), false);
    if (!bitmap->getPlatformBitmap())
        return {};
    // Insets of 3 on every side keep the corners and edges unstretched; only the inner parts are
    // tiled.
    SharedPointer<CNinePartTiledBitmap> tiled(
        new CNinePartTiledBitmap(SharedPointer<IPlatformBitmap>(bitmap->getPlatformBitmap()),
                                 CNinePartTiledDescription(3, 3, 3, 3)),
        false);
    return SharedPointer<CBitmap>(new CCachedNinePartTiledBitmap(tiled), false);
}

SharedPointer<CViewContainer> make_row(const CRect& rect, const char* background)
{
    SharedPointer<CViewContainer> row(new CViewContainer(rect), false);
    row->setBackground(panel_background(background));
    return row;
}

void set_tooltip(CView* view, const std::string& text)
{
    // The attribute size counts the terminating NUL, so the stored tooltip reads back as a
    // complete C string.
    view->setAttribute(kCViewTooltipAttribute, static_cast<uint32_t>(text.size() + 1), text.c_str());
}

// The container takes a reference of its own; the member keeps the other.
void add_child(CViewContainer* container, CView* view)
{
    view->remember();
    container->addView(view);
}

const char* entry_title(COptionMenu* menu, int32_t index)
{
    // Null for an index with no entry. The title pointer stays valid only as long as the menu item
    // does.
    CMenuItem* item = menu->getEntry(index);
    return item ? item->getTitle().get() : nullptr;
}

// Places a view with its own size at `left`, centred vertically in a row of height h.
CRect place(CView* view, CCoord left, CCoord row_height, bool mouseable = true)
{
    const CCoord width = view->getWidth();
    const CCoord height = view->getHeight();
    // A 22-high button in a row 30 high gets top = (30 - 22) / 2 = 4.
    const CCoord top = (row_height - height) / 2;
    const CRect rect(left, top, left + width, top + height);
    view->setViewSize(rect, true);
    // The logo and the preset menu pass false: the logo takes no clicks, and layoutViews sets the
    // menu's clickable strip itself.
    if (mouseable)
        view->setMouseableArea(rect);
    return rect;
}

} // namespace

CQVPluginToolbar::CQVPluginToolbar(const CRect& size, CFrame* frame, std::weak_ptr<icomponent_v1> component,
                                   std::weak_ptr<qv1::window> window)
    : CAutoLayoutContainerView(size), preset_manager(component), frame(frame), component(component),
      window(std::move(window))
{
    // The frame reference taken here is released by the destructor's forget().
    if (frame)
        frame->remember();

    // If the component or its host is already gone, language keeps its default.
    const std::shared_ptr<icomponent_v1> locked = this->component.lock();
    if (locked)
        if (std::shared_ptr<ihost_v1> host = locked->get_host())
            language = host->get_language();

    const CCoord width = size.getWidth();
    const CCoord height = size.getHeight();
    // The view is split into two rows of half its height each: the top row first, then the bottom
    // row from the middle down.
    topPanel = make_row(CRect(0, 0, width, height * 0.5), "panel_top.png");
    add_child(this, topPanel);

    SharedPointer<CQVBitmap> logo(new CQVBitmap(CResourceDescription("logo_small.png"), 2), false);
    logoView = SharedPointer<CView>(new CView(CRect(0, 0, logo->getWidth(), logo->getHeight())), false);
    logoView->setBackground(logo);
    add_child(topPanel, logoView);

    helpButton = addButton(topPanel, button_width, CTextButton::kKickStyle, "button.png", "help.png", 2,
                           "{en:Open Manual}{de:Handbuch öffnen}");

    bottomPanel = make_row(CRect(0, height * 0.5, width, height), "panel_first.png");
    add_child(this, bottomPanel);

    SharedPointer<CFontDesc> font(new CFontDesc("Arial", 12, kBoldFace), false);

    // One theme for the process; every toolbar sets all of it again.
    static GenericOptionMenuTheme optionMenuTheme;
    optionMenuTheme.font = font;
    optionMenuTheme.backgroundColor = CColor(47, 47, 47, 252);
    optionMenuTheme.selectedBackgroundColor = CColor(200, 200, 200, 235);
    optionMenuTheme.textColor = CColor(100, 100, 100, 255);
    optionMenuTheme.selectedTextColor = CColor(0, 0, 0, 255);
    optionMenuTheme.disabledTextColor = CColor(150, 150, 150, 255);
    optionMenuTheme.titleTextColor = CColor(100, 100, 100, 255);
    optionMenuTheme.separatorColor = CColor(100, 100, 100, 255);
    optionMenuTheme.inset = CPoint(6, 6);
    optionMenuTheme.menuAnimationTime = 240;
    // The shared theme reaches the platform only when the frame has a platform frame.
    if (frame && frame->getPlatformFrame())
        frame->getPlatformFrame()->setupGenericOptionMenu(true, &optionMenuTheme);

    SharedPointer<CQVBitmap> menuBitmap(new CQVBitmap(CResourceDescription("preset_menu.png"), 2), false);
    SharedPointer<CQVBitmap> menuOpenBitmap(new CQVBitmap(CResourceDescription("preset_menu_clicked.png"), 2),
                                            false);
    const CRect menuRect(0, 0, menuBitmap->getWidth(), menuBitmap->getHeight());
    // The menu uses tag -1 and this toolbar as its listener, so a pick arrives in valueChanged
    // like any button press.
    presetMenu = SharedPointer<COptionMenu>(new COptionMenu(menuRect, this, -1, menuBitmap, menuOpenBitmap, 0), false);
    // The name field shows the preset; the menu's own text never does.
    presetMenu->setFontColor(CColor(255, 255, 255, 0));
    // This runs during construction, so a listing failure already raises an alert here.
    rebuildPresetMenu();
    set_tooltip(presetMenu, get_localized_string(language, text_select_preset));
    add_child(bottomPanel, presetMenu);

    // The field starts with the menu's rectangle; layoutViews later shrinks it to the area inside
    // the menu.
    presetNameEdit = SharedPointer<CTextEdit>(new CTextEdit(menuRect, this, -1, preset_title, nullptr, 0), false);
    presetNameEdit->setTextInset(CPoint(5, 0));
    presetNameEdit->setFrameColor(CColor(255, 255, 255, 0));
    presetNameEdit->setFontColor(CColor(100, 100, 100, 255));
    presetNameEdit->setBackColor(CColor(255, 255, 255, 0));
    presetNameEdit->setHoriAlign(kLeftText);
    presetNameEdit->setFont(font);
    add_child(bottomPanel, presetNameEdit);

    saveButton = addButton(bottomPanel, button_width, CTextButton::kKickStyle, "button.png", "save.png", 2,
                           "{en:Save preset}{de:Preset speichern}");
    saveButton->setWantsFocus(false);

    deleteBitmap = SharedPointer<CQVBitmap>(new CQVBitmap(CResourceDescription("delete.png"), 2), false);
    deleteDisabledBitmap =
        SharedPointer<CQVBitmap>(new CQVBitmap(CResourceDescription("delete_disabled.png"), 2), false);
    // The delete button starts with the disabled icon and with the mouse turned off. Only
    // setDeleteButtonEnabled switches both back.
    deleteButton = addButton(bottomPanel, button_width, CTextButton::kKickStyle, "button.png",
                             "delete_disabled.png", 2,
                             "{en:Delete current preset}{de:Ausgewähltes Preset löschen}");
    deleteButton->setMouseEnabled(false);

    // The export button exists only if the component answers the lut_exporter query. runLutExport
    // queries it again at export time.
    iobject* exporter = nullptr;
    if (locked && locked->query_interface("lut_exporter", &exporter))
        lutExportButton = addButton(bottomPanel, 46, CTextButton::kKickStyle, "button_lut.png", "lut_export.png", 2,
                                    "{en:Export LUT}{de:LUT exportieren}");

    undoButton = addButton(bottomPanel, button_width, CTextButton::kKickStyle, "button.png", "step_back.png", 1,
                           "{en:Undo of last change}{de:Zurücksetzen der letzten Änderung}");
    // Undo and redo are created hidden, but layoutViews still reserves their places.
    undoButton->setVisible(false);
    redoButton = addButton(bottomPanel, button_width, CTextButton::kKickStyle, "button.png", "step_forward.png", 1,
                           "{en:Redo of last change}{de:Wiederherstellen der letzten Änderung}");
    redoButton->setVisible(false);
    closeButton = addButton(bottomPanel, button_width, CTextButton::kKickStyle, "button.png", "close.png", 2,
                            "{en:Reset and close GUI}{de:Zurücksetzen und GUI-Fenster schließen}");
    resetButton = addButton(bottomPanel, button_width, CTextButton::kKickStyle, "button.png", "reset.png", 2,
                            "{en:Reset}{de:Zurücksetzen}");
    if (locked && locked->has_bypass()) {
        // A bypass value of 0.5 or more shows the effect as active. Starting at 0 lets the first
        // tick correct it when the effect is not bypassed.
        bypassButton = addButton(bottomPanel, button_width, CTextButton::kOnOffStyle, "button.png", "bypass.png", 2,
                                 "{en:Bypass effect}{de:Effekt ausschalten}");
        bypassButton->setValue(0);
    }

    // The interval is 1000 / idleRate milliseconds, and the timer starts at once. Its messages
    // reach tick through notify.
    timer = SharedPointer<CVSTGUITimer>(new CVSTGUITimer(this, 1000 / CView::idleRate, true), false);
}

// The copy shares every child view, bitmap and the timer with the original. Only the frame
// reference is taken again, and the copy's destructor releases it.
CQVPluginToolbar::CQVPluginToolbar(const CQVPluginToolbar& other)
    : CAutoLayoutContainerView(other), IControlListener(other), preset_manager(other),
      iparameter_change_listener_v1(other), busy(other.busy), language(other.language), topPanel(other.topPanel),
      bottomPanel(other.bottomPanel), logoView(other.logoView), helpButton(other.helpButton),
      deleteBitmap(other.deleteBitmap), deleteDisabledBitmap(other.deleteDisabledBitmap),
      presetMenu(other.presetMenu), presetFiles(other.presetFiles), presetNameEdit(other.presetNameEdit),
      saveButton(other.saveButton),
      deleteButton(other.deleteButton), lutExportButton(other.lutExportButton), undoButton(other.undoButton),
      redoButton(other.redoButton), closeButton(other.closeButton), resetButton(other.resetButton),
      bypassButton(other.bypassButton), frame(other.frame), timer(other.timer), component(other.component),
      window(other.window), exportRequested(other.exportRequested)
{
    if (frame)
        frame->remember();
}

CQVPluginToolbar::~CQVPluginToolbar()
{
    // References are released one by one. The frame's forget() balances the remember() taken in
    // either constructor.
    window.reset();
    component.reset();
    timer = nullptr;
    if (frame)
        frame->forget();
    frame = nullptr;
    bypassButton = nullptr;
    resetButton = nullptr;
    closeButton = nullptr;
    redoButton = nullptr;
    undoButton = nullptr;
    lutExportButton = nullptr;
    deleteButton = nullptr;
    saveButton = nullptr;
    presetNameEdit = nullptr;
    presetMenu = nullptr;
    deleteDisabledBitmap = nullptr;
    deleteBitmap = nullptr;
    helpButton = nullptr;
    logoView = nullptr;
    bottomPanel = nullptr;
    topPanel = nullptr;
}

// The returned pointer holds one reference and the row another. Callers keep the button in a
// member so that valueChanged can tell which control reported.
SharedPointer<CQVButton> CQVPluginToolbar::addButton(CViewContainer* row, CCoord width, int32_t style,
                                                    const char* background, const char* icon, double iconScale,
                                                    const char* tooltip)
{
    SharedPointer<CQVButton> button(new CQVButton(CRect(0, 0, width, button_height), this, -1,
                                                  static_cast<CTextButton::Style>(style), background),
                                    false);
    SharedPointer<CQVBitmap> iconBitmap(new CQVBitmap(CResourceDescription(icon), iconScale), false);
    button->setIcon(iconBitmap);
    set_tooltip(button, get_localized_string(language, tooltip));
    add_child(row, button);
    return button;
}

void CQVPluginToolbar::layoutViews()
{
    // Each row's cached nine-part background is re-rendered for the row's current size on every
    // layout.
    for (CViewContainer* row : {topPanel.get(), bottomPanel.get()}) {
        if (!row)
            continue;
        if (auto* cached = dynamic_cast<CCachedNinePartTiledBitmap*>(row->getBackground()))
            cached->cacheRendering(frame, row->getWidth(), row->getHeight());
    }

    if (topPanel) {
        const CCoord w = topPanel->getWidth();
        const CCoord h = topPanel->getHeight();
        if (logoView)
            place(logoView, row_margin, h, false);
        if (helpButton)
            place(helpButton, w - row_margin - helpButton->getWidth(), h);
    }

    if (bottomPanel) {
        const CCoord w = bottomPanel->getWidth();
        const CCoord h = bottomPanel->getHeight();
        CCoord x = row_margin;
        if (presetMenu && presetNameEdit) {
            const CRect menu = place(presetMenu, row_margin, h, false);
            // Only the rightmost 17 units of the menu open it. The name field covers from 2 inside
            // the left edge to 20 before the right edge, so a 150-wide menu opens from 133 to 150
            // and is edited from 2 to 130.
            presetMenu->setMouseableArea(CRect(menu.right - menu_opener_width, menu.top, menu.right, menu.bottom));
            const CRect field(menu.left + 2, menu.top + 2, menu.right - 20, menu.bottom - 2);
            presetNameEdit->setViewSize(field, true);
            presetNameEdit->setMouseableArea(field);
            x = menu.right + button_gap;
        }
        // The left group runs save, delete, then export, skipping a button that was not created. x
        // advances by each width plus the gap.
        for (CView* button : {static_cast<CView*>(saveButton.get()), static_cast<CView*>(deleteButton.get()),
                              static_cast<CView*>(lutExportButton.get())}) {
            if (!button)
                continue;
            place(button, x, h);
            x += button->getWidth() + button_gap;
        }

        // The right group is placed right to left from the margin, so bypass sits nearest the edge
        // and undo furthest in.
        x = w - row_margin;
        for (CView* button : {static_cast<CView*>(bypassButton.get()), static_cast<CView*>(resetButton.get()),
                              static_cast<CView*>(closeButton.get()), static_cast<CView*>(redoButton.get()),
                              static_cast<CView*>(undoButton.get())}) {
            if (!button)
                continue;
            const CRect rect = place(button, x - button->getWidth(), h);
            x = rect.left - button_gap;
        }
    }
}

CMessageResult CQVPluginToolbar::notify(CBaseObject* sender, IdStringPtr message)
{
    // Only the toolbar's own timer triggers tick; any other sender gets the container's usual
    // handling.
    if (timer && sender == timer.get()) {
        tick();
        return kMessageNotified;
    }
    return CViewContainer::notify(sender, message);
}

void CQVPluginToolbar::tick()
{
    // busy marks a tick in progress for waitWhileBusy. It is cleared on every path out of tick.
    busy = true;
    const std::shared_ptr<icomponent_v1> locked = component.lock();
    if (!locked) {
        busy = false;
        return;
    }
    if (bypassButton && !bypassButton->isEditing()) {
        // Equal values mean the button contradicts the component: a button showing active (1)
        // while get_bypass() is true is set to 0. A button the user is operating is left alone.
        const bool shownActive = bypassButton->getValue() >= 0.5f;
        const bool bypassed = locked->get_bypass();
        if (shownActive == bypassed) {
            bypassButton->setValue(bypassed ? 0.f : 1.f);
            bypassButton->invalid();
        }
    }
    // The flag is cleared before the modal dialog runs, so a request made while the dialog is open
    // stays set and runs on a later tick.
    if (exportRequested) {
        exportRequested = false;
        runLutExport(*locked);
    }
    busy = false;
}

void CQVPluginToolbar::runLutExport(icomponent_v1& locked)
{
    // The save dialog offers Cube and 3DL and defaults to Cube. Cancelling, or choosing no file or
    // an empty path, exports nothing and shows no error.
    SharedPointer<CNewFileSelector> selector(CNewFileSelector::create(frame, CNewFileSelector::kSelectSaveFile),
                                             false);
    if (!selector)
        return;
    selector->setTitle(get_localized_string(language, text_export_lut));
    selector->addFileExtension(CFileExtension("Cube LUT", "cube", "", 0, ""));
    selector->addFileExtension(CFileExtension("3DL LUT", "3dl", "", 0, ""));
    selector->setDefaultExtension(CFileExtension("Cube LUT", "cube", "", 0, ""));
    if (!selector->runModal() || selector->getNumSelectedFiles() == 0)
        return;
    const char* chosen = selector->getSelectedFile(0);
    if (!chosen || *chosen == '\0')
        return;
    const char* filter = selector->getSelectedFilter();
    // The format is chosen from the chosen path and the selected filter, with an empty string when
    // no filter is reported.
    const lut_export_target target = choose_lut_export_target(chosen, filter ? filter : "");

    iobject* found = nullptr;
    if (!locked.query_interface("lut_exporter", &found) || !found)
        return;
    auto* exporter = dynamic_cast<lut_exporter*>(found);
    if (!exporter)
        return;
    bool written = false;
    try {
        // The file is written only when get_lut fills the table. The target's format picks the 3DL
        // or the Cube writer.
        lut_argb_variable lut;
        written = exporter->get_lut(&lut) && (target.format == lut_file_format::three_dl
                                                  ? export_lut_3dl(lut, target.path)
                                                  : export_lut_cube(lut, target.path));
    } catch (...) {
        // Out of memory for the table or the text: nothing was exported, and
        // an earlier file at the path is as it was.
        written = false;
    }
    if (!written)
        alert(text_error_exporting_lut, false);
}

void CQVPluginToolbar::waitWhileBusy()
{
    // Ticks and handlers share the main thread: busy is seen only from a
    // handler run inside a tick's file dialog, and that tick cannot go on
    // until the handler returns. Waiting for it would never end, so the dirty
    // views are flushed once and the handler goes ahead.
    if (frame && busy && !CView::kDirtyCallAlwaysOnMainThread)
        frame->invalidateDirtyViews();
}

void CQVPluginToolbar::valueChanged(CControl* control)
{
    const std::shared_ptr<icomponent_v1> locked = component.lock();
    if (!locked || !control)
        return;

    // A menu pick is handled before the value test, because the menu's value is not a button
    // state. It then matches none of the buttons below.
    if (presetMenu && control == presetMenu.get())
        presetPicked(*locked);

    // Kick-style buttons act only while their value is above 0.5.
    if (control->getValue() > 0.5f) {
        if (control == helpButton.get()) {
            locked->open_manual();
        } else if (control == saveButton.get()) {
            savePreset();
        } else if (control == deleteButton.get()) {
            deletePreset();
        } else if (lutExportButton && control == lutExportButton.get()) {
            // The export itself is deferred to the next tick, so its modal dialog runs outside
            // this handler.
            waitWhileBusy();
            exportRequested = true;
        } else if (control == resetButton.get()) {
            // One undo step: undo brings back the settings before the reset,
            // and the analysis that follows refreshes the step's newer side.
            locked->save_state(true);
            locked->reset_to_default();
            locked->save_state(false);
            resetPresetControls();
        } else if (control == closeButton.get()) {
            // The effect is cancelled first; the window is closed only if it still exists.
            locked->cancel_effect();
            if (std::shared_ptr<qv1::window> open = window.lock())
                open->close();
        } else if (control == undoButton.get() || control == redoButton.get()) {
            if (control == undoButton.get())
                locked->undo();
            else
                locked->redo();
            // A render is scheduled so that the restored state is shown.
            if (std::shared_ptr<ihost_v1> host = locked->get_host())
                host->schedule_render();
        }
    }

    // Bypass acts on both values of the button. The timer is paused while the component is told,
    // so no tick can read or reset the button in the middle of the change.
    if (bypassButton && control == bypassButton.get()) {
        if (timer)
            timer->stop();
        waitWhileBusy();
        // A value below 0.5 means the effect is switched off (bypassed).
        locked->set_bypass(control->getValue() < 0.5f);
        if (timer)
            timer->start();
    }
}

void CQVPluginToolbar::parameter_changed(std::shared_ptr<iparameter_v1>, bool)
{
    // Any parameter change greys out the delete button until a preset is picked or saved again.
    disableDeleteButton();
}

// The alert uses the component's name as its title and the window's content view as its parent, or
// null. A question adds a localised Cancel button, and the result of alert_box is returned, which
// savePreset and deletePreset use to abort.
bool CQVPluginToolbar::alert(const std::string& message, bool question)
{
    std::string title;
    if (const std::shared_ptr<icomponent_v1> locked = component.lock())
        title = locked->get_name();
    void* parent = nullptr;
    if (const std::shared_ptr<qv1::window> open = window.lock())
        parent = open->content_view;
    const std::string button = question ? get_localized_string(language, text_cancel) : std::string();
    return iutils::get_instance()->alert_box(parent, title, get_localized_string(language, message), button);
}

// The preset controls.

void CQVPluginToolbar::rebuildPresetMenu()
{
    // Entry 0 is the title and entry 1 a separator; presets start at entry 2, with presetFiles[i]
    // belonging to entry i + 2. A failed listing leaves only those two entries, an empty
    // presetFiles and no current entry set.
    if (!presetMenu)
        return;
    presetMenu->removeAllEntry();
    presetFiles.clear();
    presetMenu->addEntry(preset_title);
    presetMenu->addSeparator();

    std::vector<std::string> files;
    if (!iutils::get_instance()->list_dir(get_preset_directory(), nullptr, &files, false)) {
        alert(text_error_loading_presets, false);
        return;
    }
    // Items made directly, so that a preset named "-" stays a preset and not a separator.
    for (preset_entry& entry : preset_entries_from_listing(files)) {
        presetMenu->addEntry(new CMenuItem(entry.title));
        presetFiles.push_back(std::move(entry.file));
    }
    presetMenu->setCurrent(0, true);
}

const std::string* CQVPluginToolbar::getPresetFile(int32_t index) const
{
    // Index 2 maps to presetFiles[0]. The title, the separator and any index past either list give
    // null.
    if (!presetMenu || index < 2 || index >= presetMenu->getNbEntries() ||
        static_cast<std::size_t>(index - 2) >= presetFiles.size())
        return nullptr;
    return &presetFiles[static_cast<std::size_t>(index - 2)];
}

void CQVPluginToolbar::presetPicked(icomponent_v1& locked)
{
    const std::string* file = getPresetFile(presetMenu->getCurrentIndex(true));
    if (!file)
        return;
    // The full path is the preset directory, the platform separator and the listed file name.
    const std::string path = get_preset_directory() + iutils::get_instance()->get_path_separator() + *file;

    // Read once for the checks and the load. A preset that cannot load (no
    // preset at all, another component's, a broken state or one the component
    // would refuse) changes nothing, not even the undo ring.
    bool bracketed = false;
    try {
        const preset_document document = read_preset_file(path);
        std::string reason;
        if (is_preset_rejected(document, reason)) {
            if (presetNameEdit)
                presetNameEdit->setText(preset_title);
            enableDeleteButton();
            alert(text_cannot_load_preset + reason, false);
            return;
        }
        if (!can_load_preset(document)) {
            alert(text_error_loading_preset, false);
            return;
        }
        locked.save_state(true);
        // The flag is cleared before the undo step is closed. If closing throws, the handler below
        // then does not close the step a second time.
        bracketed = true;
        load_preset(document);  // checked above, so it applies in full
        bracketed = false;
        locked.save_state(false);
    } catch (...) {
        // Out of memory for a large file, or the component threw while taking
        // the state: a failed load like any other, its undo step closed.
        if (bracketed)
            locked.save_state(false);
        alert(text_error_loading_preset, false);
        return;
    }
    // After a load the field returns to the title text and the delete button is enabled for the
    // loaded entry.
    if (presetNameEdit)
        presetNameEdit->setText(preset_title);
    enableDeleteButton();
}

void CQVPluginToolbar::savePreset()
{
    if (!presetNameEdit)
        return;
    const std::string name = presetNameEdit->getText();
    const int32_t current = presetMenu ? presetMenu->getCurrentIndex(true) : -1;
    const char* currentTitle = presetMenu ? entry_title(presetMenu, current) : nullptr;
    // An empty field or the title text saves nothing. The field is refilled with the current
    // entry's title, which is "Preset:" while entry 0 is selected.
    if (name.empty() || name == preset_title) {
        if (currentTitle)
            presetNameEdit->setText(currentTitle);
        return;
    }
    // While the field holds the current entry's title, as the step above put
    // it there, the save goes over that entry's own file (Look.json.json,
    // x.json.bak), not over the file the title would name.
    const std::string* listed = currentTitle && name == currentTitle ? getPresetFile(current) : nullptr;
    const std::string file = listed ? *listed : preset_file_name(name);
    // A save that throws (out of memory while the preset is put together)
    // wrote nothing, like any other failed save.
    const auto save = [&](bool overwrite) {
        try {
            // A listed entry is saved by its file name; any other name goes through save_preset,
            // which derives the file from the name.
            return listed ? save_preset_file(file, overwrite) : save_preset(name, overwrite);
        } catch (...) {
            return preset_not_written;
        }
    };
    int result = save(false);
    // Only preset_exists leads to a question. Cancelling it returns with nothing written and no
    // error shown.
    if (result == preset_exists) {
        const std::string shown = shown_name(name, file);
        // The plain question is used when the shown name is the typed name; otherwise the question
        // names the file.
        if (!alert(shown == name ? text_overwrite_preset : overwrite_question(shown), true))
            return;
        result = save(true);
    }
    if (result == preset_saved) {
        // The menu is rebuilt from the folder, then the saved file is selected, so the new or
        // overwritten entry becomes current.
        rebuildPresetMenu();
        selectPresetFile(file);
    } else {
        // Nothing was written; an earlier preset of that name is unchanged.
        alert(text_error_saving_preset, false);
    }
}

void CQVPluginToolbar::deletePreset()
{
    // Entry 0 is the title, which has no file to delete.
    if (!presetMenu || presetMenu->getCurrentIndex(false) == 0)
        return;
    // No current entry (the folder could not be listed): nothing to delete.
    const int32_t index = presetMenu->getCurrentIndex(true);
    const char* title = entry_title(presetMenu, index);
    const std::string* listed = getPresetFile(index);
    if (!title || !listed)
        return;
    const std::string file = *listed;
    if (!alert(delete_question(shown_name(title, file)), true))
        return;
    // The menu is rebuilt from the folder after the delete, so it lists what is actually there.
    delete_preset_file(file);
    rebuildPresetMenu();
    if (presetNameEdit)
        presetNameEdit->setText(preset_title);
}

void CQVPluginToolbar::selectPresetByName(const std::string& name)
{
    // An empty name selects nothing; any other name is turned into its file name first.
    if (!name.empty())
        selectPresetFile(preset_file_name(name));
}

void CQVPluginToolbar::selectPresetFile(const std::string& file)
{
    if (!presetMenu)
        return;
    // The first entry whose file matches is selected. Entries without a file give null and are
    // skipped, and no match leaves the menu unchanged.
    for (int32_t i = 0; i < presetMenu->getNbEntries(); ++i) {
        const std::string* listed = getPresetFile(i);
        if (!listed || *listed != file)
            continue;
        presetMenu->setCurrent(i, true);
        // The field gets entry 0's title, the "Preset:" text, not the selected preset's name.
        if (presetNameEdit)
            if (const char* first = entry_title(presetMenu, 0))
                presetNameEdit->setText(first);
        enableDeleteButton();
        return;
    }
}

void CQVPluginToolbar::resetPresetControls()
{
    if (!presetMenu || !presetNameEdit)
        return;
    // Both the value and the current entry go back to the title entry, and the field shows that
    // entry's title.
    presetMenu->setValue(0);
    presetMenu->setCurrent(0, true);
    if (CMenuItem* current = presetMenu->getCurrent())
        presetNameEdit->setText(current->getTitle());
}

void CQVPluginToolbar::enableDeleteButton()
{
    setDeleteButtonEnabled(true);
}

void CQVPluginToolbar::disableDeleteButton()
{
    setDeleteButtonEnabled(false);
}

void CQVPluginToolbar::setDeleteButtonEnabled(bool enabled)
{
    if (!deleteButton)
        return;
    // The icon, the mouse and the redraw change together, so the button never looks enabled while
    // it ignores clicks.
    deleteButton->setIcon(enabled ? deleteBitmap : deleteDisabledBitmap);
    deleteButton->setMouseEnabled(enabled);
    deleteButton->setDirty(true);
}

} // namespace qv1
