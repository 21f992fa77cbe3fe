#pragma once
// A component with a small editor view of its own, built into the in-process
// adapter in place of the effect (see editor_component.cpp): the view runs a
// script at every idle (change parameters, close itself), and the component
// records the preview passes it receives and transforms pixels in a known way.

#include "shared/ccomponent_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"
#include "shared/ui/cview_v1.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace editor_test {

enum index { amount, flag, mode, count };

class component;

class view : public qv1::cview_v1 {
public:
    using qv1::cview_v1::cview_v1;
    bool idle() override;
    qv1::rect get_rect() const override { return {480, 320}; }

    int idles = 0;
    // Idles a view takes before it closes itself: a session that never ends fails, but ends.
    static constexpr int idle_limit = 2000;
};

// One event of type 5, 6 or 7 as the component received it.
struct pass_event {
    qv1::event_type type;
    int idles_before;  // the view's idles when it arrived
    bool render_lock_held = false;  // another thread could not take gRenderMutex meanwhile
    std::size_t input_width = 0, input_height = 0, output_width = 0, output_height = 0;
    std::int32_t input_format = -1;
    std::vector<qv1::argb_float> input_pixels, output_pixels;  // copies, row by row
};

// What the tests set before a command and read after it.
struct settings {
    bool make_view = true;
    // create_view throws instead of making a view.
    bool throw_in_create_view = false;
    // Run by the view at every idle with its count (1 for the first).
    std::function<void(component&, view&, int)> script;
    std::shared_ptr<view> last_view;
    std::vector<pass_event> events;
    std::mutex events_mutex;
    void reset();
};
settings& current();

// The pixel transform of the test component.
qv1::argb_float transformed(const qv1::argb_float& in);

class component : public qv1::ccomponent_v1 {
public:
    void init_component() override;
    std::shared_ptr<qv1::iview_v1> create_view() override;
    void notify(qv1::event e) override;
    void process_pixel(int x, int y, const qv1::argb_float& in, qv1::argb_float& out) override;

    std::shared_ptr<qv1::cparameter_continuous_v1> amount_p;
    std::shared_ptr<qv1::cparameter_boolean_v1> flag_p;
    std::shared_ptr<qv1::cparameter_integral_v1> mode_p;
};

} // namespace editor_test
