#pragma once
// A sample frame with a colour cast and a stored effect state that holds the
// engine's analysis of it, as the editor would have left it in a project.

#include "ofxhost/host_image.h"
#include "shared/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv1 {
class tonvane;
}

namespace ofxsample {

// A synthetic scene: sky, ground, a grey ramp and colour patches, washed out
// and tinted warm, as a frame that calls for correction looks.
ofxhost::rgba_image sample_frame(int width, int height);

// The effect's state blob after analysing `frame`, with "Histogram Ready" on.
std::vector<std::uint8_t> analysed_state(const ofxhost::rgba_image& frame);

// A fresh effect holding `state`, as a host's instance holds it before its
// first render; the benches measure the engine alone on it.
std::shared_ptr<qv1::tonvane> effect_with_state(std::vector<std::uint8_t> state);

// The frame's pixels in the engine's ARGB order, rows top first.
std::vector<qv1::argb_float> argb_pixels(const ofxhost::rgba_image& frame);

// Standard padded Base64, as "binaryStateParam" stores it.
std::string base64(const std::vector<std::uint8_t>& blob);

} // namespace ofxsample
