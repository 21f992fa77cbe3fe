// The test host's image reader on any file of one kind (IMAGE_EXTENSION
// chooses the reader): a file it accepts gives a whole RGBA image.

#include "fuzz_support.h"
#include "ofxhost/image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::write_scratch_file(std::string("input") + IMAGE_EXTENSION, data, size);
    ofxhost::rgba_image image;
    std::string error;
    if (ofxhost::read_image(path, image, error)) {
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            fuzz::fail("an accepted image has no pixels of its size");
    } else if (error.empty()) {
        fuzz::fail("a refused image comes without a reason");
    }
    return 0;
}
