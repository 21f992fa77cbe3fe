// The toolbar driven through its controls, on the real effect, in a home folder
// of its own; the alerts and the file selector answered by scripts.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CQVBitmap.h"
#include "as_user.h"
#include "lut_export.h"
#include "reference_image.h"
#include "shared/ccomponent_v1.h"
#include "toolbar_fixture.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/coffscreencontext.h"

namespace {

using namespace toolbar_test;
using VSTGUI::CRect;

namespace fs = std::filesystem;

constexpr double toolbar_width = 494;
constexpr double toolbar_height = 64;

fs::path reference(const char* name)
{
    return fs::path(TOOLBAR_REFERENCE_DIR) / name;
}

class toolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        VSTGUI::setResourcePath(TONVANE_RESOURCE_DIR);
        const std::string folder = std::string(std::getenv("HOME")) + "/Quorvel/Plugin Presets/Tonvane";
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        presets = folder;
    }
    void TearDown() override { drop_toolbar(); }

    void make_toolbar(std::weak_ptr<qv1::icomponent_v1> component)
    {
        drop_toolbar();
        frame = VSTGUI::makeOwned<VSTGUI::CFrame>(CRect(0, 0, toolbar_width, toolbar_height), nullptr);
        tb = new qv1::CQVPluginToolbar(CRect(0, 0, toolbar_width, toolbar_height), frame, component, {});
        frame->addView(tb);
        // An unopened frame attaches nothing, so the layout is asked for here.
        tb->layoutViews();
        fx.view->register_parameter_change_listener(tb);
    }
    void make_toolbar() { make_toolbar(fx.effect); }
    void drop_toolbar()
    {
        if (!frame)
            return;
        fx.view->unregister_parameter_change_listener(tb);
        frame->removeAll();
        frame = nullptr;
        tb = nullptr;
    }

    std::string preset_file(const std::string& name) const { return presets + "/" + name + ".json"; }
    void save_named(const std::string& name)
    {
        tb->getPresetNameEdit()->setText(name);
        click(tb->getSaveButton());
    }
    int32_t index_of(const std::string& title)
    {
        const auto titles = menu_titles(tb->getPresetMenu());
        for (std::size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == title)
                return static_cast<int32_t>(i);
        return -1;
    }
    bool delete_enabled() const
    {
        return tb->getDeleteButton()->getMouseEnabled() &&
               tb->getDeleteButton()->getIcon() != nullptr &&
               tb->getDeleteButton()->getIcon()->getResourceDescription().u.name == std::string("delete.png");
    }
    std::string field() const { return tb->getPresetNameEdit()->getText(); }
    // Picks the entry and expects the load refused: one notice "Error loading
    // preset", and the settings, the undo ring and the delete button as they were.
    void expect_load_refused(int32_t index)
    {
        const auto state = fx.effect->get_state();
        const int undo_step = fx.effect->get_undo_current();
        alerts.shown.clear();
        pick(tb->getPresetMenu(), index);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, "Error loading preset");
        EXPECT_EQ(fx.effect->get_state(), state);
        EXPECT_EQ(fx.effect->get_undo_current(), undo_step);
        EXPECT_FALSE(delete_enabled());
    }
    std::string last_alert_message() const { return alerts.shown.empty() ? "" : alerts.shown.back().message; }
    // Exports through the dialog to `path`, its notices alone in alerts.shown;
    // false when the dialog never ran.
    bool export_to(const std::string& path)
    {
        alerts.shown.clear();
        selector.path = path;
        const int runs = selector.runs;
        click(tb->getLutExportButton());
        return pump_until([&] { return selector.runs > runs; });
    }
    // An ordinary user (ids without an account) that a child process becomes.
    static constexpr uid_t user = 64001;
    static constexpr gid_t user_group = 64001;
    static int exit_code_as_user(const std::function<int()>& steps)
    {
        return tonvane_test::exit_code_as(user, user_group, {}, steps);
    }

    alert_script alerts;
    selector_script selector;
    effect_under_test fx;
    std::string presets;
    VSTGUI::SharedPointer<VSTGUI::CFrame> frame;
    qv1::CQVPluginToolbar* tb = nullptr;
};

// --- construction and layout ----------------------------------------------

TEST_F(toolbar, lays_out_both_rows_as_a_full_effect_needs_them)
{
    make_toolbar();
    EXPECT_EQ(tb->getTopPanel()->getViewSize(), CRect(0, 0, 494, 32));
    EXPECT_EQ(tb->getBottomPanel()->getViewSize(), CRect(0, 32, 494, 64));

    EXPECT_EQ(tb->getLogoView()->getViewSize().left, 20);
    EXPECT_EQ(tb->getHelpButton()->getViewSize(), CRect(451, 5, 474, 27));
    EXPECT_EQ(tb->getHelpButton()->getMouseableArea(), CRect(451, 5, 474, 27));

    const CRect menu = tb->getPresetMenu()->getViewSize();
    EXPECT_EQ(menu.left, 20);
    EXPECT_EQ(tb->getPresetMenu()->getMouseableArea(), CRect(menu.right - 17, menu.top, menu.right, menu.bottom));
    const CRect field(menu.left + 2, menu.top + 2, menu.right - 20, menu.bottom - 2);
    EXPECT_EQ(tb->getPresetNameEdit()->getViewSize(), field);
    EXPECT_EQ(tb->getPresetNameEdit()->getMouseableArea(), field);

    const double save_left = menu.right + 4;
    EXPECT_EQ(tb->getSaveButton()->getViewSize(), CRect(save_left, 5, save_left + 23, 27));
    EXPECT_EQ(tb->getDeleteButton()->getViewSize(), CRect(save_left + 27, 5, save_left + 50, 27));
    EXPECT_EQ(tb->getLutExportButton()->getViewSize(), CRect(save_left + 54, 5, save_left + 100, 27));

    // From the right: bypass, reset, close, redo, undo, 4 points apart.
    const std::vector<qv1::CQVButton*> right = {tb->getBypassButton(), tb->getResetButton(), tb->getCloseButton(),
                                                tb->getRedoButton(), tb->getUndoButton()};
    double edge = 474;
    for (auto* button : right) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getViewSize(), CRect(edge - 23, 5, edge, 27));
        edge -= 27;
    }
    EXPECT_EQ(tb->getUndoButton()->getViewSize().left, 494 - 151);
}

TEST_F(toolbar, starts_with_undo_and_redo_hidden_and_delete_disabled)
{
    make_toolbar();
    EXPECT_FALSE(tb->getUndoButton()->isVisible());
    EXPECT_FALSE(tb->getRedoButton()->isVisible());
    EXPECT_TRUE(tb->getCloseButton()->isVisible());
    EXPECT_FALSE(delete_enabled());
    EXPECT_FALSE(tb->getDeleteButton()->getMouseEnabled());
    EXPECT_FALSE(tb->getSaveButton()->wantsFocus());
    EXPECT_EQ(tb->getBypassButton()->getStyle(), VSTGUI::CTextButton::kOnOffStyle);
    EXPECT_EQ(tb->getUndoButton()->getStyle(), VSTGUI::CTextButton::kKickStyle);
    EXPECT_EQ(tb->getBypassButton()->getValue(), 0.f);  // until the first tick
    EXPECT_EQ(field(), "Preset:");
}

TEST_F(toolbar, tooltips_are_in_the_hosts_language)
{
    struct language_case {
        qv1::language_id language;
        const char* help;
        const char* bypass;
        const char* menu;
    };
    const language_case cases[] = {
        {0, "Open Manual", "Bypass effect", "Select preset"},
        {1, "Handbuch öffnen", "Effekt ausschalten", "Preset auswählen"},
    };
    for (const auto& c : cases) {
        fx.host->language = c.language;
        make_toolbar();
        auto tooltip = [](VSTGUI::CView* view) {
            uint32_t size = 0;
            if (!view->getAttributeSize(VSTGUI::kCViewTooltipAttribute, size) || size == 0)
                return std::string("<none>");
            std::string text(size, '\0');
            view->getAttribute(VSTGUI::kCViewTooltipAttribute, size, text.data(), size);
            EXPECT_EQ(text.back(), '\0') << "stored with its terminating zero";
            return std::string(text.c_str());
        };
        EXPECT_EQ(tooltip(tb->getHelpButton()), c.help);
        EXPECT_EQ(tooltip(tb->getBypassButton()), c.bypass);
        EXPECT_EQ(tooltip(tb->getPresetMenu()), c.menu);
        EXPECT_EQ(tb->getLanguage(), c.language);
    }
}

TEST_F(toolbar, a_component_without_table_or_bypass_gets_neither_button)
{
    auto plain = std::make_shared<qv1::ccomponent_v1>();
    plain->initialize(std::make_shared<qv1::chost_v1>(plain));
    make_toolbar(plain);
    EXPECT_EQ(tb->getLutExportButton(), nullptr);
    EXPECT_EQ(tb->getBypassButton(), nullptr);
    // The right group starts with reset at the margin; the left one ends with delete.
    EXPECT_EQ(tb->getResetButton()->getViewSize(), CRect(451, 5, 474, 27));
    EXPECT_EQ(tb->getUndoButton()->getViewSize().left, 494 - 20 - 4 * 23 - 3 * 4);
    const double delete_right = tb->getDeleteButton()->getViewSize().right;
    for (uint32_t i = 0; i < tb->getBottomPanel()->getNbViews(); ++i) {
        const CRect placed = tb->getBottomPanel()->getView(i)->getViewSize();
        if (placed.left < 200) {
            EXPECT_LE(placed.right, delete_right);
        }
    }
    drop_toolbar();
    plain->terminate();
}

TEST_F(toolbar, with_the_component_gone_every_control_does_nothing)
{
    std::weak_ptr<qv1::icomponent_v1> gone;
    {
        auto temporary = std::make_shared<recording_effect>();
        gone = temporary;
    }
    make_toolbar(gone);
    EXPECT_EQ(tb->getLanguage(), 0);
    EXPECT_EQ(tb->getLutExportButton(), nullptr);
    EXPECT_EQ(tb->getBypassButton(), nullptr);
    // (Without a component the preset folder may not be known, which the menu reports.)
    const std::size_t alerts_before = alerts.shown.size();
    tb->getPresetNameEdit()->setText("Orphan");
    for (auto* button : {tb->getHelpButton(), tb->getResetButton(), tb->getCloseButton(), tb->getSaveButton()})
        click(button);
    EXPECT_EQ(alerts.shown.size(), alerts_before);
    EXPECT_EQ(field(), "Orphan");
    EXPECT_TRUE(fs::is_empty(presets));
    // The tick only sets and clears its flag.
    EXPECT_TRUE(pump_until([] { return false; }, 100) == false);
    EXPECT_FALSE(tb->isBusy());
}

// --- the preset menu --------------------------------------------------------

TEST_F(toolbar, lists_the_preset_folder_in_byte_order)
{
    for (const char* name : {"b.json", "A.json", "a.json", "x.json.bak", ".json", "notes.txt", "-.json"})
        std::ofstream(presets + "/" + name) << "{}";
    fs::create_directory(presets + "/folder.json");
    make_toolbar();
    const std::vector<std::string> expected = {"Preset:", "-", "-", ".json", "A", "a", "b", "x"};
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), expected);
    EXPECT_EQ(tb->getPresetMenu()->getCurrentIndex(true), 0);
    // Only entry 1 is a separator; a preset named "-" stays a preset.
    for (int32_t i = 0; i < tb->getPresetMenu()->getNbEntries(); ++i)
        EXPECT_EQ(tb->getPresetMenu()->getEntry(i)->isSeparator(), i == 1) << "entry " << i;
}

// A file with nothing before its ".json" is listed under its whole name, and
// loads and deletes like any other.
TEST_F(toolbar, a_file_named_only_json_is_an_entry_like_any_other)
{
    make_toolbar();
    qv1::preset_manager manager(fx.effect);
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    ASSERT_EQ(manager.save_preset_file(".json", true), 0);
    fx.set_value(qv1::tonvane_gamma, 2.5f);
    ASSERT_EQ(manager.save_preset_file(".json.bak", true), 0);
    tb->rebuildPresetMenu();
    ASSERT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-", ".json", ".json.bak"}));
    const struct {
        const char* title;
        float gamma;
    } entries[] = {{".json", 1.5f}, {".json.bak", 2.5f}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.title);
        fx.set_value(qv1::tonvane_gamma, 4.0f);
        alerts.shown.clear();
        pick(tb->getPresetMenu(), index_of(entry.title));
        EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), entry.gamma);
        EXPECT_TRUE(delete_enabled());
        click(tb->getDeleteButton());
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message,
                  std::string("Are you sure you want to delete the selected preset (") + entry.title + ")?");
        EXPECT_FALSE(fs::exists(presets + "/" + entry.title));
    }
    EXPECT_TRUE(fs::is_empty(presets));
}

TEST_F(toolbar, picking_the_title_or_the_separator_does_nothing)
{
    std::ofstream(presets + "/Cold.json") << "{}";
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 2.0f);
    const auto state = fx.effect->get_state();
    for (int32_t index : {0, 1}) {
        pick(tb->getPresetMenu(), index);
        EXPECT_EQ(fx.effect->get_state(), state) << "entry " << index;
    }
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_FALSE(delete_enabled());
    EXPECT_EQ(fx.effect->get_undo_current(), 0);
}

TEST_F(toolbar, saving_writes_the_preset_and_selects_it)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.7f);
    save_named("Warm");
    ASSERT_TRUE(fs::exists(preset_file("Warm")));
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-", "Warm"}));
    EXPECT_EQ(tb->getPresetMenu()->getCurrentIndex(true), 2);
    EXPECT_EQ(field(), "Preset:");
    EXPECT_TRUE(delete_enabled());
    EXPECT_TRUE(alerts.shown.empty());
    // The file is the preset manager's own text for this component.
    qv1::preset_manager manager(fx.effect);
    ASSERT_EQ(manager.save_preset("Reference", false), 0);
    EXPECT_EQ(read_file(preset_file("Warm")), read_file(preset_file("Reference")));
}

TEST_F(toolbar, saving_without_a_name_shows_the_current_entry_instead)
{
    std::ofstream(presets + "/Cold.json") << "{}";
    make_toolbar();
    for (const char* typed : {"", "Preset:"}) {
        tb->getPresetMenu()->setCurrent(2, true);
        save_named(typed);
        EXPECT_EQ(field(), "Cold") << "typed '" << typed << "'";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(presets), fs::directory_iterator()), 1);
}

TEST_F(toolbar, saving_over_an_existing_preset_asks_first)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Warm");
    const std::string first = read_file(preset_file("Warm"));
    fx.set_value(qv1::tonvane_gamma, 2.5f);

    alerts.answers = {false};
    save_named("Warm");
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Preset exists already. Overwrite file?");
    EXPECT_EQ(alerts.shown[0].alternate_button, "Cancel");
    EXPECT_EQ(alerts.shown[0].title, "Tonvane");
    EXPECT_EQ(read_file(preset_file("Warm")), first);

    alerts.answers = {true};
    save_named("Warm");
    EXPECT_NE(read_file(preset_file("Warm")), first);
    EXPECT_EQ(tb->getPresetMenu()->getCurrentIndex(true), index_of("Warm"));
    EXPECT_EQ(menu_titles(tb->getPresetMenu()).size(), 3u);
}

// The editor's way to overwrite a preset: pick it, Save (the field takes its
// title), Save again. That writes the picked entry's own file, also where its
// title would name another one, and the question then names the file.
TEST_F(toolbar, saving_over_a_picked_entry_writes_that_entrys_file)
{
    qv1::preset_manager manager(fx.effect);
    const struct {
        const char* file;
        float gamma;
    } files[] = {{"Look.json", 1.25f}, {"Look.json.json", 1.75f}, {"x.json", 1.25f}, {"x.json.bak", 1.75f},
                 {"Warm.json", 1.5f}};
    const struct {
        const char* file;
        const char* title;
        const char* question;
    } saves[] = {
        {"Look.json.json", "Look.json", "Preset exists already. Overwrite file (Look.json.json)?"},
        {"x.json.bak", "x", "Preset exists already. Overwrite file (x.json.bak)?"},
        {"Warm.json", "Warm", "Preset exists already. Overwrite file?"},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.file);
        for (const auto& file : files) {
            fx.set_value(qv1::tonvane_gamma, file.gamma);
            ASSERT_EQ(manager.save_preset_file(file.file, true), 0);
        }
        make_toolbar();
        int32_t entry = -1;
        for (int32_t i = 0; i < tb->getPresetMenu()->getNbEntries(); ++i)
            if (const std::string* listed = tb->getPresetFile(i); listed && *listed == save.file)
                entry = i;
        ASSERT_GE(entry, 2);
        pick(tb->getPresetMenu(), entry);
        fx.set_value(qv1::tonvane_gamma, 3.0f);
        std::map<std::string, std::string> before;
        for (const auto& file : files)
            before[file.file] = read_file(presets + "/" + file.file);

        alerts.shown.clear();
        alerts.answers = {true};
        click(tb->getSaveButton());
        EXPECT_EQ(field(), save.title);
        click(tb->getSaveButton());
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, save.question);
        ASSERT_EQ(manager.save_preset("Reference", true), 0);
        for (const auto& file : files)
            EXPECT_EQ(read_file(presets + "/" + file.file),
                      file.file == std::string(save.file) ? read_file(preset_file("Reference")) : before[file.file])
                << file.file;
        fs::remove(preset_file("Reference"));
        const std::string* selected = tb->getPresetFile(tb->getPresetMenu()->getCurrentIndex(true));
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(*selected, save.file);
        EXPECT_EQ(field(), "Preset:");
        EXPECT_TRUE(delete_enabled());
    }
}

TEST_F(toolbar, a_name_that_cannot_be_written_saves_nothing_and_says_so)
{
    struct language_case {
        qv1::language_id language;
        const char* message;
    };
    for (const language_case& c : {language_case{0, "Error saving preset"},
                                   language_case{1, "Fehler beim Speichern des Presets"}}) {
        fx.host->language = c.language;
        make_toolbar();
        // The last is longer than a file name may be.
        for (const std::string& name : std::vector<std::string>{"sub/Warm", "..", "a/../../escape", std::string(300, 'n')}) {
            alerts.shown.clear();
            save_named(name);
            EXPECT_EQ(field(), name);
            ASSERT_EQ(alerts.shown.size(), 1u) << name;
            EXPECT_EQ(alerts.shown[0].message, c.message);
            EXPECT_EQ(alerts.shown[0].alternate_button, "");
        }
    }
    EXPECT_TRUE(fs::is_empty(presets)) << "no temporary file is left either";
    EXPECT_EQ(menu_titles(tb->getPresetMenu()).size(), 2u);
}

TEST_F(toolbar, loading_a_preset_is_one_undo_step_and_enables_delete)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    fx.set_value(qv1::tonvane_saturation, 120.0f);
    save_named("Look");
    fx.edit_value(qv1::tonvane_gamma, 3.0f);
    EXPECT_FALSE(delete_enabled()) << "a parameter change disables delete";
    fx.set_value(qv1::tonvane_saturation, 80.0f);

    pick(tb->getPresetMenu(), index_of("Look"));
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.5f);
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_saturation), 120.0f);
    EXPECT_TRUE(delete_enabled());
    EXPECT_EQ(field(), "Preset:");
    EXPECT_TRUE(alerts.shown.empty());

    click(tb->getUndoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 3.0f);
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_saturation), 80.0f);
    click(tb->getRedoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.5f);
    EXPECT_EQ(fx.host->renders_scheduled, 2);

    // Moving a slider disables delete; loading again enables it.
    fx.edit_value(qv1::tonvane_gamma, 2.0f);
    EXPECT_FALSE(delete_enabled());
    pick(tb->getPresetMenu(), index_of("Look"));
    EXPECT_TRUE(delete_enabled());
}

TEST_F(toolbar, two_entries_of_one_name_both_load_the_same_file)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.25f);
    save_named("x");
    fs::copy_file(preset_file("x"), presets + "/x.json.bak");
    tb->rebuildPresetMenu();
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-", "x", "x"}));
    for (int32_t index : {2, 3}) {
        fx.set_value(qv1::tonvane_gamma, 4.0f);
        pick(tb->getPresetMenu(), index);
        EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.25f);
    }
}

TEST_F(toolbar, a_refused_preset_is_reported_and_loads_nothing)
{
    struct language_case {
        qv1::language_id language;
        const char* message;
    };
    const language_case cases[] = {
        {0, "Cannot load preset: made by a newer version"},
        {1, "Preset kann nicht geladen werden: made by a newer version"},
    };
    for (const auto& c : cases) {
        fx.host->language = c.language;
        make_toolbar();
        fx.effect->reject_reason.clear();
        save_named("Alien");
        fx.set_value(qv1::tonvane_gamma, 2.2f);
        fx.effect->reject_reason = "made by a newer version";
        alerts.shown.clear();

        pick(tb->getPresetMenu(), index_of("Alien"));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, c.message);
        EXPECT_EQ(alerts.shown[0].alternate_button, "");
        EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.2f);
        EXPECT_TRUE(delete_enabled()) << "so that the preset can be removed";
        EXPECT_EQ(field(), "Preset:");
        EXPECT_EQ(fx.effect->get_undo_current(), 0) << "no undo step";
    }
}

TEST_F(toolbar, a_broken_preset_is_reported_and_keeps_delete_disabled)
{
    make_toolbar();
    std::ofstream(preset_file("Broken")) << "{\"plugin_name\":\"Tonvane\",";
    tb->rebuildPresetMenu();
    fx.edit_value(qv1::tonvane_gamma, 2.2f);
    expect_load_refused(index_of("Broken"));
    // A file that is no JSON object touches nothing, so it makes no undo step:
    // one step back is the edit's start, and redo still leads to the edit.
    click(tb->getUndoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.0f);
    click(tb->getRedoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.2f);
}

// Files nested far deeper than any preset are listed, and picking one is an
// ordinary broken preset: one alert, nothing applied.
TEST_F(toolbar, a_deeply_nested_preset_is_listed_and_reported_as_broken)
{
    std::string objects;
    for (int i = 0; i < 200000; ++i)
        objects += "{\"plugin_state\":";
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"Brackets", std::string(200000, '[')},
        {"Arrays", std::string(200000, '[') + std::string(200000, ']')},
        {"Objects", objects + "0" + std::string(200000, '}')},
    };
    for (const auto& file : files)
        std::ofstream(preset_file(file.name)) << file.text;
    make_toolbar();
    const std::vector<std::string> listed = {"Preset:", "-", "Arrays", "Brackets", "Objects"};
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), listed);
    fx.edit_value(qv1::tonvane_gamma, 2.2f);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        expect_load_refused(index_of(file.name));
    }
}

// Presets that are valid JSON but cannot load: another plug-in's, one whose
// state does not have the size it states, and two whose state the effect
// would refuse (too short to read, another magic). Everything that decides
// the load is checked first: no parameter changes, no undo step is made, and
// the redo history stays.
TEST_F(toolbar, a_preset_that_cannot_load_changes_nothing)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Saved");
    const std::string text = read_file(preset_file("Saved"));
    const auto at = text.find("\"plugin_state_size\"");
    const auto name_at = text.find("\"Tonvane\"");
    const auto magic_at = text.find("[115,49,118,99,");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(name_at, std::string::npos);
    ASSERT_NE(magic_at, std::string::npos);
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"Other plug-in", std::string(text).replace(name_at, 9, "\"Other\"")},
        {"State size", text.substr(0, at) + "\"plugin_state_size\":3,\n\t\"plugin_state\":[1,2]\n}"},
        {"State of eight bytes",
         text.substr(0, at) + "\"plugin_state_size\":8,\n\t\"plugin_state\":[115,49,118,99,9,0,0,0]\n}"},
        {"State of another magic", std::string(text).replace(magic_at, 4, "[116")},
    };
    for (const auto& file : files)
        std::ofstream(preset_file(file.name)) << file.text;
    tb->rebuildPresetMenu();
    fx.edit_value(qv1::tonvane_gamma, 2.0f);
    fx.edit_value(qv1::tonvane_gamma, 4.0f);
    click(tb->getUndoButton());  // at 2.0, with 4.0 to redo
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        expect_load_refused(index_of(file.name));
    }
    click(tb->getRedoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 4.0f);
    click(tb->getUndoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.0f);
}

TEST_F(toolbar, deleting_asks_with_the_name_and_removes_the_file_when_confirmed)
{
    fx.host->language = 1;
    make_toolbar();
    save_named("Warm");
    save_named("Cold");
    ASSERT_TRUE(delete_enabled());

    alerts.answers = {false};
    click(tb->getDeleteButton());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Soll das ausgewählte Preset (Cold) gelöscht werden?");
    EXPECT_EQ(alerts.shown[0].alternate_button, "Abbrechen");
    EXPECT_TRUE(fs::exists(preset_file("Cold")));

    alerts.answers = {true};
    click(tb->getDeleteButton());
    EXPECT_FALSE(fs::exists(preset_file("Cold")));
    EXPECT_TRUE(fs::exists(preset_file("Warm")));
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-", "Warm"}));
    EXPECT_EQ(tb->getPresetMenu()->getCurrentIndex(true), 0);
    EXPECT_EQ(field(), "Preset:");
    // The button stays enabled, and its next click finds entry 0 and does nothing.
    EXPECT_TRUE(delete_enabled());
    click(tb->getDeleteButton());
    EXPECT_EQ(alerts.shown.size(), 2u);
}

TEST_F(toolbar, a_folder_that_cannot_be_listed_leaves_only_the_title)
{
    make_toolbar();
    fs::remove_all(presets);
    std::ofstream(presets) << "not a folder";
    tb->rebuildPresetMenu();
    EXPECT_EQ(last_alert_message(), "Error loading presets");
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-"}));
    EXPECT_EQ(tb->getPresetMenu()->getCurrent(), nullptr);
    // Neither saving without a name nor deleting has an entry to work on.
    save_named("");
    EXPECT_EQ(field(), "");
    click(tb->getDeleteButton());
    fs::remove(presets);
}

TEST_F(toolbar, typing_a_name_does_nothing_until_save)
{
    make_toolbar();
    tb->getPresetNameEdit()->setText("Typed");
    tb->getPresetNameEdit()->valueChanged();
    EXPECT_TRUE(fs::is_empty(presets));
    EXPECT_TRUE(alerts.shown.empty());
}

// Names that hold ".json", typed or found in the folder: each entry stands for
// the file it was listed from, for loading and for deleting.
TEST_F(toolbar, every_entry_loads_and_deletes_the_file_it_was_listed_from)
{
    make_toolbar();
    const struct {
        const char* typed;
        float gamma;
        const char* file;
        const char* title;
    } saves[] = {
        {"Warm", 1.25f, "Warm.json", "Warm"},
        {"Warm.json v2", 1.5f, "Warm.json v2.json", "Warm.json v2"},
        {"Look.json", 1.75f, "Look.json", "Look"},  // saved once under that name
        {".json", 2.25f, ".json.json", ".json"},
    };
    for (const auto& c : saves) {
        fx.set_value(qv1::tonvane_gamma, c.gamma);
        save_named(c.typed);
        EXPECT_TRUE(fs::exists(presets + "/" + c.file)) << c.typed;
        EXPECT_EQ(tb->getPresetMenu()->getCurrent()->getTitle().getString(), c.title) << c.typed;
        EXPECT_EQ(*tb->getPresetFile(tb->getPresetMenu()->getCurrentIndex(true)), c.file);
    }
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_FALSE(fs::exists(presets + "/Look.json.json"));
    // What older versions left: a typed "Old.json" saved as Old.json.json, and
    // a copy kept beside a preset.
    fs::copy_file(presets + "/Warm.json", presets + "/Old.json.json");
    fs::copy_file(presets + "/Look.json", presets + "/Warm.json.bak");
    tb->rebuildPresetMenu();
    const std::vector<std::string> titles = {"Preset:", "-", ".json", "Look", "Old.json", "Warm", "Warm", "Warm.json v2"};
    ASSERT_EQ(menu_titles(tb->getPresetMenu()), titles);
    const float loads[] = {2.25f, 1.75f, 1.25f, 1.25f, 1.75f, 1.5f};
    for (int32_t index = 2; index < 8; ++index) {
        fx.set_value(qv1::tonvane_gamma, 4.0f);
        pick(tb->getPresetMenu(), index);
        EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), loads[index - 2]) << "entry " << titles[index];
    }
    EXPECT_TRUE(alerts.shown.empty());

    // Deleting removes the entry's own file and no other; where two entries
    // share a title, the question names the file.
    const struct {
        int32_t index;
        const char* asked;
        const char* removed;
    } deletes[] = {{7, "Warm.json v2", "Warm.json v2.json"}, {6, "Warm.json.bak", "Warm.json.bak"},
                   {4, "Old.json.json", "Old.json.json"}, {3, "Look", "Look.json"}};
    std::size_t left = 6;
    for (const auto& d : deletes) {
        pick(tb->getPresetMenu(), d.index);
        ASSERT_TRUE(delete_enabled());
        alerts.shown.clear();
        click(tb->getDeleteButton());
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message,
                  std::string("Are you sure you want to delete the selected preset (") + d.asked + ")?");
        EXPECT_FALSE(fs::exists(presets + "/" + d.removed)) << d.removed;
        EXPECT_EQ(std::distance(fs::directory_iterator(presets), fs::directory_iterator()), --left) << d.removed;
    }
    EXPECT_TRUE(fs::exists(presets + "/Warm.json"));
    EXPECT_TRUE(fs::exists(presets + "/.json.json"));
}

// A name in another encoding than UTF-8 (a Latin-1 "Café", as other programs
// write them and as the editor saves what it shows) is listed, loads, is
// deleted, and leaves the editor's drawing and measuring working.
TEST_F(toolbar, a_name_that_is_not_utf8_lists_loads_and_deletes)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Caf\xE9");
    ASSERT_TRUE(fs::exists(presets + "/Caf\xE9.json"));
    fx.set_value(qv1::tonvane_gamma, 2.5f);
    save_named("Zebra");
    ASSERT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-", "Caf\xE9", "Zebra"}));
    fx.set_value(qv1::tonvane_gamma, 4.0f);
    pick(tb->getPresetMenu(), 2);
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.5f);

    // The editor's own text: the field shows the entry's title, and the
    // toolbar draws it without spoiling later text on this thread.
    save_named("");
    EXPECT_EQ(field(), "Caf\xE9");
    auto font = VSTGUI::makeOwned<VSTGUI::CFontDesc>("Arial", 12);
    const VSTGUI::CCoord width = font->getStringWidth("Preset:");
    VSTGUI::renderBitmapOffscreen(VSTGUI::CPoint(toolbar_width, toolbar_height), 1.0,
                                  [&](VSTGUI::CDrawContext& context) { tb->drawRect(&context, tb->getViewSize()); });
    EXPECT_GT(width, 20);
    EXPECT_EQ(font->getStringWidth("Preset:"), width);

    alerts.shown.clear();
    click(tb->getDeleteButton());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Are you sure you want to delete the selected preset (Caf\xE9)?");
    EXPECT_FALSE(fs::exists(presets + "/Caf\xE9.json"));
    EXPECT_TRUE(fs::exists(presets + "/Zebra.json"));
}

// Files named like presets that are none: picking one reads nothing that
// could block or exhaust the host, shows "Error loading preset" and changes
// nothing else, the undo ring included.
TEST_F(toolbar, a_file_that_is_no_preset_is_refused_unread)
{
    temp_dir elsewhere;
    ASSERT_EQ(mkfifo(preset_file("Pipe").c_str(), 0644), 0);
    {
        // Sparse: far larger than any preset, yet it takes no disk space.
        std::ofstream(preset_file("Huge")) << "{";
        fs::resize_file(preset_file("Huge"), std::uintmax_t(2) << 30);
    }
    fs::create_directory_symlink(elsewhere.path(), preset_file("Folder"));
    fs::create_symlink("/dev/zero", preset_file("Zeros"));
    fs::create_symlink(preset_file("Loop"), preset_file("Loop"));
    make_toolbar();
    const std::vector<std::string> titles = {"Preset:", "-", "Folder", "Huge", "Loop", "Pipe", "Zeros"};
    ASSERT_EQ(menu_titles(tb->getPresetMenu()), titles);
    fx.edit_value(qv1::tonvane_gamma, 2.2f);
    for (int32_t index = 2; index < static_cast<int32_t>(titles.size()); ++index) {
        SCOPED_TRACE(titles[index]);
        expect_load_refused(index);
    }
    // Redo history survives too: undo, a refused pick, then redo.
    click(tb->getUndoButton());
    pick(tb->getPresetMenu(), 5);
    click(tb->getRedoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.2f);
}

// A load that throws part-way (the component out of memory for the state) is
// a failed load: its notice, and its undo step closed, so undo returns to the
// settings before the pick and redo to what the load left.
TEST_F(toolbar, a_load_that_throws_is_reported_and_closes_its_undo_step)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Look");
    fx.edit_value(qv1::tonvane_gamma, 2.2f);

    fx.effect->throw_in_set_state = true;
    pick(tb->getPresetMenu(), index_of("Look"));
    EXPECT_FALSE(fx.effect->throw_in_set_state) << "the load reached the state";
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Error loading preset");
    EXPECT_FALSE(delete_enabled());
    const float left = fx.value(qv1::tonvane_gamma);
    click(tb->getUndoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.2f);
    click(tb->getRedoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), left);
    // The toolbar goes on working: the same entry loads now.
    pick(tb->getPresetMenu(), index_of("Look"));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.5f);
    EXPECT_TRUE(delete_enabled());
}

// Saving and exporting that throw (the table cannot be had) each give their
// own notice and write nothing.
TEST_F(toolbar, a_save_or_export_that_throws_gives_its_notice_and_writes_nothing)
{
    make_toolbar();
    temp_dir out;
    selector.path = out.file("grade.cube");
    const struct {
        const char* name;
        std::function<void()> run;
        const char* notice;
    } actions[] = {
        {"save", [&] { save_named("Other"); }, "Error saving preset"},
        {"export",
         [&] {
             click(tb->getLutExportButton());
             pump_until([&] { return !alerts.shown.empty(); });
         },
         "Error exporting LUT"},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        alerts.shown.clear();
        fx.effect->throw_in_get_lut = true;
        action.run();
        EXPECT_FALSE(fx.effect->throw_in_get_lut) << "the action reached the table";
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, action.notice);
        EXPECT_EQ(alerts.shown[0].alternate_button, "");
    }
    EXPECT_EQ(menu_titles(tb->getPresetMenu()), (std::vector<std::string>{"Preset:", "-"}));
    EXPECT_TRUE(fs::is_empty(presets));
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// A preset within the size limit whose buffer cannot be had: the read throws
// std::bad_alloc. Run in a child process whose address space is limited, so
// that only this allocation fails and the test process is left alone.
TEST_F(toolbar, a_read_out_of_memory_is_reported_and_changes_nothing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators reserve their own address space and end the process on "
                    "an allocation they cannot serve; an address-space limit cannot make the read throw here";
#endif
    constexpr std::size_t size = 48u << 20;
    static_assert(size < qv1::preset_manager::max_preset_file_size);
    {
        std::ofstream(preset_file("Large")) << "{";
        fs::resize_file(preset_file("Large"), size);  // sparse, no disk space
    }
    make_toolbar();
    fx.edit_value(qv1::tonvane_gamma, 2.2f);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 0 as expected, 3 the limit does not make the allocation
        // fail, others name the check that failed.
        const auto open_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
        const auto before = fx.effect->get_state();
        const int undo_step = fx.effect->get_undo_current();
        const auto fds = open_fds();
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
        const struct rlimit address_space{limit, limit};
        if (setrlimit(RLIMIT_AS, &address_space) != 0)
            _exit(3);
        try {
            // Kept in a volatile so that the compiler cannot leave it out.
            char* volatile probe = new char[size];
            delete[] probe;
            _exit(3);
        } catch (const std::bad_alloc&) {
        }
        pick(tb->getPresetMenu(), index_of("Large"));
        if (alerts.shown.size() != 1 || alerts.shown[0].message != "Error loading preset")
            _exit(10);
        if (fx.effect->get_state() != before || fx.effect->get_undo_current() != undo_step || delete_enabled())
            _exit(11);
        if (open_fds() != fds)
            _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status)
                                   << " (an exception left the pick)";
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "an address-space limit does not make a " << size << "-byte allocation fail here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no single notice, 11: state, undo or delete changed, "
                                         "12: a file descriptor left open";
}

// An export over an earlier file that fails half-way (disk full) says so and
// leaves the earlier file as it was.
TEST_F(toolbar, an_export_that_fails_keeps_the_earlier_file)
{
    temp_dir out;
    presets_test::small_tmpfs disk(out.path(), "1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    make_toolbar();
    const std::string target = out.file("grade.cube");
    std::ofstream(target) << "#Generated by: Quorvel\nTITLE \"grade\"\n";
    const std::string earlier = read_file(target);
    disk.fill();
    selector.path = target;
    click(tb->getLutExportButton());
    ASSERT_TRUE(pump_until([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown[0].message, "Error exporting LUT");
    EXPECT_EQ(read_file(target), earlier);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "grade.cube"}));
}

// On a full disk, a save or export over a file with a second hard link, which
// is written in place, says so and leaves the earlier file whole: the earlier
// preset still loads.
TEST_F(toolbar, a_save_or_export_that_fails_in_place_keeps_the_earlier_file)
{
    presets_test::small_tmpfs disk(presets, "4m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Warm");
    // Without its table the earlier preset is far shorter than the new one.
    std::string earlier = read_file(preset_file("Warm"));
    earlier = earlier.substr(0, earlier.find(",\n\t\"lut_edge_length\"")) + "\n}";
    std::ofstream(preset_file("Warm")) << earlier;
    const std::string lut = presets + "/luts/grade.cube";
    const std::string earlier_lut = "#Generated by: Quorvel\nTITLE \"grade\"\n";
    fs::create_directory(presets + "/luts");
    std::ofstream(lut) << earlier_lut;
    fs::create_hard_link(preset_file("Warm"), presets + "/luts/Warm.json");
    fs::create_hard_link(lut, presets + "/luts/second.cube");
    disk.fill();

    fx.set_value(qv1::tonvane_gamma, 2.5f);
    ASSERT_TRUE(export_to(lut));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Error exporting LUT");
    alerts.shown.clear();
    alerts.answers = {true};  // overwrite
    save_named("Warm");
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].message, "Error saving preset");
    EXPECT_EQ(read_file(lut), earlier_lut);
    EXPECT_EQ(read_file(preset_file("Warm")), earlier);

    alerts.shown.clear();
    pick(tb->getPresetMenu(), index_of("Warm"));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.5f);
}

// A save that cannot be written says so and leaves an earlier preset intact,
// also after the user confirmed overwriting it.
struct failed_save_case {
    const char* name;
    bool on_tmpfs;  // the folder is a small tmpfs of the test's own
    // Breaks the preset folder; false when that cannot be done here.
    std::function<bool(const std::string& folder, const presets_test::small_tmpfs* disk)> break_folder;
};

void PrintTo(const failed_save_case& c, std::ostream* out)
{
    *out << c.name;
}

class toolbar_failed_save : public toolbar, public ::testing::WithParamInterface<failed_save_case> {};

TEST_P(toolbar_failed_save, says_so_and_keeps_the_earlier_preset)
{
    const failed_save_case& c = GetParam();
    std::optional<presets_test::small_tmpfs> disk;
    if (c.on_tmpfs) {
        disk.emplace(presets, "4m");
        if (!disk->mounted())
            GTEST_SKIP() << disk->why();
    }
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Warm");
    ASSERT_TRUE(alerts.shown.empty());
    const std::string earlier = read_file(preset_file("Warm"));
    ASSERT_FALSE(earlier.empty());
    ASSERT_TRUE(c.break_folder(presets, disk ? &*disk : nullptr));
    // Where the folder is gone, so is the earlier preset; elsewhere it stays.
    const bool earlier_there = fs::exists(preset_file("Warm"));

    fx.set_value(qv1::tonvane_gamma, 2.5f);
    for (const char* name : {"Warm", "Cold"}) {
        SCOPED_TRACE(name);
        alerts.shown.clear();
        const bool asks = earlier_there && std::string(name) == "Warm";
        alerts.answers = {true};  // overwrite when asked
        save_named(name);
        ASSERT_EQ(alerts.shown.size(), asks ? 2u : 1u);
        EXPECT_EQ(alerts.shown.back().message, "Error saving preset");
        EXPECT_EQ(alerts.shown.back().alternate_button, "");
        EXPECT_EQ(field(), name);
    }
    EXPECT_FALSE(fs::exists(preset_file("Cold")));
    if (earlier_there) {
        EXPECT_EQ(read_file(preset_file("Warm")), earlier);
        for (const auto& entry : fs::directory_iterator(presets)) {
            const std::string file = entry.path().filename().string();
            EXPECT_TRUE(file == "Warm.json" || file == "filler") << "left behind: " << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    folders, toolbar_failed_save,
    ::testing::Values(failed_save_case{"folder_removed", false,
                                       [](const std::string& folder, const presets_test::small_tmpfs*) {
                                           fs::remove_all(folder);
                                           return !fs::exists(folder);
                                       }},
                      failed_save_case{"folder_is_a_file", false,
                                       [](const std::string& folder, const presets_test::small_tmpfs*) {
                                           fs::remove_all(folder);
                                           std::ofstream(folder) << "not a folder";
                                           return fs::is_regular_file(folder);
                                       }},
                      // Root writes into folders without write permission: a read-only file system.
                      failed_save_case{"read_only_folder", true,
                                       [](const std::string&, const presets_test::small_tmpfs* disk) {
                                           return disk->make_read_only();
                                       }},
                      failed_save_case{"full_disk", true,
                                       [](const std::string&, const presets_test::small_tmpfs* disk) {
                                           disk->fill();
                                           return true;
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- undo, redo, reset, close, help, bypass -----------------------------------

TEST_F(toolbar, undo_and_redo_step_the_ring_and_ask_for_a_render)
{
    make_toolbar();
    fx.edit_value(qv1::tonvane_gamma, 2.0f);
    fx.edit_value(qv1::tonvane_gamma, 3.0f);
    struct step {
        qv1::CQVButton* button;
        float gamma;
        int renders;
    };
    const step steps[] = {{tb->getUndoButton(), 2.0f, 1}, {tb->getUndoButton(), 1.0f, 2},
                          {tb->getUndoButton(), 1.0f, 3}, {tb->getRedoButton(), 2.0f, 4},
                          {tb->getRedoButton(), 3.0f, 5}, {tb->getRedoButton(), 3.0f, 6}};
    for (const auto& s : steps) {
        click(s.button);
        EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), s.gamma);
        EXPECT_EQ(fx.host->renders_scheduled, s.renders);
    }
}

TEST_F(toolbar, without_a_host_the_texts_are_english_and_undo_still_steps_back)
{
    fx.host->language = 1;
    fx.effect->hide_host = true;
    make_toolbar();
    EXPECT_EQ(tb->getLanguage(), 0);
    fx.edit_value(qv1::tonvane_gamma, 2.0f);
    click(tb->getUndoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.0f);
    click(tb->getRedoButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.0f);
    EXPECT_EQ(fx.host->renders_scheduled, 0);
}

TEST_F(toolbar, a_press_released_outside_a_button_does_nothing)
{
    make_toolbar();
    fx.edit_value(qv1::tonvane_gamma, 2.0f);
    auto* undo = tb->getUndoButton();
    VSTGUI::CPoint inside = undo->getViewSize().getCenter();
    VSTGUI::CPoint outside(undo->getViewSize().right + 30, inside.y);
    undo->onMouseDown(inside, VSTGUI::CButtonState(VSTGUI::kLButton));
    undo->onMouseMoved(outside, VSTGUI::CButtonState(VSTGUI::kLButton));
    undo->onMouseUp(outside, VSTGUI::CButtonState(VSTGUI::kLButton));
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 2.0f);
    EXPECT_EQ(fx.host->renders_scheduled, 0);
}

TEST_F(toolbar, reset_returns_to_defaults_and_to_the_menu_title)
{
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 1.5f);
    save_named("Look");
    ASSERT_EQ(tb->getPresetMenu()->getCurrentIndex(true), 2);
    fx.set_value(qv1::tonvane_saturation, 150.0f);
    tb->getPresetNameEdit()->setText("half typed");

    click(tb->getResetButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.0f);
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_saturation), 100.0f);
    EXPECT_EQ(tb->getPresetMenu()->getCurrentIndex(true), 0);
    EXPECT_EQ(field(), "Preset:");
}

TEST_F(toolbar, close_without_a_window_only_cancels)
{
    fx.set_value(qv1::tonvane_gamma, 1.8f);
    fx.effect->save_cancel_state();
    make_toolbar();
    fx.set_value(qv1::tonvane_gamma, 3.3f);
    click(tb->getCloseButton());
    EXPECT_FLOAT_EQ(fx.value(qv1::tonvane_gamma), 1.8f);
}

TEST_F(toolbar, help_opens_the_manual)
{
    make_toolbar();
    click(tb->getHelpButton());
    EXPECT_EQ(fx.effect->manuals_opened, 1);
}

TEST_F(toolbar, bypass_button_and_component_follow_each_other)
{
    make_toolbar();
    auto* bypass = tb->getBypassButton();
    ASSERT_TRUE(pump_until([&] { return bypass->getValue() == 1.f; })) << "the first tick shows the effect active";

    click(bypass);  // to off: bypassed
    EXPECT_EQ(bypass->getValue(), 0.f);
    EXPECT_TRUE(fx.effect->get_bypass());
    click(bypass);  // to on: active
    EXPECT_FALSE(fx.effect->get_bypass());

    // A change made elsewhere shows at the next tick.
    fx.effect->set_bypass(true);
    EXPECT_TRUE(pump_until([&] { return bypass->getValue() == 0.f; }));

    // Not while the user holds the button.
    VSTGUI::CPoint where = bypass->getViewSize().getCenter();
    bypass->onMouseDown(where, VSTGUI::CButtonState(VSTGUI::kLButton));
    fx.effect->set_bypass(false);
    pump_until([] { return false; }, 200);
    EXPECT_TRUE(bypass->isEditing());
    EXPECT_EQ(bypass->getValue(), 1.f) << "the press itself, not the tick";
    bypass->onMouseUp(where, VSTGUI::CButtonState(VSTGUI::kLButton));
    EXPECT_FALSE(fx.effect->get_bypass());
    EXPECT_EQ(bypass->getValue(), 1.f);
}

// --- LUT export ---------------------------------------------------------------

struct export_case {
    const char* chosen;   // below the temporary folder
    int32_t filter;       // 0 Cube LUT, 1 3DL LUT
    const char* written;  // the file that must exist afterwards
    bool cube;
};

void PrintTo(const export_case& c, std::ostream* out)
{
    *out << c.chosen << " with filter " << c.filter;
}

class toolbar_export : public toolbar, public ::testing::WithParamInterface<export_case> {};

TEST_P(toolbar_export, writes_the_chosen_file_in_its_format)
{
    const export_case c = GetParam();
    make_toolbar();
    temp_dir out;
    selector.path = out.file(c.chosen);
    selector.filter_index = c.filter;

    click(tb->getLutExportButton());
    EXPECT_TRUE(tb->isExportRequested());
    click(tb->getLutExportButton());  // twice before a tick: still one dialog
    ASSERT_TRUE(pump_until([&] { return !tb->isExportRequested(); }));
    EXPECT_EQ(selector.runs, 1);
    EXPECT_EQ(selector.title, "Export LUT");
    EXPECT_EQ(selector.style, VSTGUI::CNewFileSelector::kSelectSaveFile);
    EXPECT_EQ(selector.extensions, (std::vector<std::string>{"Cube LUT|cube", "3DL LUT|3dl"}));
    EXPECT_TRUE(alerts.shown.empty());

    // Byte for byte what the writer gives for the effect's own table.
    qv1::lut_argb_variable lut;
    ASSERT_TRUE(fx.effect->get_lut(&lut));
    const std::string reference = out.file("reference");
    ASSERT_TRUE(c.cube ? qv1::export_lut_cube(lut, reference) : qv1::export_lut_3dl(lut, reference));
    ASSERT_TRUE(fs::exists(out.file(c.written))) << c.written;
    const std::string written = read_file(out.file(c.written));
    const std::string expected = read_file(reference);
    // Only the title line names the file.
    auto without_title = [](std::string text) {
        const auto first = text.find('\n');
        const auto second = text.find('\n', first + 1);
        return text.substr(0, first) + text.substr(second);
    };
    EXPECT_EQ(without_title(written), without_title(expected));
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(
    paths_and_filters, toolbar_export,
    ::testing::Values(export_case{"grade", 0, "grade.cube", true}, export_case{"grade.3dl", 0, "grade.3dl", false},
                      export_case{"grade.cube", 1, "grade.cube", true},
                      export_case{"grade.CUBE", 0, "grade.CUBE.cube", true},
                      export_case{"grade", 1, "grade.3dl", false}));

TEST_F(toolbar, clicks_inside_the_export_dialog_go_ahead)
{
    make_toolbar();
    auto* bypass = tb->getBypassButton();
    ASSERT_TRUE(pump_until([&] { return bypass->getValue() == 1.f; }));
    temp_dir out;
    selector.path = out.file("grade");
    selector.while_open = [&] {
        EXPECT_TRUE(tb->isBusy());
        // Handlers reached from inside the tick must not wait for it.
        click(bypass);
        click(tb->getLutExportButton());
    };
    click(tb->getLutExportButton());
    ASSERT_TRUE(pump_until([&] { return selector.runs >= 1; }));
    EXPECT_TRUE(fx.effect->get_bypass()) << "the click inside the dialog bypassed the effect";
    EXPECT_TRUE(fs::exists(out.file("grade.cube")));
    // The request made inside the dialog gets its own dialog later, and the
    // ticks go on keeping the button in step.
    selector.while_open = nullptr;
    EXPECT_TRUE(pump_until([&] { return selector.runs == 2; }));
    fx.effect->set_bypass(false);
    EXPECT_TRUE(pump_until([&] { return bypass->getValue() == 1.f; }));
    EXPECT_FALSE(tb->isBusy());
}

TEST_F(toolbar, a_cancelled_export_writes_nothing_and_says_nothing)
{
    make_toolbar();
    selector.cancel = true;
    click(tb->getLutExportButton());
    ASSERT_TRUE(pump_until([&] { return selector.runs == 1; }));
    EXPECT_FALSE(tb->isExportRequested());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(toolbar, an_export_that_cannot_be_written_is_reported_in_the_hosts_language)
{
    fx.host->language = 1;
    make_toolbar();
    temp_dir out;
    selector.path = out.file("missing/folder/grade.cube");
    click(tb->getLutExportButton());
    ASSERT_TRUE(pump_until([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown[0].message, "Fehler beim Exportieren der LUT");
    EXPECT_EQ(alerts.shown[0].title, "Tonvane");
    EXPECT_EQ(alerts.shown[0].alternate_button, "");
}

// Exports and saves replace what a link names, also a file not made yet, and
// write a file with a second hard link under both names; the links stay.
TEST_F(toolbar, exports_and_saves_follow_links_and_keep_hard_links)
{
    make_toolbar();
    temp_dir out;
    fs::create_directory(out.file("luts"));
    fs::create_symlink("luts/graded.cube", out.file("link.cube"));
    std::ofstream(out.file("luts/shared.cube")) << "earlier";
    fs::create_hard_link(out.file("luts/shared.cube"), out.file("second.cube"));
    fs::create_symlink(out.file("Linked.json"), preset_file("Linked"));
    std::ofstream(preset_file("Shared")) << "earlier";
    fs::create_hard_link(preset_file("Shared"), out.file("Shared.json"));
    tb->rebuildPresetMenu();

    for (const char* chosen : {"link.cube", "second.cube"})
        ASSERT_TRUE(export_to(out.file(chosen))) << chosen;
    alerts.answers = {true, true};  // overwrite both presets
    save_named("Linked");
    save_named("Shared");
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].message, "Preset exists already. Overwrite file?");

    EXPECT_TRUE(fs::is_symlink(out.file("link.cube")));
    // The title is the name the user chose.
    const auto head = [](const std::string& text) { return text.substr(0, text.find("\nLUT_3D_SIZE")); };
    EXPECT_EQ(head(read_file(out.file("luts/graded.cube"))), "#Generated by: Quorvel\nTITLE \"link\"");
    EXPECT_EQ(head(read_file(out.file("luts/shared.cube"))), "#Generated by: Quorvel\nTITLE \"second\"");
    EXPECT_EQ(fs::hard_link_count(out.file("second.cube")), 2u);
    qv1::preset_manager manager(fx.effect);
    ASSERT_EQ(manager.save_preset("Reference", true), 0);
    const std::string reference = read_file(preset_file("Reference"));
    EXPECT_TRUE(fs::is_symlink(preset_file("Linked")));
    EXPECT_EQ(read_file(out.file("Linked.json")), reference);
    EXPECT_EQ(read_file(out.file("Shared.json")), reference);
    EXPECT_EQ(fs::hard_link_count(preset_file("Shared")), 2u);
}

// As an ordinary user (a child process that gives up root): a LUT or preset
// the user protected from writing is refused with the notice and kept; a LUT
// the user may write in a folder the user may not write is exported.
TEST_F(toolbar, as_an_ordinary_user_protected_files_are_refused_and_kept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can set up the files of another user";
    temp_dir out;
    fs::create_directory(out.file("locked"));
    std::ofstream(out.file("protected.cube")) << "earlier";
    std::ofstream(out.file("locked/open.cube")) << "earlier";
    std::ofstream(preset_file("Protected")) << "earlier";
    for (const std::string& path :
         {out.path(), out.file("protected.cube"), out.file("locked/open.cube"), presets, preset_file("Protected")})
        ASSERT_EQ(chown(path.c_str(), user, user_group), 0) << path;
    ASSERT_EQ(chmod(out.file("protected.cube").c_str(), 0444), 0);
    ASSERT_EQ(chmod(preset_file("Protected").c_str(), 0444), 0);
    // The way to the preset folder, below a home folder made for root alone.
    ASSERT_EQ(chmod(std::getenv("HOME"), 0755), 0);
    ASSERT_EQ(chmod(out.path().c_str(), 0755), 0);
    make_toolbar();

    // Exit codes: 0 as expected, others name the step that went wrong.
    const int code = exit_code_as_user([&] {
        if (!export_to(out.file("protected.cube")) || alerts.shown.size() != 1 ||
            alerts.shown[0].message != "Error exporting LUT")
            return 10;
        if (!export_to(out.file("locked/open.cube")) || !alerts.shown.empty())
            return 11;
        alerts.shown.clear();
        alerts.answers = {true};
        save_named("Protected");
        if (alerts.shown.size() != 2 || alerts.shown[1].message != "Error saving preset")
            return 12;
        return 0;
    });
    ASSERT_NE(code, 3) << "the child could not become an ordinary user";
    EXPECT_EQ(code, 0) << "10: no single export notice for the protected LUT, 11: a notice for the "
                          "LUT in the locked folder, 12: no save notice for the protected preset";
    EXPECT_EQ(read_file(out.file("protected.cube")), "earlier");
    EXPECT_EQ(read_file(preset_file("Protected")), "earlier");
    EXPECT_EQ(read_file(out.file("locked/open.cube")).substr(0, 22), "#Generated by: Quorvel");
    EXPECT_EQ(fs::status(out.file("protected.cube")).permissions(), fs::perms(0444));
    EXPECT_EQ(fs::status(preset_file("Protected")).permissions(), fs::perms(0444));
}

// As an ordinary user: a LUT or preset named by a link that another user
// planted in a sticky folder everyone may write is refused with the notice,
// whether the file it names exists or not, and nothing is written anywhere;
// the user's own link there is followed.
TEST_F(toolbar, as_an_ordinary_user_links_another_user_planted_are_not_followed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can set up the links of another user";
    constexpr uid_t other_user = 64002;
    temp_dir out;
    const std::string shared = out.file("shared");
    const std::string mine = out.file("mine");
    fs::create_directory(shared);
    fs::create_directory(mine);
    for (const char* name : {"graded.cube", "Team.json"})
        std::ofstream(mine + "/" + name) << "earlier";
    const struct {
        std::string link;
        std::string names;
        uid_t owner;
    } links[] = {
        {shared + "/existing.cube", mine + "/graded.cube", other_user},
        {shared + "/new.cube", mine + "/new.cube", other_user},
        {preset_file("Team"), mine + "/Team.json", other_user},
        {preset_file("Planted"), mine + "/Planted.json", other_user},
        {shared + "/own.cube", mine + "/own.cube", user},
    };
    for (const auto& l : links) {
        fs::create_symlink(l.names, l.link);
        ASSERT_EQ(lchown(l.link.c_str(), l.owner, l.owner), 0) << l.link;
    }
    for (const std::string& path : {mine, mine + "/graded.cube", mine + "/Team.json"})
        ASSERT_EQ(chown(path.c_str(), user, user_group), 0) << path;
    // The preset folder too is one a team shares, as /tmp is shared.
    for (const std::string& folder : {shared, presets})
        ASSERT_EQ(chmod(folder.c_str(), 01777), 0) << folder;
    // The way to the preset folder, below a home folder made for root alone.
    ASSERT_EQ(chmod(std::getenv("HOME"), 0755), 0);
    ASSERT_EQ(chmod(out.path().c_str(), 0755), 0);
    make_toolbar();

    // Exit codes: 0 as expected, others name the step that went wrong.
    const int code = exit_code_as_user([&] {
        for (const char* planted : {"existing.cube", "new.cube"})
            if (!export_to(shared + "/" + planted) || alerts.shown.size() != 1 ||
                alerts.shown[0].message != "Error exporting LUT")
                return 10;
        for (const char* planted : {"Team", "Planted"}) {
            alerts.shown.clear();
            alerts.answers = {true};  // the name is taken: overwrite
            save_named(planted);
            if (alerts.shown.size() != 2 || alerts.shown[1].message != "Error saving preset")
                return 11;
        }
        if (!export_to(shared + "/own.cube") || !alerts.shown.empty())
            return 12;
        return 0;
    });
    ASSERT_NE(code, 3) << "the child could not become an ordinary user";
    EXPECT_EQ(code, 0) << "10: no single export notice for a planted link, 11: no save notice for a planted "
                          "link, 12: the user's own link not followed";
    for (const auto& l : links)
        EXPECT_TRUE(fs::is_symlink(l.link)) << l.link;
    EXPECT_EQ(read_file(mine + "/graded.cube"), "earlier");
    EXPECT_EQ(read_file(mine + "/Team.json"), "earlier");
    EXPECT_EQ(read_file(mine + "/own.cube").substr(0, 22), "#Generated by: Quorvel");
    EXPECT_EQ(std::distance(fs::directory_iterator(mine), {}), 3) << "nothing else was made";
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(presets), {}), 2);
}

// --- what it looks like -------------------------------------------------------

TEST_F(toolbar, renders_like_its_reference)
{
    std::ofstream(presets + "/Warm.json") << "{}";
    make_toolbar();
    tb->getUndoButton()->setVisible(true);
    tb->getRedoButton()->setVisible(true);
    ASSERT_TRUE(pump_until([&] { return tb->getBypassButton()->getValue() == 1.f; }));
    auto render = [&] {
        return VSTGUI::renderBitmapOffscreen(VSTGUI::CPoint(toolbar_width, toolbar_height), 2.0,
                                             [&](VSTGUI::CDrawContext& context) {
                                                 tb->drawRect(&context, tb->getViewSize());
                                             });
    };
    EXPECT_TRUE(test_images::matches_reference(render(), reference("toolbar.png")));

    // A bypassed effect shows its button off; a saved preset enables delete.
    fx.effect->set_bypass(true);
    ASSERT_TRUE(pump_until([&] { return tb->getBypassButton()->getValue() == 0.f; }));
    save_named("Look");
    ASSERT_TRUE(tb->getDeleteButton()->getMouseEnabled());
    EXPECT_TRUE(test_images::matches_reference(render(), reference("toolbar_saved_bypassed.png")));
}

TEST_F(toolbar, a_copy_shares_the_children_and_the_frame)
{
    make_toolbar();
    const int32_t frame_references = frame->getNbReference();
    {
        VSTGUI::SharedPointer<VSTGUI::CBaseObject> copy(tb->newCopy(), false);
        auto* other = dynamic_cast<qv1::CQVPluginToolbar*>(copy.get());
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getPresetMenu(), tb->getPresetMenu());
        EXPECT_EQ(other->getBypassButton(), tb->getBypassButton());
        EXPECT_EQ(other->getLanguage(), tb->getLanguage());
        EXPECT_EQ(frame->getNbReference(), frame_references + 1);
    }
    EXPECT_EQ(frame->getNbReference(), frame_references);
    // Closing the frame releases the toolbar, and the toolbar its frame.
    auto* raw = frame.get();
    raw->remember();
    drop_toolbar();
    EXPECT_EQ(raw->getNbReference(), 1);
    raw->forget();
}

} // namespace
