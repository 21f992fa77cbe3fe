// A stand-in effect for the adapter's own tests: every parameter kind, a gain
// that is the identity at its default, and switches that make it fail on
// purpose ("Hi-Color" 7 throws an int, 8 a standard exception at frame set-up;
// a host "Tint" with red 0.9 makes the plug-in set "Steps" to 5 itself).

#include "ofx_adapter.h"
#include "ofx_editor_session.h"

#include "shared/ccomponent_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_color_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"
#include "shared/deliverable.h"
#include "shared/image.h"

#include <stdexcept>

namespace {

class hidden_boolean : public qv1::cparameter_boolean_v1 {
public:
    using cparameter_boolean_v1::cparameter_boolean_v1;
    unsigned get_flags() const override { return qv1::param_flag_hidden; }
};

class standin_effect : public qv1::ccomponent_v1 {
public:
    void init_component() override
    {
        std::weak_ptr<qv1::icomponent_v1> self = weak_from_this();
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(self, "Gain", 0.1f, 10.f, 1.f));
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(self, "Hi-Color", -1.f, 100.f, 0.f));
        parameters.push_back(std::make_shared<qv1::cparameter_integral_v1>(self, "Steps", 0, 10, 3));
        parameters.push_back(
            std::make_shared<qv1::cparameter_color_v1>(self, "Tint", qv1::param_argb{1.f, 0.25f, 0.5f, 0.75f}));
        parameters.push_back(std::make_shared<hidden_boolean>(self, "Histogram Ready", false));
    }

    void notify(qv1::event e) override
    {
        ccomponent_v1::notify(e);
        if (e.type == qv1::event_parameter_changed_by_host && e.id == qv1::make_uid("Tint")) {
            auto tint = std::dynamic_pointer_cast<qv1::cparameter_color_v1>(get_parameter(std::string("Tint")));
            auto steps = std::dynamic_pointer_cast<qv1::cparameter_integral_v1>(get_parameter(std::string("Steps")));
            if (tint && steps && tint->get_value().red == 0.9f)
                steps->set_value(5, false);
        }
        if (e.type != qv1::event_render_setup)
            return;
        gain = continuous("Gain");
        const float mode = continuous("Hi-Color");
        if (mode == 7.f)
            throw 7;
        if (mode == 8.f)
            throw std::runtime_error("stand-in failure");
    }

    void process_pixel(int, int, const qv1::argb_float& in, qv1::argb_float& out) override
    {
        out = {in.alpha, in.red * gain, in.green * gain, in.blue * gain};
    }

private:
    float continuous(const char* name)
    {
        auto p = std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(get_parameter(std::string(name)));
        return p ? p->get_value() : 0.f;
    }

    float gain = 1.f;
};

} // namespace

namespace qv1 {
const char* deliverable_identifier() { return "OfxStandin"; }
} // namespace qv1

namespace tonvane_ofx {
std::shared_ptr<qv1::icomponent_v1> make_effect_component() { return std::make_shared<standin_effect>(); }
} // namespace tonvane_ofx

// The editor as far as the adapter sees it: it gets the frame and changes
// parameters inside the plug-in ("Gain" 2.5, "Steps" 8) before it closes.
void tonvane_ofx::RunGUILoop(const std::shared_ptr<qv1::icomponent_v1>& component,
                             const std::shared_ptr<qv1::ihost_v1>&, const editor_frame& frame) noexcept
{
    log_format("Editor frame {0} {1} {2} {3} {4} {5}", frame.format, frame.bounds.x1, frame.bounds.y1,
               frame.bounds.x2, frame.bounds.y2, frame.row_bytes);
    // The red of the bottom-left and the top-right pixel, read as an editor would.
    const auto red = [&](int x, int y) {
        const auto* row = static_cast<const unsigned char*>(frame.data) +
                          static_cast<std::ptrdiff_t>(y - frame.bounds.y1) * frame.row_bytes;
        if (frame.format == qv1::image_format_rgba8)
            return row[(x - frame.bounds.x1) * 4] / 255.f;
        return reinterpret_cast<const float*>(row)[(x - frame.bounds.x1) * 4];
    };
    log_format("Editor pixels {0:.3f} {1:.3f}", red(frame.bounds.x1, frame.bounds.y1),
               red(frame.bounds.x2 - 1, frame.bounds.y2 - 1));
    std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(component->get_parameter(std::string("Gain")))
        ->set_value(2.5f, false);
    std::dynamic_pointer_cast<qv1::cparameter_integral_v1>(component->get_parameter(std::string("Steps")))
        ->set_value(8, false);
}

extern "C" __attribute__((visibility("default"))) qv1::icomponent_v1* create_ccomponent()
{
    return new standin_effect();
}
