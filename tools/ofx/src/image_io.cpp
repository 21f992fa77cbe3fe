/*
 * Reads PNG and PFM files into a float RGBA image, and writes one back out as an 8- or 16-bit PNG
 * or as a three-channel PFM. read_image picks the reader by a case-insensitive .pfm suffix and
 * sends every other path to the PNG reader. Before allocating, each reader checks the declared
 * size against the file's length and against physical memory, and refuses sizes that neither can
 * back. libpng reports errors by longjmp back to setjmp points inside small functions that hold
 * nothing with a destructor, leaving its text in a png_reader's message buffer. read_image turns
 * allocation failures and other exceptions into the error string.
 */
#include "ofxhost/image_io.h"

#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace ofxhost {

namespace {

// Deleter for file_ptr. It closes the stream when the owning pointer goes out of scope, so every
// early return in the readers and writers releases the file.
struct file_closer {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// Compares from the end and lowers only the characters of s, so suffix must be given in lower
// case. "shot.PFM" matches ".pfm", but a suffix of ".PFM" would match nothing.
bool ends_with(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                                                   [](char a, char b) { return std::tolower(a) == b; });
}

// ---- limits ----------------------------------------------------------------

// At most what deflate packs into one byte of a file (258-byte runs at one
// bit each): a file declaring more raw bytes than this allows is lying.
constexpr std::uint64_t deflate_ratio_limit = 1032;
// What rendering one pixel of the image needs at most, in bytes: the file's
// samples, the float image, the host's source and output and the result.
constexpr std::uint64_t bytes_per_pixel_at_most = 80;

// Total RAM is the page count times the page size. If either query fails, it reports the largest
// value, and then every size passes the memory check.
std::uint64_t physical_memory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

std::string size_text(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Refuses an image that this machine could not render.
bool fits_in_memory(std::uint64_t width, std::uint64_t height, const std::string& path, std::string& error)
{
    const std::uint64_t limit = physical_memory();
    const std::uint64_t mib = 1024 * 1024;
    // Divides instead of multiplying, so width * height * 80 cannot overflow. With 17179869184
    // bytes the limit is 214748364 pixels, so a 10000-wide image may be at most 21474 rows tall. A
    // width of 0 skips the test.
    if (width != 0 && height > limit / bytes_per_pixel_at_most / width) {
        error = path + " declares " + size_text(width, height) + " pixels: rendering them needs more than the " +
                std::to_string(limit / mib) + " MiB of memory this machine has";
        return false;
    }
    return true;
}

// ---- PNG ---------------------------------------------------------------------

// libpng reports errors by longjmp. The functions that call into it hold
// nothing with a destructor, so the jump skips none; the message goes to a
// plain buffer the caller reads afterwards.
struct png_reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // on_png_error fills it with the text, truncated to 199 characters plus a terminator. It
    // starts empty, and write_png tests that to decide whether to append it.
    char message[200] = {};
};

// libpng calls this on a fatal error, with the png_reader given at creation as its error pointer.
// After saving the text, it jumps back to the setjmp in whichever of png_read_header,
// png_read_rows or png_write_all is running, and that function then returns false.
void on_png_error(png_structp png, png_const_charp text)
{
    if (auto* reader = static_cast<png_reader*>(png_get_error_ptr(png)))
        std::snprintf(reader->message, sizeof reader->message, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are dropped.
void on_png_warning(png_structp, png_const_charp) {}

struct png_header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // The depth as the file declares it. read_png sends 16 to read_png16 and any other depth to
    // read_png8.
    int bit_depth = 0;
    std::uint64_t file_row_bytes = 0;  // one row as the file stores it, unfiltered
    std::uint64_t row_bytes = 0;       // one row as read, after the transforms
};

// Creates the read and info structs with reader as the error pointer. On false the caller still
// calls png_close, which frees whichever part was made.
bool png_open(png_reader& reader)
{
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_png_error, on_png_warning);
    if (!reader.png)
        return false;
    reader.info = png_create_info_struct(reader.png);
    return reader.info != nullptr;
}

// Frees whatever png_open made and nulls both pointers, so a second call, or a call after a failed
// open, does nothing more.
void png_close(png_reader& reader)
{
    if (reader.png)
        png_destroy_read_struct(&reader.png, reader.info ? &reader.info : nullptr, nullptr);
    reader.png = nullptr;
    reader.info = nullptr;
}

// The header; 16-bit files are set up to be read as raw 16-bit RGBA in host
// byte order (libpng's linear form would undo the file's gamma).
bool png_read_header(png_reader& reader, FILE* file, png_header& header)
{
    // Returns here with a nonzero value when on_png_error jumps, leaving header partly filled.
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_init_io(reader.png, file);
    png_read_info(reader.png, reader.info);
    header.width = png_get_image_width(reader.png, reader.info);
    header.height = png_get_image_height(reader.png, reader.info);
    header.bit_depth = png_get_bit_depth(reader.png, reader.info);
    // Taken before any transform, so it measures the rows the compressed stream really holds;
    // read_png checks this against the file size.
    header.file_row_bytes = png_get_rowbytes(reader.png, reader.info);
    if (header.bit_depth == 16) {
        png_set_expand(reader.png);
        png_set_gray_to_rgb(reader.png);
        // Together these turn any 16-bit file into four 16-bit samples per pixel. Gray becomes
        // RGB, and a file without alpha gets an opaque 0xffff alpha after the colour.
        png_set_add_alpha(reader.png, 0xffff, PNG_FILLER_AFTER);
        png_set_swap(reader.png);
        // Updates the info struct, and so row_bytes below, to reflect the transforms.
        png_read_update_info(reader.png, reader.info);
    }
    header.row_bytes = png_get_rowbytes(reader.png, reader.info);
    return true;
}

// Must follow png_read_header on the same reader. rows holds one pointer per image row.
bool png_read_rows(png_reader& reader, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_image(reader.png, rows);
    png_read_end(reader.png, nullptr);
    return true;
}

// Returns 0 when stat fails, and the size checks then treat the file as empty.
std::uint64_t file_size(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Raw 16-bit samples through libpng's own reader, into a buffer sized before.
bool read_png16(png_reader& reader, const png_header& header, const std::string& path,
                rgba_image& image, std::string& error)
{
    const std::size_t width = header.width;
    const std::size_t height = header.height;
    // Confirms that the transforms gave four 16-bit samples per pixel: a 100-pixel row must be 800
    // bytes. Any other layout would not match the buffer below.
    if (header.row_bytes != width * 8) {
        error = "cannot read PNG " + path + ": unexpected row layout";
        return false;
    }
    // Each row pointer is the start of that row inside one contiguous buffer, so after reading,
    // the samples already lie in image order.
    std::vector<unsigned short> buffer(width * height * 4);
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(&buffer[y * width * 4]);
    if (!png_read_rows(reader, rows.data())) {
        error = "bad PNG " + path + ": " + reader.message;
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(buffer.size());
    // Dividing by 65535 maps 0 to 0.0 and 65535 to 1.0.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        image.pixels[i] = buffer[i] / 65535.f;
    return true;
}

// 8-bit files through libpng's simplified reader, as RGBA bytes.
bool read_png8(const std::string& path, rgba_image& image, std::string& error)
{
    // The simplified API needs a zeroed struct with version set before begin_read.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    // Opens the file again by path. read_png has already closed its own reader by now, but its
    // size checks ran first.
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read PNG " + path + ": " + png.message;
        return false;
    }
    // Asking for RGBA makes libpng convert gray, palette and missing alpha itself, so buffer holds
    // exactly width * height * 4 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(png.width) * png.height * 4);
    // A row stride of 0 lets libpng work it out from the width and format.
    if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) {
        error = "cannot decode PNG " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i)
        image.pixels[i] = buffer[i] / 255.f;
    return true;
}

// Reads the header once through the low-level API to learn the size and depth, and refuses sizes
// that the file or memory cannot back. It then decodes 16-bit data with that same reader, and
// other depths with the simplified reader after closing it.
bool read_png(const std::string& path, rgba_image& image, std::string& error)
{
    file_ptr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = "cannot read PNG " + path + ": " + std::strerror(errno);
        return false;
    }
    png_reader reader;
    png_header header;
    if (!png_open(reader)) {
        png_close(reader);
        error = "cannot read PNG " + path + ": out of memory";
        return false;
    }
    if (!png_read_header(reader, f.get(), header)) {
        error = "cannot read PNG " + path + ": " + reader.message;
        png_close(reader);
        return false;
    }
    // The declared size against the file's bytes and this machine's memory,
    // before anything of that size is allocated.
    const std::uint64_t raw = header.height * (header.file_row_bytes + 1);
    const std::uint64_t bytes = file_size(path);
    bool ok = true;
    // raw counts the filter byte that each row carries. Example: 1000 rows of 4000 bytes give raw
    // 4001000, and 4001000 / 1032 = 3876, so a file under 3876 bytes is refused without decoding.
    if (raw / deflate_ratio_limit > bytes) {
        error = path + " declares " + size_text(header.width, header.height) + " pixels, more than its " +
                std::to_string(bytes) + " bytes can hold";
        ok = false;
    } else {
        ok = fits_in_memory(header.width, header.height, path, error);
    }
    // For 16-bit files the header's reader goes on to read the rows. png_close then runs on every
    // path, before the 8-bit reader opens the file anew.
    if (ok && header.bit_depth == 16)
        ok = read_png16(reader, header, path, image, error);
    png_close(reader);
    if (ok && header.bit_depth != 16)
        ok = read_png8(path, image, error);
    return ok;
}

// ---- PFM ---------------------------------------------------------------------

bool read_pfm(const std::string& path, rgba_image& image, std::string& error)
{
    // Reads a PF (RGB) or Pf (gray) float map: a text header of magic, width, height and scale,
    // followed by raw 32-bit samples with rows stored bottom to top.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string magic;
    long long w = 0, h = 0;
    double scale = 0;
    in >> magic >> w >> h >> scale;
    // Consumes the single whitespace byte that ends the header, so tellg below points at the first
    // sample.
    in.get();
    // Refusing sides above 65536 keeps w * h * 3 and the int image sizes well within range.
    if (!in || (magic != "PF" && magic != "Pf") || w <= 0 || h <= 0 || w > 65536 || h > 65536) {
        error = "bad PFM header in " + path;
        return false;
    }
    const int channels = magic == "PF" ? 3 : 1;
    const std::uint64_t samples = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * channels;
    const std::uint64_t header_bytes = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t bytes = file_size(path);
    // The sample bytes must cover w * h * channels floats: a 2 x 2 PF file needs 48 bytes after
    // the header.
    if (bytes < header_bytes || (bytes - header_bytes) / sizeof(float) < samples) {
        error = "truncated PFM " + path + ": declares " + size_text(w, h) + " pixels, holds " +
                std::to_string(bytes > header_bytes ? bytes - header_bytes : 0) + " bytes of samples";
        return false;
    }
    if (!fits_in_memory(w, h, path, error))
        return false;
    std::vector<float> data(samples);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
    if (!in) {
        error = "truncated PFM " + path;
        return false;
    }
    // Only the sign of scale is used. A positive one means each sample's four bytes are reversed.
    if (scale > 0)  // big-endian samples
        for (float& v : data) {
            unsigned char b[4];
            std::memcpy(b, &v, 4);
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
            std::memcpy(&v, b, 4);
        }
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    // Alpha is filled with 1, since PFM has none.
    image.pixels.assign(static_cast<size_t>(w) * h * 4, 1.f);
    for (int row = 0; row < h; ++row) {
        // Output row 0 takes the file's last stored row, which flips the bottom-to-top order. A Pf
        // sample goes to all three colour channels.
        const float* src = &data[static_cast<size_t>(h - 1 - row) * w * channels];
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image.at(x, row)[c] = src[x * channels + (channels == 3 ? c : 0)];
    }
    return true;
}

} // namespace

// Catches std::bad_alloc from the buffers and any other std::exception and turns them into error,
// so callers see only a false result.
bool read_image(const std::string& path, rgba_image& image, std::string& error)
{
    try {
        if (ends_with(path, ".pfm"))
            return read_pfm(path, image, error);
        return read_png(path, image, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read " + path;
    } catch (const std::exception& e) {
        error = "cannot read " + path + ": " + e.what();
    }
    return false;
}

// The whole encoding, with nothing that has a destructor: libpng's errors
// long-jump out of it. row holds one row of the output's samples.
static bool png_write_all(png_structp wp, png_infop info, FILE* file, const rgba_image& image, int bits,
                   unsigned char* row)
{
    // Reached again, returning false, when on_png_error jumps out of any libpng call below.
    if (setjmp(png_jmpbuf(wp)))
        return false;
    png_init_io(wp, file);
    // The output is always RGBA and non-interlaced, with bits per sample.
    png_set_IHDR(wp, info, image.width, image.height, bits, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(wp, info);
    const int bytes = bits == 16 ? 2 : 1;
    for (int y = 0; y < image.height; ++y) {
        for (int i = 0; i < image.width * 4; ++i) {
            float v = image.pixels[static_cast<size_t>(y) * image.width * 4 + i];
            // NaN becomes 0 and every value is clamped to [0,1] before scaling. Example: 0.5
            // becomes 128 at 8 bits (127.5 rounds away from zero), and 32768 at 16 bits, written
            // as 0x80 then 0x00.
            v = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
            if (bytes == 2) {
                const unsigned q = static_cast<unsigned>(std::lround(v * 65535.f));
                row[i * 2] = static_cast<unsigned char>(q >> 8);  // PNG is big-endian
                row[i * 2 + 1] = static_cast<unsigned char>(q & 0xff);
            } else {
                row[i] = static_cast<unsigned char>(std::lround(v * 255.f));
            }
        }
        png_write_row(wp, row);
    }
    png_write_end(wp, nullptr);
    return true;
}

// row is sized for one output row: width * 4 samples, times 2 at 16 bits. It is allocated here
// because png_write_all may be left by longjmp.
bool write_png(const std::string& path, const rgba_image& image, int bits, std::string& error)
{
    file_ptr f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 4 * (bits == 16 ? 2 : 1));
    png_reader writer;  // its message buffer takes libpng's error text
    png_structp wp = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, on_png_error, on_png_warning);
    png_infop info = wp ? png_create_info_struct(wp) : nullptr;
    const bool ok = info && png_write_all(wp, info, f.get(), image, bits, row.data());
    // Runs whether or not encoding succeeded. info is passed only when it was created.
    png_destroy_write_struct(&wp, info ? &info : nullptr);
    if (!ok) {
        // The libpng text is appended only when on_png_error stored one.
        error = "PNG encoder failed for " + path + (writer.message[0] ? std::string(": ") + writer.message : "");
        return false;
    }
    return true;
}

// Writes a PF file with a negative scale, which read_pfm takes to mean no byte swap. Alpha is
// dropped, and rows go out from the bottom up, matching read_pfm's flip.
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
    // Checked once after all rows, since a failed write leaves the stream's fail state set.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace ofxhost
