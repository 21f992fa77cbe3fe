#pragma once
// A sample frame with a colour cast and a stored effect state that holds the
// engine's analysis of it, as the editor would have left it in a project.

#include "ofxhost/host_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ofxsample {

// A synthetic scene: sky, ground, a grey ramp and colour patches, washed out
// and tinted warm, as a frame that calls for correction looks.
ofxhost::rgba_image sample_frame(int width, int height);

// The effect's state blob after analysing `frame`, with "Histogram Ready" on.
std::vector<std::uint8_t> analysed_state(const ofxhost::rgba_image& frame);

// Standard padded Base64, as "binaryStateParam" stores it.
std::string base64(const std::vector<std::uint8_t>& blob);

} // namespace ofxsample
