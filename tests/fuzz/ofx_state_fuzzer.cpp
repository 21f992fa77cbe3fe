// "binaryStateParam" as a project hands it to the OpenFX plug-in: any text,
// or any state blob in Base64, through the built bundle in the test host.
// The instance must hold exactly the state the text decodes to: its rendered
// pixels are compared with the engine's own, given the decoded bytes (and
// nothing else) as its state.

#include <sodium.h>

#include <cstring>

#include "fuzz_support.h"
#include "ofxhost/host.h"

namespace {

ofxhost::host* plugin_host = nullptr;
ofxhost::rgba_image frame;

void open_plugin()
{
    if (sodium_init() < 0)
        fuzz::fail("libsodium cannot start");
    // Loaded for the whole run and never unloaded: what a host keeps.
    ofxhost::host& h = *new ofxhost::host;
    std::string error;
    if (!h.open(TONVANE_OFX_BUNDLE, error))
        fuzz::fail(error);
    if (h.load() != kOfxStatOK || h.describe() != kOfxStatOK || h.describe_in_context() != kOfxStatOK)
        fuzz::fail("the plug-in does not load and describe itself");
    plugin_host = &h;
    // The in-range probe colours: the host's float images hold them unchanged.
    for (const qv1::argb_float& c : fuzz::probe_colours())
        if (c.alpha >= 0.f && c.alpha <= 1.f && c.red >= 0.f && c.red <= 1.f && c.green >= 0.f && c.green <= 1.f &&
            c.blue >= 0.f && c.blue <= 1.f)
            frame.pixels.insert(frame.pixels.end(), {c.red, c.green, c.blue, c.alpha});
    frame.width = static_cast<int>(frame.pixels.size() / 4);
    frame.height = 1;
}

// The bytes of a padded Base64 text, as a decoder that checks every
// character and the padding reads them; false when it is no such text.
bool decode(const char* text, std::vector<std::uint8_t>& bytes)
{
    const std::size_t length = std::strlen(text);
    bytes.assign(length / 4 * 3 + 3, 0);
    std::size_t decoded = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text, length, nullptr, &decoded, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    bytes.resize(decoded);
    return decoded != 0;
}

// The engine given `state` when there is one, then the host's values: every
// parameter at its default but "Histogram Ready", which is on.
std::vector<qv1::argb_float> expected_pixels(std::vector<std::uint8_t>* state)
{
    auto effect = fuzz::fresh_effect();
    if (state)
        effect->set_state(*state, true);
    for (int i = 0; i < effect->get_parameter_count(); ++i)
        effect->get_parameter(i)->reset_to_default();
    auto ready = effect->get_parameter(std::string(qv1::tonvane_histogram_ready));
    qv1::param_value on = ready->get_param_value();
    on.value.b = true;
    ready->set_param_value(on, true);
    effect->notify(qv1::event{qv1::event_render_setup});
    std::vector<qv1::argb_float> out;
    for (int x = 0; x < frame.width; ++x) {
        const float* p = frame.at(x, 0);
        qv1::argb_float o;
        effect->process_pixel(x, 0, {p[3], p[0], p[1], p[2]}, o);
        out.push_back(o);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    open_plugin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An input starting with "B" is a state blob, stored as a host stores it
    // (so blobs cut or grown by the mutations arrive well encoded); any other
    // is the text itself. The host keeps text: it ends at the first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] == 'B') {
        text.assign(sodium_base64_encoded_len(size - 1, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), data + 1, size - 1, sodium_base64_VARIANT_ORIGINAL);
        text.resize(std::strlen(text.c_str()));
    }

    auto inst = plugin_host->make_instance();
    inst->find_param("binaryStateParam")->text = text;
    inst->find_param(qv1::tonvane_histogram_ready)->value = {1};
    const ofxhost::image_layout layout{kOfxBitDepthFloat, 0, false};
    ofxhost::host_image source = ofxhost::host_image::from_rgba(frame, layout);
    ofxhost::host_image output(source.bounds(), layout);
    inst->find_clip(kOfxImageEffectSimpleSourceClipName)->image = &source;
    inst->find_clip(kOfxImageEffectOutputClipName)->image = &output;
    if (plugin_host->create_instance(*inst) != kOfxStatOK)
        fuzz::fail("an instance could not be created");
    if (plugin_host->render(*inst, 0, source.bounds()) != kOfxStatOK)
        fuzz::fail("the instance did not render");
    if (plugin_host->destroy_instance(*inst) != kOfxStatOK)
        fuzz::fail("the instance could not be destroyed");

    const ofxhost::rgba_image rendered = output.to_rgba();
    std::vector<qv1::argb_float> got;
    for (int x = 0; x < rendered.width; ++x) {
        const float* p = rendered.at(x, 0);
        got.push_back({p[3], p[0], p[1], p[2]});
    }
    std::vector<std::uint8_t> state;
    const bool decoded = decode(text.c_str(), state);
    if (!fuzz::same_pixels(got, expected_pixels(decoded ? &state : nullptr)))
        fuzz::fail(decoded ? "the instance holds another state than the " + std::to_string(state.size()) +
                                 " bytes the text decodes to"
                           : "a text that decodes to nothing changed the instance");
    return 0;
}
