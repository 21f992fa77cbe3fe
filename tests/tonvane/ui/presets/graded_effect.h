#pragma once
// The real effect with a table that really grades: the analysis of a warm,
// flat frame is handed in through the state blob, as a preset or a project
// would, with "Histogram Ready" on and the sliders away from their defaults;
// one frame set-up then builds the table.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/chost_v1.h"
#include "tonvane/tonvane.h"

namespace presets_test {

inline void set_effect_value(qv1::icomponent_v1& effect, const std::string& name, float value)
{
    auto parameter = effect.get_parameter(name);
    qv1::param_value v = parameter->get_param_value();
    if (v.type == qv1::param_type_boolean)
        v.value.b = value != 0.0f;
    else
        v.value.f = value;
    parameter->set_param_value(v, false);
}

inline std::shared_ptr<qv1::tonvane> make_graded_effect()
{
    auto effect = std::make_shared<qv1::tonvane>();
    effect->initialize(std::make_shared<qv1::chost_v1>(effect));

    // A warm frame with lifted blacks and dull whites.
    std::vector<qv1::argb_float> frame;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 16; ++j) {
            const float v = static_cast<float>(i) / 63.0f;
            const float tint = static_cast<float>(j) / 15.0f * 0.1f;
            frame.push_back({1.0f, 0.18f + 0.7f * v + tint, 0.12f + 0.62f * v, 0.08f + 0.5f * v - tint * 0.5f});
        }
    qv1::histogram_input analysis = qv1::make_initial_histogram_input();
    effect->calculateHistogramInput(analysis, frame, 0.0f, 0.0f);

    set_effect_value(*effect, qv1::tonvane_histogram_ready, 1.0f);
    set_effect_value(*effect, qv1::tonvane_gamma, 1.3f);
    set_effect_value(*effect, qv1::tonvane_saturation, 140.0f);
    std::vector<std::uint8_t> state = effect->get_state();
    const std::size_t analysis_at = qv1::state_header_size + qv1::state_record_size * 9 + 7;
    if (!analysis.valid || state.size() != analysis_at + sizeof analysis)
        return {};
    std::memcpy(state.data() + analysis_at, &analysis, sizeof analysis);
    effect->set_state(state, true);
    effect->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id});
    return effect;
}

inline bool get_effect_lut(qv1::icomponent_v1& effect, qv1::lut_argb_variable& lut)
{
    qv1::iobject* found = nullptr;
    if (!effect.query_interface("lut_exporter", &found) || found == nullptr)
        return false;
    auto* exporter = dynamic_cast<qv1::lut_exporter*>(found);
    return exporter != nullptr && exporter->get_lut(&lut);
}

} // namespace presets_test
