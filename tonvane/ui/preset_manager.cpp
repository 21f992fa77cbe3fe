#include "preset_manager.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include <rapidjson/document.h>

#include "lut_export.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "shared/ccomponent_v1.h"
#include "shared/icomponent_v1.h"
#include "shared/iparameter_v1.h"
#include "shared/iutils.h"
#include "tonvane/lut_exporter.h"

namespace qv1 {

namespace {

constexpr char preset_extension[] = ".json";
constexpr char presets_folder[] = "Plugin Presets";

// Worked out at the first call in the process and kept until exit.
std::string kept_preset_directory;

const std::string& path_separator()
{
    return iutils::get_instance()->get_path_separator();
}

// Six-decimal numbers of the preset format, `separator` between them.
void append_six(std::string& out, std::initializer_list<float> values, const char* separator)
{
    bool first = true;
    for (float value : values) {
        if (!first)
            out += separator;
        first = false;
        append_fixed(out, value, 6);
    }
}

template <typename Integer>
void append_decimal(std::string& out, Integer value)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// A string member's value. Names are written as they stand; only what would
// make the text unreadable for JSON parsers is escaped: quotation marks,
// backslashes, control bytes, and bytes that are not UTF-8 (read as Latin-1).
void append_json_string(std::string& out, const std::string& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? platform::utf8_sequence_length(text, i) : 0; length != 0) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        }
    }
    out += '"';
}

void append_member_key(std::string& out, int tabs, const char* key)
{
    out.append(static_cast<std::size_t>(tabs), '\t');
    out += '"';
    out += key;
    out += "\":";
}

void append_parameter_block(std::string& out, iparameter_v1& parameter, bool last)
{
    const param_value value = parameter.get_param_value();
    out += "\t{\n";
    append_member_key(out, 2, "param_name");
    append_json_string(out, parameter.get_name());
    out += ",\n";
    append_member_key(out, 2, "param_id");
    append_decimal(out, parameter.get_uid());
    out += ",\n";
    const char* keyword = "custom";
    switch (value.type) {
    case param_type_continuous: keyword = "continuous"; break;
    case param_type_integral: keyword = "integral"; break;
    case param_type_boolean: keyword = "boolean"; break;
    case param_type_color: keyword = "color"; break;
    default: out += "\t\t// NOTE: Not yet supported\n"; break;
    }
    append_member_key(out, 2, "param_type");
    out += '"';
    out += keyword;
    out += "\",\n";
    append_member_key(out, 2, "param_value");
    switch (value.type) {
    case param_type_continuous: append_six(out, {value.value.f}, ""); break;
    case param_type_integral: append_decimal(out, value.value.i); break;
    case param_type_boolean: out += value.value.b ? "true" : "false"; break;
    case param_type_color: {
        const param_argb& c = value.value.argb;
        out += '[';
        append_six(out, {c.alpha, c.red, c.green, c.blue}, ", ");
        out += ']';
        break;
    }
    default: out += "null"; break;
    }
    out += "\n\t}";
    out += last ? "\n" : ",\n";
}

// The component's table when it offers one: lines from the comma after the
// state to the last table number.
void append_lut(std::string& out, icomponent_v1& component)
{
    iobject* found = nullptr;
    if (!component.query_interface("lut_exporter", &found) || found == nullptr)
        return;
    auto* exporter = dynamic_cast<lut_exporter*>(found);
    if (exporter == nullptr)
        return;
    lut_argb_variable lut;
    if (!exporter->get_lut(&lut) || lut.edge_length == 0)
        return;
    const std::size_t count = lut.edge_length * lut.edge_length * lut.edge_length;
    if (lut.points.size() != count)
        return;
    out += ",\n";
    append_member_key(out, 1, "lut_edge_length");
    append_decimal(out, lut.edge_length);
    out += ",\n";
    append_member_key(out, 1, "lut_points");
    out.reserve(out.size() + count * 3 * 10 + 4);
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
        const argb_float& p = lut.points[i];
        if (i != 0)
            out += ',';
        append_six(out, {p.red, p.green, p.blue}, ",");
    }
    out += ']';
}

std::string preset_text(icomponent_v1& component)
{
    std::string out = "{\n";
    append_member_key(out, 1, "plugin_name");
    append_json_string(out, component.get_name());
    out += ",\n";
    const version_info version = component.get_version();
    append_member_key(out, 1, "plugin_version");
    out += '"';
    append_decimal(out, version.major);
    out += '.';
    append_decimal(out, version.minor);
    out += '.';
    append_decimal(out, version.patch);
    out += "\",\n";
    append_member_key(out, 1, "parameter_count");
    append_decimal(out, component.get_parameter_count());
    out += ",\n";
    append_member_key(out, 1, "parameters");
    out += "[\n";
    for (int index = 0; index < component.get_parameter_count(); ++index) {
        // The count is asked anew each round, as the component may change it.
        if (auto parameter = component.get_parameter(index))
            append_parameter_block(out, *parameter, index == component.get_parameter_count() - 1);
    }
    out += "\t],\n";
    const std::vector<std::uint8_t> state = component.get_state();
    append_member_key(out, 1, "plugin_state_size");
    append_decimal(out, state.size());
    out += ",\n";
    append_member_key(out, 1, "plugin_state");
    out += '[';
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (i != 0)
            out += ',';
        append_decimal(out, static_cast<unsigned>(state[i]));
    }
    out += ']';
    append_lut(out, component);
    out += "\n}";
    return out;
}

// Parses a preset file's text the way both readers do. A text that does not
// parse or whose top level is not an object leaves `doc` without members.
void parse_preset(const std::string& text, rapidjson::Document& doc)
{
    // No JSON text holds a zero byte; the parser would stop reading there.
    // Iteratively: the recursive parser takes one stack frame per nesting level,
    // and a file of nested brackets would overflow the host's stack.
    const bool parsed = text.find('\0') == std::string::npos &&
                        !doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size()).HasParseError() &&
                        doc.IsObject();
    if (!parsed)
        doc.SetObject();
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    // FindMember gives the first of several members with the same key.
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string string_of(const rapidjson::Value& text)
{
    return std::string(text.GetString(), text.GetStringLength());
}

// The state rule: "plugin_state_size" an integer of at least 1, and
// "plugin_state" exactly that many integers from 0 to 255.
bool read_state(const rapidjson::Value& doc, std::vector<std::uint8_t>& blob)
{
    const rapidjson::Value* size = member(doc, "plugin_state_size");
    if (size == nullptr || !size->IsUint64() || size->GetUint64() < 1)
        return false;
    const rapidjson::Value* bytes = member(doc, "plugin_state");
    const std::uint64_t listed = bytes != nullptr && bytes->IsArray() ? bytes->Size() : 0;
    if (listed != size->GetUint64())
        return false;
    blob.clear();
    blob.reserve(listed);
    for (const auto& element : bytes->GetArray()) {
        if (!element.IsInt() || element.GetInt() < 0 || element.GetInt() > 255)
            return false;
        blob.push_back(static_cast<std::uint8_t>(element.GetInt()));
    }
    return true;
}

// Puts a list entry's stored value into `value`, the parameter's current one.
// A stored value of another JSON kind than its type writes keeps the current
// value, except where the format defines it (booleans, absent values).
void read_param_value(const rapidjson::Value& entry, param_value& value)
{
    const rapidjson::Value* keyword = member(entry, "param_type");
    if (keyword == nullptr || !keyword->IsString())
        return;
    const std::string type = string_of(*keyword);
    const rapidjson::Value* stored = member(entry, "param_value");
    switch (value.type) {
    case param_type_continuous:
        if (type != "continuous")
            return;
        if (stored == nullptr)
            value.value.f = 0.0f;
        else if (stored->IsNumber())
            value.value.f = static_cast<float>(stored->GetDouble());
        return;
    case param_type_integral:
        if (type != "integral")
            return;
        if (stored == nullptr)
            value.value.i = 0;
        else if (stored->IsInt())
            value.value.i = stored->GetInt();
        return;
    case param_type_boolean:
        if (type == "boolean")
            value.value.b = stored != nullptr && stored->IsTrue();
        return;
    case param_type_color:
        if (type != "color" || stored == nullptr || !stored->IsArray() || stored->Size() != 4)
            return;
        for (const auto& component : stored->GetArray())
            if (!component.IsNumber())
                return;
        value.value.argb = {static_cast<float>((*stored)[0].GetDouble()), static_cast<float>((*stored)[1].GetDouble()),
                            static_cast<float>((*stored)[2].GetDouble()), static_cast<float>((*stored)[3].GetDouble())};
        return;
    default:
        return;
    }
}

void apply_parameter_entry(icomponent_v1& component, const rapidjson::Value& entry)
{
    const rapidjson::Value* id = member(entry, "param_id");
    const uid stored_uid = id != nullptr && id->IsUint() ? id->GetUint() : 0;
    auto parameter = component.get_parameter(stored_uid);
    if (!parameter)
        return;
    const rapidjson::Value* name = member(entry, "param_name");
    if (name == nullptr || !name->IsString() || string_of(*name) != parameter->get_name())
        return;
    param_value value = parameter->get_param_value();
    read_param_value(entry, value);
    // Also unchanged values are applied: the parameter then gets its reset value again.
    parameter->set_param_value(value, false);
}

// Everything that decides whether a preset loads: the parameter list to
// apply, with the state blob in `blob`, or null when the preset cannot load.
// A blob the component would refuse is refused here, before the list changes
// anything: applied alone, the list would leave settings that are neither the
// preset's nor the earlier ones.
const rapidjson::Value* loadable_parameters(const rapidjson::Value& doc, icomponent_v1& component,
                                            std::vector<std::uint8_t>& blob)
{
    if (const rapidjson::Value* name = member(doc, "plugin_name")) {
        if (!name->IsString() || string_of(*name) != component.get_name())
            return nullptr;
    }
    const rapidjson::Value* count = member(doc, "parameter_count");
    if (count == nullptr || !count->IsInt64() || count->GetInt64() < 1)
        return nullptr;
    const rapidjson::Value* list = member(doc, "parameters");
    if (list == nullptr || !list->IsArray() || static_cast<std::int64_t>(list->Size()) != count->GetInt64())
        return nullptr;
    if (!read_state(doc, blob) || !ccomponent_v1::can_set_state(blob, component.get_parameter_count()))
        return nullptr;
    return list;
}

} // namespace

preset_manager::preset_manager(std::weak_ptr<icomponent_v1> component) : component(std::move(component)) {}

std::string preset_manager::get_preset_directory()
{
    if (kept_preset_directory.empty()) {
        // Without the component the folder cannot be named; nothing is kept,
        // so that a later call with a live component works it out properly.
        auto owner = component.lock();
        if (!owner)
            return {};
        iutils* utils = iutils::get_instance();
        std::string path = utils->get_common_directory();
        if (path.empty())
            return {};
        path += path_separator();
        path += presets_folder;
        utils->create_dir(path);
        path += path_separator();
        path += owner->get_name();
        utils->create_dir(path);
        kept_preset_directory = path;
    }
    return kept_preset_directory;
}

bool preset_manager::is_valid_preset_name(const std::string& name)
{
    const std::string& separator = path_separator();
    return name != ".." && name.find('\0') == std::string::npos &&
           (separator.empty() || name.find(separator) == std::string::npos);
}

std::string preset_manager::preset_file_name(const std::string& name)
{
    const std::size_t extension = sizeof preset_extension - 1;
    if (name.size() > extension && name.compare(name.size() - extension, extension, preset_extension) == 0)
        return name;
    return name + preset_extension;
}

std::string preset_manager::preset_file_path(const std::string& file_name)
{
    if (!is_valid_preset_name(file_name))
        return {};
    const std::string folder = get_preset_directory();
    if (folder.empty())
        return {};
    return folder + path_separator() + file_name;
}

int preset_manager::save_preset(const std::string& name, bool overwrite)
{
    if (!is_valid_preset_name(name))
        return preset_not_written;
    return save_preset_file(preset_file_name(name), overwrite);
}

int preset_manager::save_preset_file(const std::string& file_name, bool overwrite)
{
    auto owner = component.lock();
    if (!owner)
        return preset_not_written;
    const std::string path = preset_file_path(file_name);
    if (path.empty())
        return preset_not_written;
    std::error_code error;
    if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return preset_exists;
    const std::string text = preset_text(*owner);
    const bool written = platform::replace_file(
        path, [&](std::FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); });
    return written ? preset_saved : preset_not_written;
}

struct preset_document::parsed {
    rapidjson::Document doc;
};

preset_document::preset_document() : contents(std::make_unique<parsed>()) {}
preset_document::preset_document(preset_document&&) noexcept = default;
preset_document& preset_document::operator=(preset_document&&) noexcept = default;
preset_document::~preset_document() = default;

preset_document preset_manager::read_preset_file(const std::string& path)
{
    preset_document document;
    std::string text;
    // Also a file the other plug-in wrote stays far below this; anything larger
    // is not a preset and is refused before it is read.
    if (platform::read_regular_file(path, max_preset_file_size, text))
        parse_preset(text, document.contents->doc);
    return document;
}

bool preset_manager::is_preset_rejected(const preset_document& document, std::string& reason)
{
    auto owner = component.lock();
    if (!owner)
        return false;
    std::vector<std::uint8_t> blob;
    if (!read_state(document.contents->doc, blob))
        return false;  // the load that follows fails on the same rule
    return owner->is_state_rejected(blob, false, reason);
}

bool preset_manager::is_preset_rejected(const std::string& path, std::string& reason)
{
    return is_preset_rejected(read_preset_file(path), reason);
}

bool preset_manager::can_load_preset(const preset_document& document)
{
    auto owner = component.lock();
    std::vector<std::uint8_t> blob;
    return owner && loadable_parameters(document.contents->doc, *owner, blob) != nullptr;
}

bool preset_manager::load_preset(const preset_document& document)
{
    auto owner = component.lock();
    if (!owner)
        return false;
    std::vector<std::uint8_t> blob;
    const rapidjson::Value* list = loadable_parameters(document.contents->doc, *owner, blob);
    if (list == nullptr)
        return false;
    for (int index = 0; index < owner->get_parameter_count(); ++index)
        if (auto parameter = owner->get_parameter(index))
            parameter->reset_to_default();
    for (const auto& entry : list->GetArray())
        apply_parameter_entry(*owner, entry);
    return owner->set_state(blob, false);
}

bool preset_manager::load_preset(const std::string& path)
{
    return load_preset(read_preset_file(path));
}

void preset_manager::delete_preset(const std::string& name)
{
    if (is_valid_preset_name(name))
        delete_preset_file(preset_file_name(name));
}

void preset_manager::delete_preset_file(const std::string& file_name)
{
    const std::string path = preset_file_path(file_name);
    if (!path.empty())
        std::remove(path.c_str());
}

} // namespace qv1
