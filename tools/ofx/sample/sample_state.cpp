/*
 * Builds a synthetic, warm-tinted test frame and turns it into a stored state of the tonvane
 * effect. analysed_state runs the effect's histogram analysis on the frame, copies that result
 * into the tail of the state blob with "Histogram Ready" on, and passes the blob back through
 * set_state so only what the effect accepts is returned. effect_with_state creates a fresh effect
 * the same way, with a chost_v1 host bound to it, and loads a blob. argb_pixels and base64 convert
 * the frame and the blob to the forms the engine and the state file use.
 */
#include "sample_state.h"

#include "shared/chost_v1.h"
#include "shared/image.h"
#include "tonvane/tonvane.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ofxsample {

ofxhost::rgba_image sample_frame(int width, int height)
{
    ofxhost::rgba_image img;
    img.width = width;
    img.height = height;
    // Four floats per pixel, in RGBA order, rows stored one after another.
    img.pixels.resize(static_cast<size_t>(width) * height * 4);
    const float horizon = 0.55f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixel centres, so u and v stay strictly inside 0..1: for x = 0 and width 640, u is
            // 0.5/640 ≈ 0.00078.
            const float u = (x + 0.5f) / width;
            const float v = (y + 0.5f) / height;  // 0 at the top
            float r, g, b;
            if (v < horizon) {  // sky: deep blue above, pale at the horizon
                const float t = v / horizon;
                r = 0.25f + 0.55f * t;
                g = 0.45f + 0.40f * t;
                b = 0.85f + 0.10f * t;
                const float dx = u - 0.75f, dy = v - 0.2f;  // the sun
                // A Gaussian spot centred at (0.75, 0.2) in frame units. At a distance of 0.1 it
                // adds exp(-2) ≈ 0.135.
                const float sun = std::exp(-(dx * dx + dy * dy) * 200.f);
                r += sun;
                g += sun * 0.9f;
                b += sun * 0.6f;
            } else {  // ground: greens and browns with furrows
                const float t = (v - horizon) / (1.f - horizon);
                // Ranges over 0..1, so it adds at most 0.08 red and 0.06 green.
                const float furrow = 0.5f + 0.5f * std::sin(u * 40.f + t * 12.f);
                r = 0.30f + 0.25f * t + 0.08f * furrow;
                g = 0.45f - 0.20f * t + 0.06f * furrow;
                b = 0.15f + 0.05f * furrow;
            }
            // Checked after the sky and ground colours so it replaces them. The ramp (v > 0.88)
            // lies below the patch band (0.62..0.78), so the two never overlap.
            if (v > 0.88f) {  // a grey ramp along the bottom
                r = g = b = u;
            } else if (v > 0.62f && v < 0.78f && u > 0.08f && u < 0.42f) {  // colour patches
                // Splits the band u 0.08..0.42 into four equal patches: u = 0.25 gives 0.17 / 0.34
                // × 4 = 2, the blue patch.
                const int patch = static_cast<int>((u - 0.08f) / 0.34f * 4.f);
                const float patches[4][3] = {{0.8f, 0.1f, 0.1f}, {0.1f, 0.7f, 0.2f}, {0.1f, 0.2f, 0.8f},
                                             {0.9f, 0.8f, 0.2f}};
                r = patches[patch][0];
                g = patches[patch][1];
                b = patches[patch][2];
            }
            // Washed out and warm: what the effect is for.
            const float cast[3] = {1.0f, 0.86f, 0.68f};
            float* p = img.at(x, y);
            const float rgb[3] = {r, g, b};
            for (int c = 0; c < 3; ++c)
                p[c] = std::clamp(0.12f + 0.7f * std::clamp(rgb[c], 0.f, 1.f) * cast[c], 0.f, 1.f);
            p[3] = 1.f;
        }
    return img;
}

std::vector<std::uint8_t> analysed_state(const ofxhost::rgba_image& frame)
{
    auto effect = std::make_shared<qv1::tonvane>();
    effect->initialize(std::make_shared<qv1::chost_v1>(effect));

    auto picture = std::make_shared<qv1::image>();
    picture->allocate(static_cast<size_t>(frame.width), static_cast<size_t>(frame.height),
                      qv1::image_format_rgba_float);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(picture->row(static_cast<size_t>(y)), frame.at(0, y), static_cast<size_t>(frame.width) * 16);
    // The result must be valid before anything is written into the state; otherwise the function
    // throws.
    const qv1::histogram_input analysis = effect->calculateHistogramForInputImage(picture);
    if (!analysis.valid)
        throw std::runtime_error("the sample frame could not be analysed");

    auto ready = std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(
        effect->get_parameter(std::string(qv1::tonvane_histogram_ready)));
    if (!ready)
        throw std::runtime_error("the effect has no \"Histogram Ready\"");
    ready->set_value(true, false);
    // The analysis result is copied raw into the last tonvane_state_part_size bytes of the blob,
    // starting 7 bytes into that trailing part.
    std::vector<std::uint8_t> blob = effect->get_state();
    const size_t part = blob.size() - qv1::tonvane_state_part_size;
    std::memcpy(blob.data() + part + 7, &analysis, sizeof analysis);
    // Through the component once, so the blob is exactly what it would store.
    if (!effect->set_state(blob, true) || !effect->get_input_histogram().valid)
        throw std::runtime_error("the effect refused the analysed state");
    return effect->get_state();
}

std::shared_ptr<qv1::tonvane> effect_with_state(std::vector<std::uint8_t> state)
{
    auto effect = std::make_shared<qv1::tonvane>();
    effect->initialize(std::make_shared<qv1::chost_v1>(effect));
    // The blob is taken by value and handed straight to the effect, which holds it before any
    // render.
    effect->set_state(state, true);
    return effect;
}

std::vector<qv1::argb_float> argb_pixels(const ofxhost::rgba_image& frame)
{
    std::vector<qv1::argb_float> argb(static_cast<size_t>(frame.width) * frame.height);
    const std::vector<float>& p = frame.pixels;
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = {p[i * 4 + 3], p[i * 4], p[i * 4 + 1], p[i * 4 + 2]};
    return argb;
}

std::string base64(const std::vector<std::uint8_t>& blob)
{
    // libsodium's encoded length includes the terminating NUL, so the string is trimmed back to
    // its text with strlen.
    std::string text(sodium_base64_encoded_len(blob.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), blob.data(), blob.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace ofxsample
