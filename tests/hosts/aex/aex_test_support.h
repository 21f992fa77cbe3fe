#pragma once
// What the adapter's tests share: the built plug-in loaded into the simulated
// host, a reference effect component run in-process, and frames.

#include "aex_host/sim_host.h"
#include "shared/chost_v1.h"
#include "tonvane/tonvane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace aextest {

// The plug-in bundle as the build assembles it.
std::string bundle_path();

// Loads the bundle, plays the given application and sends global set-up and
// parameter set-up; global set-down at the end.
class plugin_test : public ::testing::Test {
protected:
    void start(aexsim::application app);
    void TearDown() override;

    std::unique_ptr<aexsim::plugin_module> module;
    std::unique_ptr<aexsim::sim_host> host;
};

// An effect component with the framework's default host, as the tests'
// reference for states and pixels.
struct reference_effect {
    std::shared_ptr<qv1::tonvane> component;
    std::shared_ptr<qv1::chost_v1> host;
    reference_effect();
    // An analysis of a frame with a warm cast, "Histogram Ready" on and the
    // given Gamma and Saturation: a state that changes every pixel.
    void analyse(int seed, float gamma = 1.2f, float saturation = 120.0f);
    std::vector<std::uint8_t> state() { return component->get_state(); }
    bool apply(std::vector<std::uint8_t> state) { return component->set_state(state, true); }
    // Event 5, as a frame set-up sends it.
    void frame_setup();
    // The plug-in's 8- and 16-bit pixel conversions around process_pixel.
    void render(const aexsim::frame& in, aexsim::frame& out);
};

// Writes the component's parameter values into the host's parameters of an
// instance, the way a saved project holds them.
void store_host_values(qv1::icomponent_v1& component, aexsim::instance& inst);

// A frame of 8 or 16 bits with a varied picture.
aexsim::frame test_frame(int width, int height, int bits, int seed);

// Bytes of the sequence data: header fields (first the tag sequence_magic)
// and state.
constexpr std::uint32_t sequence_magic = 0x61657831;
std::uint32_t magic_of(const std::vector<std::uint8_t>& flat);
std::int32_t state_size_of(const std::vector<std::uint8_t>& flat);
std::uint64_t token_of(const std::vector<std::uint8_t>& flat);
std::vector<std::uint8_t> state_of(const std::vector<std::uint8_t>& flat);
std::vector<std::uint8_t> make_flat(std::uint32_t magic, std::uint64_t token, const std::vector<std::uint8_t>& state);

// The index of a component parameter in the host's list.
int host_index(const std::string& name);

} // namespace aextest
