#pragma once
// Image files for the test host: PNG (8 or 16 bits, through libpng) and PFM.

#include "ofxhost/host_image.h"

#include <string>

namespace ofxhost {

// Reads a PNG (any colour type, expanded to RGBA) or a PFM ("PF" or "Pf").
bool read_image(const std::string& path, rgba_image& image, std::string& error);
// bits: 8 or 16. Values are clamped to 0..1 and rounded.
bool write_png(const std::string& path, const rgba_image& image, int bits, std::string& error);
// Colour PFM ("PF", little-endian, rows bottom first); alpha is not stored.
bool write_pfm(const std::string& path, const rgba_image& image, std::string& error);

} // namespace ofxhost
