/*
 * Tests the preset manager against a sample component and against the real effect. It covers where
 * the preset folder lies, the exact text a save writes, and how saves treat bad names, existing
 * files, a removed folder and a component that is gone. It also covers how loading reacts to a
 * long table of hand-edited files. Most tests save through the fixture's manager, read the file
 * back as text, edit it with string replacements keyed on the saved layout, and load the result.
 * Several checks also read the file with RapidJSON, with Python's strict json module, or through
 * helper programs that share only the home folder.
 */
#include "preset_manager.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "graded_effect.h"
#include "sample_component.h"
#include "test_support.h"

namespace {

using presets_test::file_exists;
using presets_test::find_program;
using presets_test::run_program;
using presets_test::read_file;
using presets_test::sample_component;
using presets_test::sample_options;
using presets_test::temp_dir;

// The process-wide preset folder, worked out by a component named "Tonvane"
// whichever test runs first.
std::string preset_folder()
{
    auto component = sample_component::make();
    return qv1::preset_manager(component).get_preset_directory();
}

std::string replace_once(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // A missing pattern fails the current test but still returns the text unchanged. So a case
    // whose anchor has gone shows up as a failure rather than quietly testing the unedited file.
    EXPECT_NE(at, std::string::npos) << "not in the preset: " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The lines of `text` between "{" and the member whose key is `key`, that member removed.
std::string without_member(const std::string& text, const std::string& key)
{
    // The member is cut from its tab through its line's newline, so the comma ending that line
    // goes too. Removing the last member therefore leaves a comma on the line before.
    const std::size_t start = text.find("\t\"" + key + "\":");
    EXPECT_NE(start, std::string::npos) << key;
    std::size_t end = text.find('\n', start);
    std::string result = text.substr(0, start) + text.substr(end + 1);
    return result;
}

// The preset with a state that names no records (its count 0): the component
// takes it and applies nothing, so what the list gives shows.
std::string without_records(const std::string& text)
{
    // Only the fifth number of the state list changes, from 4 to 0. The leading numbers are part
    // of the anchor so that no other 4 in the file is touched.
    return replace_once(text, "[115,49,118,99,4,", "[115,49,118,99,0,");
}

// Python's json module, strict: UTF-8 only, no NaN or infinity. Prints what it read.
presets_test::run_result read_with_python(const std::string& python, const std::string& path, const std::string& log)
{
    // Each fact goes on a line of its own so the tests can search the output. parse_constant makes
    // NaN, Infinity and -Infinity raise, and errors='strict' makes any byte that is not UTF-8 fail
    // the decode; both end in a non-zero exit. Files without a table print table=0/0.
    const char* script = R"(
import json, sys
def refuse(constant):
    raise ValueError('not JSON: ' + constant)
with open(sys.argv[1], encoding='utf-8', errors='strict') as f:
    d = json.loads(f.read(), parse_constant=refuse)
print('name=' + json.dumps(d['plugin_name']))
print('count=%d/%d' % (d['parameter_count'], len(d['parameters'])))
print('size=%d' % d['plugin_state_size'])
print('state=' + ','.join(str(b) for b in d['plugin_state']))
print('table=%d/%d' % (d.get('lut_edge_length', 0), len(d.get('lut_points', []))))
)";
    return run_program({python, "-c", script, path}, log);
}

bool parses_with_rapidjson(const std::string& text)
{
    rapidjson::Document doc;
    // Parses with default flags. A well-formed text that is not a single object, such as a
    // top-level array, counts as a failure here.
    doc.Parse(text.data(), text.size());
    return !doc.HasParseError() && doc.IsObject();
}

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test in the process gets the same folder, so each test saves under names of its
        // own.
        folder = preset_folder();
        ASSERT_FALSE(folder.empty());
        // with_lut makes saves append the table members, which the reference text contains.
        component = sample_component::make({.with_lut = true});
        manager = std::make_unique<qv1::preset_manager>(component);
    }

    std::string path_of(const std::string& name) const { return folder + "/" + name + ".json"; }

    // Saves the component at (0.1, -3, true, default tint) and gives the text.
    std::string saved_sample(const std::string& name)
    {
        // The tint is given alpha first: green reads back as 0.25 and blue as 0.0, as the
        // round-trip test checks.
        component->set(0.1f, -3, true, {1.0f, 0.5f, 0.25f, 0.0f});
        // save_preset returns 0 on success. The tests below also expect 1 for a refused or failed
        // save and 2 for an existing file left in place.
        EXPECT_EQ(manager->save_preset(name, true), 0);
        return read_file(path_of(name));
    }

    std::string folder;
    std::shared_ptr<sample_component> component;
    std::unique_ptr<qv1::preset_manager> manager;
};

TEST_F(PresetFiles, FolderIsBelowTheHomeFolderAndCreated)
{
    const std::string home = std::getenv("HOME");
    // The test needs HOME set in its environment. The folder must already exist once any manager
    // has reported it.
    EXPECT_EQ(folder, home + "/Quorvel/Plugin Presets/Tonvane");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Worked out once: a component of another name shares it.
    auto other = sample_component::make({.name = "Other"});
    EXPECT_EQ(qv1::preset_manager(other).get_preset_directory(), folder);
}

TEST_F(PresetFiles, TextMatchesTheReferenceByteForByte)
{
    const std::string text = saved_sample("Reference");
    // Any change in formatting, number precision or member order fails this. Every string edit
    // below relies on the same layout.
    EXPECT_EQ(text, read_file(std::string(PRESETS_GOLDEN_DIR) + "/sample_preset.json"));
}

TEST_F(PresetFiles, WithoutTableTheStateEndsTheObject)
{
    auto plain = sample_component::make();
    plain->set(0.1f, -3, true, {1.0f, 0.5f, 0.25f, 0.0f});
    ASSERT_EQ(qv1::preset_manager(plain).save_preset("NoTable", true), 0);
    const std::string text = read_file(path_of("NoTable"));
    const std::string reference = read_file(std::string(PRESETS_GOLDEN_DIR) + "/sample_preset.json");
    // Without the table, the text is the reference up to the comma before lut_edge_length,
    // followed by a newline and the closing brace.
    const std::size_t table = reference.find(",\n\t\"lut_edge_length\"");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(text, reference.substr(0, table) + "\n}");
}

TEST_F(PresetFiles, ParameterOfAnotherKindIsWrittenAsCommentedNull)
{
    auto odd = sample_component::make({.with_custom_parameter = true});
    ASSERT_EQ(qv1::preset_manager(odd).save_preset("Odd", true), 0);
    const std::string text = read_file(path_of("Odd"));
    // The unsupported kind gets a // line inside its block and a null value. It is the last
    // parameter, so its block is followed by the list's closing bracket.
    EXPECT_NE(text.find("\t\t\"param_name\":\"Opaque\",\n\t\t\"param_id\":" +
                        std::to_string(qv1::make_uid("Opaque")) +
                        ",\n\t\t// NOTE: Not yet supported\n\t\t\"param_type\":\"custom\",\n\t\t\"param_value\":null\n\t}\n"
                        "\t],"),
              std::string::npos)
        << text.substr(0, 1200);
    // Such a file is no JSON: loading fails and the check lets it through.
    std::string reason = "untouched";
    EXPECT_FALSE(qv1::preset_manager(odd).is_preset_rejected(path_of("Odd"), reason));
    EXPECT_EQ(reason, "untouched");
    EXPECT_FALSE(qv1::preset_manager(odd).load_preset(path_of("Odd")));
}

TEST_F(PresetFiles, ExistingFileIsKeptUnlessOverwriteIsAsked)
{
    const std::string first = saved_sample("Keep");
    component->set(2.5f, 4, false, {1.0f, 0.0f, 0.0f, 1.0f});
    // 2 means the file existed and overwrite was false; the bytes on disk must stay as they were.
    EXPECT_EQ(manager->save_preset("Keep", false), 2);
    EXPECT_EQ(read_file(path_of("Keep")), first);
    EXPECT_EQ(manager->save_preset("Keep", true), 0);
    const std::string second = read_file(path_of("Keep"));
    EXPECT_NE(second, first);
    // Numbers are written with six decimals, so 2.5 appears as 2.500000.
    EXPECT_NE(second.find("\"param_value\":2.500000\n"), std::string::npos);
    EXPECT_NE(second.find("\"param_value\":[1.000000, 0.000000, 0.000000, 1.000000]\n"), std::string::npos);
}

// A save that runs out of space half-way (here: a file size limit in a child
// process) reports failure and leaves the preset it was replacing intact, with
// nothing half-written beside it.
TEST_F(PresetFiles, FailedOverwriteKeepsTheOldPreset)
{
    const std::string first = saved_sample("Big");
    ASSERT_GT(first.size(), 1024u);
    // The child works on its own copy of the fixture's manager and component. The parent sees only
    // the file and the exit status.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead
        // 512 bytes is less than half the old file, which is over 1024 bytes as asserted above, so
        // the new text cannot be written whole.
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        component->set(2.5f, 4, false, {1.0f, 0.0f, 0.0f, 1.0f});
        // _exit skips destructors and atexit handlers, so the child does not tear down gtest or
        // the fixture. The save's return value becomes the exit status the parent checks.
        _exit(manager->save_preset("Big", true));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(path_of("Big")), first);
    // Every entry must end in .json, so anything left behind by the failed save with another
    // extension fails here.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
}

TEST_F(PresetFiles, NamesThatWouldLeaveTheFolderAreRefused)
{
    const std::string outside = std::filesystem::path(folder).parent_path().string() + "/Escaped.json";
    presets_test::write_file(outside, "keep me");
    // The explicit length keeps the embedded zero byte in the name; a plain literal would stop at
    // it.
    const std::vector<std::string> refused = {"../Escaped", "sub/name", "..", std::string("nul\0byte", 8), "/abs"};
    for (const std::string& name : refused) {
        EXPECT_FALSE(qv1::preset_manager::is_valid_preset_name(name)) << name;
        EXPECT_EQ(manager->save_preset(name, true), 1) << name;
        // A delete of a refused name must touch nothing either; the checks after the loop look at
        // the places such a name could reach.
        manager->delete_preset(name);
    }
    EXPECT_EQ(read_file(outside), "keep me");
    // Saved without checks, ".." would give "...json", and a name cut at its zero byte would give
    // "nul.json".
    EXPECT_FALSE(file_exists(folder + "/...json"));
    EXPECT_FALSE(file_exists(folder + "/nul.json"));
    // Dots and blanks inside a name are ordinary characters.
    for (const std::string name : {"a..b", "...", "Warm Look.v2", ".hidden", "."}) {
        // "." on its own is accepted and saves as "..json", while ".." above is refused.
        EXPECT_TRUE(qv1::preset_manager::is_valid_preset_name(name)) << name;
        EXPECT_EQ(manager->save_preset(name, true), 0) << name;
        EXPECT_TRUE(file_exists(path_of(name))) << name;
    }
}

TEST_F(PresetFiles, DeleteRemovesOnlyThatPreset)
{
    saved_sample("Gone");
    saved_sample("Stays");
    manager->delete_preset("Gone");
    // Deleting a name that has no file must leave the other presets alone.
    manager->delete_preset("Never There");
    EXPECT_FALSE(file_exists(path_of("Gone")));
    EXPECT_TRUE(file_exists(path_of("Stays")));
}

TEST_F(PresetFiles, RemovedFolderIsNotMadeAgain)
{
    std::filesystem::remove_all(folder);
    // With the folder gone, a save returns 1 and does not create it again. The folder is made here
    // by hand for the tests that follow.
    EXPECT_EQ(manager->save_preset("Lost", false), 1);
    EXPECT_FALSE(file_exists(folder));
    std::filesystem::create_directories(folder);
    EXPECT_EQ(manager->save_preset("Found", false), 0);
}

TEST_F(PresetFiles, ComponentGoneMeansNothingHappens)
{
    saved_sample("Orphan");
    auto short_lived = sample_component::make();
    qv1::preset_manager orphan(short_lived);
    // The manager does not keep the component alive. Once the last shared_ptr is reset, save
    // returns 1 and the check and load do nothing.
    short_lived.reset();
    const std::string before = read_file(path_of("Orphan"));
    EXPECT_EQ(orphan.save_preset("Orphan", true), 1);
    EXPECT_EQ(read_file(path_of("Orphan")), before);
    std::string reason = "untouched";
    EXPECT_FALSE(orphan.is_preset_rejected(path_of("Orphan"), reason));
    EXPECT_EQ(reason, "untouched");
    EXPECT_FALSE(orphan.load_preset(path_of("Orphan")));
}

TEST_F(PresetFiles, SavedPresetLoadsBack)
{
    saved_sample("RoundTrip");
    // These values are far from the saved ones, so each check below shows the load took effect.
    component->set(5.0f, 0, false, {0.5f, 0.5f, 0.5f, 0.5f});
    std::string reason;
    EXPECT_FALSE(manager->is_preset_rejected(path_of("RoundTrip"), reason));
    // rejected_asked shows that the check reached the component's own answer.
    EXPECT_TRUE(component->rejected_asked);
    ASSERT_TRUE(manager->load_preset(path_of("RoundTrip")));
    EXPECT_FLOAT_EQ(component->gamma(), 0.1f);
    EXPECT_EQ(component->steps(), -3);
    EXPECT_TRUE(component->enabled());
    EXPECT_FLOAT_EQ(component->tint().blue, 0.0f);
    EXPECT_FLOAT_EQ(component->tint().green, 0.25f);
}

TEST_F(PresetFiles, RejectionIsTheComponentsAnswer)
{
    // Steps 5 is a value the sample component turns down. The file is well-formed, so the refusal
    // and its text come from the component.
    component->set(1.0f, 5, false, {1.0f, 0.5f, 0.25f, 0.0f});
    ASSERT_EQ(manager->save_preset("Refused", true), 0);
    std::string reason;
    EXPECT_TRUE(manager->is_preset_rejected(path_of("Refused"), reason));
    EXPECT_EQ(reason, "Steps 5 is not supported");
}

// A file that breaks the format in one way, and what loading it must do.
struct load_case {
    const char* label;
    // Takes the saved text, with the list's Gamma already changed, and returns the text to write.
    std::string (*edit)(const std::string& text);
    bool loads;
    // What the parameters hold afterwards: 'u' untouched (the values set before
    // loading), 'l' the list's values, 'd' defaults, 's' the stored state.
    char parameters;
};

// In short, a load fails with the parameters untouched in these cases: the text is anything other
// than one well-formed object, parameter_count is wrong, or the state is one the format or the
// component refuses. A missing plugin_name or plugin_version is tolerated.
const load_case load_cases[] = {
    {"as saved", [](const std::string& t) { return t; }, true, 's'},
    {"other component", [](const std::string& t) { return replace_once(t, "\"Tonvane\"", "\"Tonvanex\""); }, false,
     'u'},
    {"name of another JSON kind", [](const std::string& t) { return replace_once(t, "\"Tonvane\"", "7"); }, false,
     'u'},
    {"no plugin_name", [](const std::string& t) { return without_member(t, "plugin_name"); }, true, 's'},
    {"no version and no table",
     [](const std::string& t) {
         std::string s = without_member(without_member(t, "plugin_version"), "lut_points");
         s = without_member(s, "lut_edge_length");
         // Removing the last two members leaves a comma after the state list; this turns it back
         // into a plain close.
         return replace_once(s, "],\n}", "]\n}");
     },
     true, 's'},
    {"no parameter_count", [](const std::string& t) { return without_member(t, "parameter_count"); }, false, 'u'},
    {"parameter_count 0", [](const std::string& t) { return replace_once(t, "\"parameter_count\":4", "\"parameter_count\":0"); },
     false, 'u'},
    {"parameter_count as text",
     [](const std::string& t) { return replace_once(t, "\"parameter_count\":4", "\"parameter_count\":\"4\""); }, false,
     'u'},
    {"parameter_count not the list's length",
     [](const std::string& t) { return replace_once(t, "\"parameter_count\":4", "\"parameter_count\":5"); }, false,
     'u'},
    {"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }, false, 'u'},
    {"last brace missing", [](const std::string& t) { return t.substr(0, t.size() - 1); }, false, 'u'},
    {"not JSON", [](const std::string&) { return std::string("Warm Look\n"); }, false, 'u'},
    {"empty", [](const std::string&) { return std::string(); }, false, 'u'},
    {"array at the top", [](const std::string& t) { return "[" + t + "]"; }, false, 'u'},
    {"two values", [](const std::string& t) { return t + "{}"; }, false, 'u'},
    {"trailing comma", [](const std::string& t) { return replace_once(t, "]\n}", "],\n}"); }, false, 'u'},
    {"zero byte after the object", [](const std::string& t) { return t + std::string("\0junk", 5); }, false, 'u'},
    {"NaN", [](const std::string& t) { return replace_once(t, "0.250000", "NaN"); }, false, 'u'},
    // A state that breaks the format: refused before anything is applied.
    {"state byte 256", [](const std::string& t) { return replace_once(t, "[115,49,", "[115,256,"); }, false, 'u'},
    {"state byte -1", [](const std::string& t) { return replace_once(t, "[115,49,", "[115,-1,"); }, false, 'u'},
    {"state byte real", [](const std::string& t) { return replace_once(t, "[115,49,", "[115,49.0,"); }, false, 'u'},
    {"state size not the list's length",
     [](const std::string& t) { return replace_once(t, "\"plugin_state_size\":200", "\"plugin_state_size\":201"); },
     false, 'u'},
    {"no state", [](const std::string& t) { return without_member(without_member(t, "plugin_state_size"), "plugin_state"); },
     false, 'u'},
    // A state within the format that the component's set_state refuses: also
    // refused before anything is applied.
    {"state of eight bytes",
     [](const std::string& t) {
         // Everything from the size member through the state list's closing bracket is replaced.
         // In its place goes an eight-byte state that keeps the original's first five numbers but
         // holds no record data. Only the component's set_state can refuse it.
         const std::size_t from = t.find("\t\"plugin_state_size\"");
         const std::size_t to = t.find(']', from) + 1;
         return t.substr(0, from) + "\t\"plugin_state_size\":8,\n\t\"plugin_state\":[115,49,118,99,4,0,0,0]" +
                t.substr(to);
     },
     false, 'u'},
    {"state of another magic", [](const std::string& t) { return replace_once(t, "[115,49,", "[116,49,"); }, false,
     'u'},
    // A state of no records applies nothing, so the list's values show.
    {"state of no records", [](const std::string& t) { return without_records(t); }, true, 'l'},
    {"list in reverse order",
     [](const std::string& t) {
         // Swap the blocks of "Gamma" and "Tint"; the state holds no records so the list shows.
         const std::size_t first = t.find("\t{\n\t\t\"param_name\":\"Gamma\"");
         // Each block runs from its tab and brace to the next "\t}", and +2 takes that brace. The
         // blocks between Gamma and Tint stay where they are.
         const std::size_t first_end = t.find("\t}", first) + 2;
         const std::size_t last = t.find("\t{\n\t\t\"param_name\":\"Tint\"");
         const std::size_t last_end = t.find("\t}", last) + 2;
         std::string s = t.substr(0, first) + t.substr(last, last_end - last) + t.substr(first_end, last - first_end) +
                         t.substr(first, first_end - first) + t.substr(last_end);
         return without_records(s);
     },
     true, 'l'},
    // Nesting far deeper than any preset: read without running out of stack.
    {"200000 unclosed brackets", [](const std::string&) { return std::string(200000, '['); }, false, 'u'},
    {"arrays nested 200000 deep",
     [](const std::string&) { return std::string(200000, '[') + std::string(200000, ']'); }, false, 'u'},
    {"objects nested 200000 deep",
     [](const std::string&) {
         // Builds {"a":{"a":...0}...} 200000 levels deep; a reader that recursed once per level
         // would need that many stack frames.
         std::string s;
         for (int i = 0; i < 200000; ++i)
             s += "{\"a\":";
         return s + "0" + std::string(200000, '}');
     },
     false, 'u'},
    {"deep member beside the format's",
     [](const std::string& t) {
         // The deep member is inserted right after the opening brace, ahead of plugin_name. The
         // case still loads, so an unknown member of any depth is skipped.
         return replace_once(t, "{\n", "{\n\t\"x\":" + std::string(200000, '[') + std::string(200000, ']') + ",\n");
     },
     true, 's'},
};

// gtest prints a case by its label through this, instead of dumping the struct's bytes.
void PrintTo(const load_case& c, std::ostream* out)
{
    *out << c.label;
}

// Every case reuses the PresetFiles folder, component and manager.
class PresetLoading : public PresetFiles, public ::testing::WithParamInterface<load_case> {};

TEST_P(PresetLoading, ResultAndParametersAsTheFormatSays)
{
    const load_case& c = GetParam();
    const std::string text = saved_sample("Source");
    // The list carries Gamma 0.25, the state Gamma 0.1: which one wins shows who applied.
    const std::string edited = c.edit(replace_once(text, "\"param_value\":0.100000", "\"param_value\":0.250000"));
    presets_test::write_file(path_of("Edited"), edited);

    component->set(7.5f, 1, false, {0.5f, 0.5f, 0.5f, 0.5f});
    std::string reason;
    // For every case, broken files included, the check reports no rejection. Only a refusal from
    // the component itself would make it true.
    EXPECT_FALSE(manager->is_preset_rejected(path_of("Edited"), reason));
    // can_load_preset is given what read_preset_file returns for the path, and it must agree with
    // load_preset.
    EXPECT_EQ(manager->can_load_preset(qv1::preset_manager::read_preset_file(path_of("Edited"))), c.loads);
    EXPECT_FLOAT_EQ(component->gamma(), 7.5f) << "the check changes nothing";
    EXPECT_EQ(manager->load_preset(path_of("Edited")), c.loads);

    const qv1::param_argb tint_before{0.5f, 0.5f, 0.5f, 0.5f}, tint_saved{1.0f, 0.5f, 0.25f, 0.0f};
    const struct {
        float gamma;
        int steps;
        bool enabled;
        qv1::param_argb tint;
    } expected = c.parameters == 'u' ? decltype(expected){7.5f, 1, false, tint_before}
                 : c.parameters == 'l' ? decltype(expected){0.25f, -3, true, tint_saved}
                                       : decltype(expected){0.1f, -3, true, tint_saved};
    EXPECT_FLOAT_EQ(component->gamma(), expected.gamma);
    EXPECT_EQ(component->steps(), expected.steps);
    EXPECT_EQ(component->enabled(), expected.enabled);
    EXPECT_FLOAT_EQ(component->tint().red, expected.tint.red);
    EXPECT_FLOAT_EQ(component->tint().green, expected.tint.green);
    // A file is only ever read.
    EXPECT_EQ(read_file(path_of("Edited")), edited);
}

// The label becomes the test name with each non-alphanumeric character turned into '_', so "state
// byte 256" becomes state_byte_256.
INSTANTIATE_TEST_SUITE_P(Edits, PresetLoading, ::testing::ValuesIn(load_cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(PresetFiles, EntriesAreMatchedByIdAndName)
{
    // The state holds no records, so the list's values show.
    const std::string text = without_records(saved_sample("Match"));
    struct {
        const char* label;
        std::string edited;
    } cases[] = {
        // Found by id, but another name: skipped, the default stays.
        {"renamed", replace_once(text, "\"param_name\":\"Gamma\"", "\"param_name\":\"Gama\"")},
        {"unknown id", replace_once(text, "\"param_id\":1978013866", "\"param_id\":12345")},
        {"id as text", replace_once(text, "\"param_id\":1978013866", "\"param_id\":\"1978013866\"")},
        {"no id", replace_once(text, "\t\t\"param_id\":1978013866,\n", "")},
        {"other keyword", replace_once(text, "\"param_type\":\"continuous\"", "\"param_type\":\"integral\"")},
        {"value of another kind", replace_once(text, "\"param_value\":0.100000", "\"param_value\":\"0.1\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        presets_test::write_file(path_of("Match"), c.edited);
        // Gamma is set to 7.5 before each load, yet it reads 1.0 afterwards. So a skipped entry
        // leaves the default, not the value held before loading.
        component->set(7.5f, 1, false, {0.5f, 0.5f, 0.5f, 0.5f});
        EXPECT_TRUE(manager->load_preset(path_of("Match")));
        EXPECT_FLOAT_EQ(component->gamma(), 1.0f);  // the default
        EXPECT_EQ(component->steps(), -3);          // the other entries still apply
    }
    // An absent value reads as 0, and a boolean that is not true as false.
    std::string absent = replace_once(text, "\t\t\"param_type\":\"integral\",\n\t\t\"param_value\":-3\n",
                                      "\t\t\"param_type\":\"integral\"\n");
    // After this edit Enabled's value is the number 1 rather than true.
    absent = replace_once(absent, "\"param_value\":true", "\"param_value\":1");
    presets_test::write_file(path_of("Match"), absent);
    // Steps is set to 1 and enabled to true beforehand, so 0 and false show that the edited
    // entries were applied.
    component->set(7.5f, 1, true, {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(manager->load_preset(path_of("Match")));
    EXPECT_EQ(component->steps(), 0);
    EXPECT_FALSE(component->enabled());
    // A colour needs four numbers.
    presets_test::write_file(path_of("Match"), replace_once(text, "[1.000000, 0.500000, 0.250000, 0.000000]",
                                                            "[1.000000, 0.500000, 0.250000]"));
    component->set(7.5f, 1, true, {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(manager->load_preset(path_of("Match")));
    EXPECT_FLOAT_EQ(component->tint().green, 0.25f);  // the default tint
}

TEST_F(PresetFiles, NamesNeedingEscapesStayValidJson)
{
    // The name mixes a quote, a backslash, a tab, a control byte, a two-byte UTF-8 sequence and a
    // lone 0xff byte that is not UTF-8.
    const std::string odd_name = std::string("Quote\"Back\\slash\tTab\x01") + "\xc3\xa9" + "\xff";
    auto odd = sample_component::make({.name = odd_name});
    ASSERT_EQ(qv1::preset_manager(odd).save_preset("Odd Name", true), 0);
    const std::string text = read_file(path_of("Odd Name"));
    EXPECT_NE(text.find("\"plugin_name\":\"Quote\\\"Back\\\\slash\\u0009Tab\\u0001\xc3\xa9\\u00ff\",\n"),
              std::string::npos)
        << text.substr(0, 80);
    ASSERT_TRUE(parses_with_rapidjson(text));
    // The well-formed part of the name reads back as it was written.
    auto same = sample_component::make({.name = std::string("Quote\"Back\\slash\tTab\x01") + "\xc3\xa9" + "\xc3\xbf"});
    EXPECT_TRUE(qv1::preset_manager(same).load_preset(path_of("Odd Name")));

    const std::string python = find_program("python3");
    if (python.empty())
        GTEST_SKIP() << "python3 not found on PATH: the file was only read with RapidJSON";
    temp_dir scratch;
    const auto run = read_with_python(python, path_of("Odd Name"), scratch.file("python.log"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("name=\"Quote\\\"Back\\\\slash\\tTab\\u0001\\u00e9\\u00ff\"\n"), std::string::npos)
        << run.output;
}

TEST_F(PresetFiles, RapidJsonReadsTheStateBack)
{
    const std::string text = saved_sample("Parsed");
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    ASSERT_FALSE(doc.HasParseError());
    const auto& state = doc["plugin_state"];
    const std::vector<std::uint8_t> blob = component->get_state();
    ASSERT_EQ(state.Size(), blob.size());
    EXPECT_EQ(doc["plugin_state_size"].GetUint(), blob.size());
    // Each element is compared as an unsigned integer with the blob's byte at that index, so the
    // list must be the blob verbatim.
    for (rapidjson::SizeType i = 0; i < state.Size(); ++i)
        EXPECT_EQ(state[i].GetUint(), blob[i]) << i;
}

// The effect's own presets.
class EffectPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is the same process-wide folder as PresetFiles uses. The effect already carries a
        // graded table from make_graded_effect.
        folder = preset_folder();
        effect = presets_test::make_graded_effect();
        ASSERT_TRUE(effect);
    }

    std::string path_of(const std::string& name) const { return folder + "/" + name + ".json"; }

    static std::string joined(const std::vector<std::uint8_t>& bytes)
    {
        std::string text;
        // Decimal bytes joined by commas with no spaces, the same form the Python script prints on
        // its state line.
        for (std::uint8_t b : bytes)
            text += (text.empty() ? "" : ",") + std::to_string(b);
        return text;
    }

    std::string folder;
    std::shared_ptr<qv1::tonvane> effect;
    temp_dir scratch;
};

TEST_F(EffectPresets, WarmIsWrittenAsDocumented)
{
    qv1::preset_manager presets(effect);
    // The preset is deleted first and saved without overwrite, so a return of 0 proves a fresh
    // write.
    presets.delete_preset("Warm");
    ASSERT_EQ(presets.save_preset("Warm", false), 0);
    const std::string text = read_file(folder + "/Warm.json");
    ASSERT_GT(text.size(), 100u);
    const std::string head = "{\n\t\"plugin_name\":\"Tonvane\",\n\t\"plugin_version\":\"1.2.0\",\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - 2), "\n}");
    // These counts are fixed by the effect as built. The Python test below expects the same 9,
    // 5379 and 32.
    EXPECT_NE(text.find("\n\t\"parameter_count\":9,\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t\"plugin_state_size\":5379,\n\t\"plugin_state\":[115,49,118,99,9,0,0,0,"),
              std::string::npos);
    EXPECT_NE(text.find("],\n\t\"lut_edge_length\":32,\n\t\"lut_points\":["), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    ASSERT_FALSE(doc.HasParseError()) << doc.GetErrorOffset();
    EXPECT_EQ(doc["parameters"].Size(), 9u);
    EXPECT_STREQ(doc["parameters"][7]["param_name"].GetString(), "Global Bypass");
    EXPECT_STREQ(doc["parameters"][8]["param_type"].GetString(), "boolean");
    EXPECT_TRUE(doc["parameters"][8]["param_value"].IsTrue());
    // An edge of 32 gives 32³ = 32768 points of three numbers each, which is 98304.
    EXPECT_EQ(doc["lut_points"].Size(), 98304u);
    const auto& state = doc["plugin_state"];
    std::vector<std::uint8_t> read;
    for (const auto& b : state.GetArray())
        read.push_back(static_cast<std::uint8_t>(b.GetUint()));
    EXPECT_EQ(read, effect->get_state());

    // The table in the file is the one the effect renders with.
    qv1::lut_argb_variable lut;
    ASSERT_TRUE(presets_test::get_effect_lut(*effect, lut));
    const std::size_t last = lut.points.size() - 1;
    // The points are flattened as red, green, blue, so point i's red is element 3i and its blue is
    // element 3i + 2. 5e-7 allows for rounding in the written text.
    EXPECT_NEAR(doc["lut_points"][3 * last + 2].GetDouble(), lut.points[last].blue, 5e-7);
    EXPECT_NEAR(doc["lut_points"][3 * 1000].GetDouble(), lut.points[1000].red, 5e-7);
}

TEST_F(EffectPresets, PythonReadsTheFileAsStrictJson)
{
    const std::string python = find_program("python3");
    if (python.empty())
        GTEST_SKIP() << "python3 not found on PATH; install Debian's python3 package to run this check";
    // Saved with overwrite, so a file left by an earlier run does not make the save return 2.
    ASSERT_EQ(qv1::preset_manager(effect).save_preset("Python", true), 0);

    const auto run = read_with_python(python, path_of("Python"), scratch.file("python.log"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("name=\"Tonvane\"\n"), std::string::npos) << run.output.substr(0, 200);
    EXPECT_NE(run.output.find("count=9/9\n"), std::string::npos);
    EXPECT_NE(run.output.find("size=5379\n"), std::string::npos);
    EXPECT_NE(run.output.find("state=" + joined(effect->get_state()) + "\n"), std::string::npos);
    EXPECT_NE(run.output.find("table=32/98304\n"), std::string::npos);
}

TEST_F(EffectPresets, FreshEffectLoadsTheWholeState)
{
    ASSERT_EQ(qv1::preset_manager(effect).save_preset("Whole", true), 0);
    auto fresh = std::make_shared<qv1::tonvane>();
    fresh->initialize(std::make_shared<qv1::chost_v1>(fresh));
    // The fresh effect starts from a different state, so equality after loading shows the load
    // replaced all of it.
    ASSERT_NE(fresh->get_state(), effect->get_state());
    qv1::preset_manager presets(fresh);
    std::string reason;
    EXPECT_FALSE(presets.is_preset_rejected(path_of("Whole"), reason));
    ASSERT_TRUE(presets.load_preset(path_of("Whole")));
    EXPECT_EQ(fresh->get_state(), effect->get_state());
}

// Each plug-in in a process of its own, sharing only the home folder.
TEST_F(EffectPresets, PresetOfOnePluginLoadsInTheOther)
{
    const struct {
        const char* saver;
        const char* loader;
        const char* name;
    } directions[] = {
        {PRESET_TOOL_OFX, PRESET_TOOL_AEX, "From OpenFX"},
        {PRESET_TOOL_AEX, PRESET_TOOL_OFX, "From After Effects"},
    };
    for (const auto& d : directions) {
        SCOPED_TRACE(d.name);
        // Cleared first, so the file the helper saves is a new one.
        qv1::preset_manager(effect).delete_preset(d.name);
        const auto saved = run_program({d.saver, "save", d.name}, scratch.file("save.log"));
        ASSERT_EQ(saved.exit_code, 0) << saved.output;
        EXPECT_NE(saved.output.find("folder=" + folder + "\n"), std::string::npos) << saved.output;
        EXPECT_NE(saved.output.find("result=0\n"), std::string::npos) << saved.output;
        const auto loaded = run_program({d.loader, "load", d.name}, scratch.file("load.log"));
        ASSERT_EQ(loaded.exit_code, 0) << loaded.output;
        // The loader prints its rejected line, then its result line. 0 and 1 mean not refused and
        // loaded.
        EXPECT_NE(loaded.output.find("rejected=0\nresult=1\n"), std::string::npos) << loaded.output;
        // Different plug-ins, the same state.
        const auto identifier = [](const std::string& out) { return out.substr(0, out.find('\n')); };
        EXPECT_NE(identifier(saved.output), identifier(loaded.output));
        const auto state = [](const std::string& out) { return out.substr(out.find("state=")); };
        EXPECT_EQ(state(saved.output), state(loaded.output));
    }
}

} // namespace
