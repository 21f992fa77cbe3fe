#include "ofxhost/image_io.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace ofxhost {

namespace {

struct file_closer {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

bool ends_with(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                                                   [](char a, char b) { return std::tolower(a) == b; });
}

bool read_png(const std::string& path, rgba_image& image, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read PNG " + path + ": " + png.message;
        return false;
    }
    const bool wide = (png.format & PNG_FORMAT_FLAG_LINEAR) != 0 || PNG_IMAGE_SAMPLE_COMPONENT_SIZE(png.format) == 2;
    png.format = wide ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
    if (wide) {
        // libpng's linear form would undo the file's gamma; read raw 16-bit samples instead.
        png_image_free(&png);
        file_ptr f(std::fopen(path.c_str(), "rb"));
        if (!f) {
            error = "cannot open " + path;
            return false;
        }
        png_structp rp = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(rp);
        if (setjmp(png_jmpbuf(rp))) {
            png_destroy_read_struct(&rp, &info, nullptr);
            error = "bad PNG " + path;
            return false;
        }
        png_init_io(rp, f.get());
        png_read_info(rp, info);
        png_set_expand(rp);
        png_set_gray_to_rgb(rp);
        png_set_add_alpha(rp, 0xffff, PNG_FILLER_AFTER);
        png_set_swap(rp);  // host byte order (little endian)
        png_read_update_info(rp, info);
        const int w = static_cast<int>(png_get_image_width(rp, info));
        const int h = static_cast<int>(png_get_image_height(rp, info));
        std::vector<unsigned short> buffer(static_cast<size_t>(w) * h * 4);
        std::vector<png_bytep> rows(h);
        for (int y = 0; y < h; ++y)
            rows[y] = reinterpret_cast<png_bytep>(&buffer[static_cast<size_t>(y) * w * 4]);
        png_read_image(rp, rows.data());
        png_destroy_read_struct(&rp, &info, nullptr);
        image.width = w;
        image.height = h;
        image.pixels.resize(buffer.size());
        for (size_t i = 0; i < buffer.size(); ++i)
            image.pixels[i] = buffer[i] / 65535.f;
        return true;
    }
    std::vector<unsigned char> buffer(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) {
        error = "cannot decode PNG " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        image.pixels[i] = buffer[i] / 255.f;
    return true;
}

bool read_pfm(const std::string& path, rgba_image& image, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string magic;
    int w = 0, h = 0;
    double scale = 0;
    in >> magic >> w >> h >> scale;
    in.get();
    if (!in || (magic != "PF" && magic != "Pf") || w <= 0 || h <= 0 || w > 65536 || h > 65536) {
        error = "bad PFM header in " + path;
        return false;
    }
    const int channels = magic == "PF" ? 3 : 1;
    std::vector<float> data(static_cast<size_t>(w) * h * channels);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
    if (!in) {
        error = "truncated PFM " + path;
        return false;
    }
    if (scale > 0)  // big-endian samples
        for (float& v : data) {
            unsigned char b[4];
            std::memcpy(b, &v, 4);
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
            std::memcpy(&v, b, 4);
        }
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h * 4, 1.f);
    for (int row = 0; row < h; ++row) {
        const float* src = &data[static_cast<size_t>(h - 1 - row) * w * channels];
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image.at(x, row)[c] = src[x * channels + (channels == 3 ? c : 0)];
    }
    return true;
}

} // namespace

bool read_image(const std::string& path, rgba_image& image, std::string& error)
{
    if (ends_with(path, ".pfm"))
        return read_pfm(path, image, error);
    return read_png(path, image, error);
}

bool write_png(const std::string& path, const rgba_image& image, int bits, std::string& error)
{
    file_ptr f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    png_structp wp = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(wp);
    if (setjmp(png_jmpbuf(wp))) {
        png_destroy_write_struct(&wp, &info);
        error = "PNG encoder failed for " + path;
        return false;
    }
    png_init_io(wp, f.get());
    png_set_IHDR(wp, info, image.width, image.height, bits, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(wp, info);
    const int bytes = bits == 16 ? 2 : 1;
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 4 * bytes);
    for (int y = 0; y < image.height; ++y) {
        for (int i = 0; i < image.width * 4; ++i) {
            float v = image.pixels[static_cast<size_t>(y) * image.width * 4 + i];
            v = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
            if (bytes == 2) {
                const unsigned q = static_cast<unsigned>(std::lround(v * 65535.f));
                row[i * 2] = static_cast<unsigned char>(q >> 8);  // PNG is big-endian
                row[i * 2 + 1] = static_cast<unsigned char>(q & 0xff);
            } else {
                row[i] = static_cast<unsigned char>(std::lround(v * 255.f));
            }
        }
        png_write_row(wp, row.data());
    }
    png_write_end(wp, nullptr);
    png_destroy_write_struct(&wp, &info);
    return true;
}

bool write_pfm(const std::string& path, const rgba_image& image, std::string& error)
{
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    out << "PF\n" << image.width << " " << image.height << "\n-1.0\n";
    std::vector<float> row(static_cast<size_t>(image.width) * 3);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x) * 3 + c] = image.at(x, y)[c];
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(float)));
    }
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace ofxhost
