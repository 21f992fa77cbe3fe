#pragma once
// The effect component: nine parameters, the stored analysis of an input
// frame and the 32 × 32 × 32 result table applied to every pixel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/ccomponent_v1.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/image.h"
#include "tonvane/color_analysis.h"
#include "tonvane/histogram.h"
#include "tonvane/lut_exporter.h"
#include "tonvane/lut_kernel.h"
#include "tonvane/lut_renderer.h"
#include "tonvane/tonvane_editor.h"

namespace qv1 {

inline constexpr const char* tonvane_hi_color = "Hi-Color";
inline constexpr const char* tonvane_lo_color = "Lo-Color";
inline constexpr const char* tonvane_black_point = "Black Point";
inline constexpr const char* tonvane_white_point = "White Point";
inline constexpr const char* tonvane_gamma = "Gamma";
inline constexpr const char* tonvane_filmic = "Filmic";
inline constexpr const char* tonvane_saturation = "Saturation";
inline constexpr const char* tonvane_global_bypass = "Global Bypass";
inline constexpr const char* tonvane_histogram_ready = "Histogram Ready";

// Effect part of the state blob: presence byte, tag "tsih", version, analysis.
inline constexpr std::uint32_t tonvane_state_tag = 0x68697374u;
inline constexpr std::uint16_t tonvane_state_version = 2;
inline constexpr std::size_t tonvane_state_part_size = 1 + 4 + 2 + sizeof(histogram_input);

// Hidden from the host, and the component's bypass switch.
class tonvane_bypass_parameter : public cparameter_boolean_v1 {
public:
    using cparameter_boolean_v1::cparameter_boolean_v1;
    ~tonvane_bypass_parameter() override = default;
    unsigned get_flags() const override { return 3; }
};

// Hidden from the host: a valid stored analysis is in use.
class tonvane_histogram_ready_parameter : public cparameter_boolean_v1 {
public:
    using cparameter_boolean_v1::cparameter_boolean_v1;
    ~tonvane_histogram_ready_parameter() override = default;
    unsigned get_flags() const override { return 1; }
};

class tonvane : public ccomponent_v1, public lut_exporter, public lut_renderer {
public:
    tonvane();
    ~tonvane() override;

    bool query_interface(const std::string& name, iobject** out) override;
    std::shared_ptr<iview_v1> create_view() override;
    void init_component() override;
    bool is_state_rejected(std::vector<std::uint8_t>& state, bool from_host, std::string& reason) override;
    bool set_state(std::vector<std::uint8_t>& state, bool from_host) override;
    std::vector<std::uint8_t> get_state() override;
    std::size_t get_state_size() const override;
    void notify(event e) override;
    // Called from many render threads at once; only reads the table.
    void process_pixel(int x, int y, const argb_float& in, argb_float& out) override;
    bool get_lut(lut_argb_variable* lut) override;
    const argb_float* get_padded_lut() const override { return padded_lut.data(); }
    void process_row(const argb_float* in, argb_float* out, std::size_t n) override;

    // The editor's "Analyze": the next preview pass analyses its frame anew.
    void invalidate_input_histogram();

    const histogram_input& get_input_histogram() const { return input_histogram; }

    histogram_input calculateHistogramForInputImage(std::shared_ptr<image> picture);
    histogram_output calculateHistogramForOutputImage(std::shared_ptr<image> picture);
    // The histogram of a list of colours (components within 0 to 1); every
    // element counts. The two floats are not used.
    void calculateHistogramInput(histogram_input& h, const std::vector<argb_float>& colors, float, float);
    void calculateHistogramOutput(histogram_output& h, const std::vector<argb_float>& colors);

    // Rebuilds the table from the stored analysis and the sliders; nothing
    // happens without a valid analysis.
    void calculateResultLut();
    void calculateLowAndHighColors(histogram_input& h, float lo, float hi);
    void calculateBlackWhitePoints(histogram_input& h, float bp, float wp, float filmic);
    void calculateGrayAdjust(histogram_input& h, float filmic);
    void calculateColor(const argb_float& in, argb_float& out, float gamma, float saturation);

private:
    void render_setup(const event& e);
    void render(const event& e);
    struct editor_ref {
        std::shared_ptr<iview_v1> view;  // keeps the editor alive while it is called
        tonvane_editor* editor = nullptr;
    };
    // The view if it is open and is the effect's editor; empty otherwise.
    editor_ref open_editor();
    lut_settings current_settings();
    void fill_identity();

    std::shared_ptr<cparameter_continuous_v1> hi_color;
    std::shared_ptr<cparameter_continuous_v1> lo_color;
    std::shared_ptr<cparameter_continuous_v1> black_point;
    std::shared_ptr<cparameter_continuous_v1> white_point;
    std::shared_ptr<cparameter_continuous_v1> gamma;
    std::shared_ptr<cparameter_continuous_v1> filmic;
    std::shared_ptr<cparameter_continuous_v1> saturation;
    std::shared_ptr<tonvane_bypass_parameter> global_bypass;
    std::shared_ptr<tonvane_histogram_ready_parameter> histogram_ready;

    // lut_entries entries, allocated once; rewritten in place on events 0 and 5.
    std::vector<argb_float> result_lut;
    // The same table as the look-up kernels read it (lut_kernel.h), kept in step.
    std::vector<argb_float> padded_lut;
    histogram_input input_histogram;
    lut_kernel_fn kernel;
    lut_row_fn row_kernel;
};

} // namespace qv1

// Returns a new effect component that the caller owns.
extern "C" __attribute__((visibility("default"))) qv1::icomponent_v1* create_ccomponent();
