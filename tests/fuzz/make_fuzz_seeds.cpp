// Writes a seed corpus per fuzz target, each seed made the way users' files
// are made: the effect's state after analysing the sample frame and a fresh
// one, that state as "binaryStateParam" text (also cut short), sequence data flattened by the
// After Effects plug-in, presets saved by the editor's preset manager (and a
// file of nesting no preset has), and images written by the test host.
//
//   make_fuzz_seeds FOLDER   writes FOLDER/<target>/<seed>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "aex_host/sim_host.h"
#include "fuzz_support.h"
#include "ofxhost/image_io.h"
#include "preset_manager.h"
#include "sample_state.h"

namespace fs = std::filesystem;

namespace {

fs::path root;

void write(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        fuzz::fail("cannot write " + (root / target / name).string());
}

std::string text_of(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sequence data as the plug-in flattens it for a project: a fresh instance,
// and one restored from `state` under a header of ours.
std::vector<std::uint8_t> flattened(aexsim::sim_host& host, const std::vector<std::uint8_t>* state)
{
    aexsim::instance* inst = nullptr;
    aexsim::command_result result;
    if (state) {
        std::vector<std::uint8_t> data(16 + state->size());
        const std::uint32_t magic = 0x61657831u;
        const auto size = static_cast<std::int32_t>(state->size());
        const std::uint64_t token = 0x5eed5eed5eedull;
        std::memcpy(data.data(), &magic, 4);
        std::memcpy(data.data() + 4, &size, 4);
        std::memcpy(data.data() + 8, &token, 8);
        std::memcpy(data.data() + 16, state->data(), state->size());
        inst = host.open(data, &result);
    } else {
        inst = host.create_instance();
        result = host.sequence_setup(inst);
    }
    if (result.err != PF_Err_NONE)
        fuzz::fail("the plug-in did not take the sequence data");
    std::vector<std::uint8_t> flat = host.save(inst, &result);
    if (result.err != PF_Err_NONE)
        fuzz::fail("the plug-in did not flatten its sequence data");
    host.sequence_setdown(inst);
    return flat;
}

// The effect's preset as the editor saves it, without the table lines that
// no reader reads (a megabyte of numbers would only slow the fuzzing down).
std::string saved_preset(std::shared_ptr<qv1::tonvane> effect, const std::string& name)
{
    qv1::preset_manager presets(effect);
    if (presets.save_preset(name, true) != qv1::preset_manager::preset_saved)
        fuzz::fail("the preset " + name + " was not saved");
    std::string text = read(presets.get_preset_directory() + "/" + name + ".json");
    const std::size_t table = text.find(",\n\t\"lut_edge_length\"");
    if (table == std::string::npos)
        fuzz::fail("the preset has no table");
    return text.substr(0, table) + "\n}";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    // Presets are saved below the home folder: a scratch one, removed at the end.
    const fs::path home = fs::temp_directory_path() / ("tonvane-seeds-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);

    const ofxhost::rgba_image frame = ofxsample::sample_frame(64, 36);
    const std::vector<std::uint8_t> analysed = ofxsample::analysed_state(frame);
    const std::vector<std::uint8_t> fresh = fuzz::fresh_effect()->get_state();

    write("component_state_fuzzer", "analysed", text_of(analysed));
    write("component_state_fuzzer", "fresh", text_of(fresh));

    write("ofx_state_fuzzer", "analysed", ofxsample::base64(analysed));
    write("ofx_state_fuzzer", "fresh", ofxsample::base64(fresh));
    // The same blobs for the target to encode itself ("B" and the bytes).
    write("ofx_state_fuzzer", "analysed-blob", "B" + text_of(analysed));
    write("ofx_state_fuzzer", "fresh-blob", "B" + text_of(fresh));
    // A state cut one or two bytes short: its text ends in padding, and only
    // a decoder that passes the decoded length sees that bytes are missing.
    for (const std::size_t missing : {1, 2}) {
        const std::vector<std::uint8_t> cut(analysed.begin(), analysed.end() - static_cast<std::ptrdiff_t>(missing));
        write("ofx_state_fuzzer", "analysed-cut-" + std::to_string(missing), ofxsample::base64(cut));
    }

    {
        std::string error;
        auto plugin = aexsim::plugin_module::load(TONVANE_AEX_BUNDLE, error);
        if (!plugin)
            fuzz::fail(error);
        aexsim::sim_host host(plugin->entry(), aexsim::application::after_effects);
        if (host.global_setup().err != PF_Err_NONE || host.params_setup().err != PF_Err_NONE)
            fuzz::fail("the After Effects plug-in does not set itself up");
        write("aex_sequence_fuzzer", "analysed", text_of(flattened(host, &analysed)));
        write("aex_sequence_fuzzer", "fresh", text_of(flattened(host, nullptr)));
        host.global_setdown();
    }

    write("preset_fuzzer", "analysed.json", saved_preset(ofxsample::effect_with_state(analysed), "Analysed"));
    write("preset_fuzzer", "fresh.json", saved_preset(fuzz::fresh_effect(), "Fresh"));
    // Brackets nested far deeper than any preset's: once a stack overflow.
    write("preset_fuzzer", "nested-brackets.json", std::string(200000, '['));

    const ofxhost::rgba_image small = ofxsample::sample_frame(8, 6);
    const fs::path scratch = home / "image";
    std::string error;
    for (const int bits : {8, 16}) {
        if (!ofxhost::write_png(scratch.string() + ".png", small, bits, error))
            fuzz::fail(error);
        write("png_reader_fuzzer", "rgba" + std::to_string(bits) + ".png", read(scratch.string() + ".png"));
    }
    if (!ofxhost::write_pfm(scratch.string() + ".pfm", small, error))
        fuzz::fail(error);
    write("pfm_reader_fuzzer", "colour.pfm", read(scratch.string() + ".pfm"));
    // One grey channel, big-endian samples (a positive scale says so).
    std::string grey = "Pf\n3 2\n1.0\n";
    for (const unsigned char sample : {0x00, 0x3f, 0x00, 0x00, 0x3f, 0x80}) {
        const unsigned char big_endian[4] = {sample, 0x00, 0x00, 0x00};
        grey.append(reinterpret_cast<const char*>(big_endian), 4);
    }
    write("pfm_reader_fuzzer", "grey-big-endian.pfm", grey);

    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
