/*
 * Checks image buffer handling: bytes per pixel for each format code, zero-filled allocation, and
 * copy_image with bottom-up, padded, borrowed, self-referencing and buffer-less sources. Borrowed
 * images wrap a vector numbered 1, 2, 3 and so on, so a memcmp against that vector shows exactly
 * which bytes were copied. owns_data tells whether an image frees its buffer, and the tests check
 * when copy_image takes ownership, reuses a buffer or gives one up.
 */
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "shared/image.h"

using namespace qv1;

namespace {

// An image over a caller's buffer, each byte numbered.
struct borrowed {
    // Declared before picture and sized in the initialiser list, so the constructor body can point
    // picture at storage that already exists.
    std::vector<std::uint8_t> bytes;
    image picture;

    borrowed(std::size_t width, std::size_t height, std::int32_t format, std::size_t row_bytes, int bottom_up)
        : bytes(row_bytes * height)
    {
        // The values are uint8_t, so they wrap: index 254 holds 255, index 255 holds 0, and the
        // pattern repeats every 256 bytes.
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
        picture.data = bytes.data();
        picture.width = width;
        picture.height = height;
        picture.row_bytes = row_bytes;
        picture.format = format;
        picture.bottom_up = bottom_up;
        // The vector owns the storage, so the image must not free it.
        picture.owns_data = false;
    }
};

} // namespace

TEST(Image, BytesPerPixelOfEveryFormat)
{
    // Indexed by format + 1, so the code -1 and the code 7 just past the last format both give 0
    // bytes.
    const std::size_t expected[] = {0, 4, 8, 8, 16, 4, 8, 16};
    for (std::int32_t format = -1; format <= 6; ++format)
        EXPECT_EQ(image_bytes_per_pixel(format), expected[format + 1]) << format;
    EXPECT_EQ(image_bytes_per_pixel(7), 0u);
}

TEST(Image, AllocateGivesZeroFilledOwnedBuffersForEveryFormat)
{
    for (std::int32_t format = 0; format <= 6; ++format) {
        image picture;
        picture.allocate(5, 3, format);
        ASSERT_NE(picture.data, nullptr);
        EXPECT_TRUE(picture.owns_data);
        // Allocation packs rows with no padding, for example 5 pixels of 4 bytes give 20 row
        // bytes.
        EXPECT_EQ(picture.row_bytes, 5 * image_bytes_per_pixel(format));
        const auto* bytes = static_cast<const std::uint8_t*>(picture.data);
        for (std::size_t i = 0; i < picture.row_bytes * 3; ++i)
            ASSERT_EQ(bytes[i], 0) << format;
    }
}

TEST(CopyImage, BottomUpSourceIntoEmptyImage)
{
    // 3 pixels of 4 bytes give 12 row bytes, with no padding; the last argument marks the rows as
    // stored bottom-up.
    borrowed source(3, 2, image_format_argb8, 12, 1);
    image destination;
    copy_image(destination, source.picture);
    EXPECT_TRUE(destination.owns_data);
    EXPECT_EQ(destination.bottom_up, 1);
    EXPECT_EQ(destination.row_bytes, 12u);
    EXPECT_EQ(destination.width, 3u);
    EXPECT_EQ(destination.height, 2u);
    EXPECT_EQ(destination.format, image_format_argb8);
    EXPECT_EQ(std::memcmp(destination.data, source.bytes.data(), 24), 0);
    // For a bottom-up image, row(0) is the last stored row: with height 2 it starts at 1 × 12 = 12
    // bytes into the buffer.
    EXPECT_EQ(destination.row(0), static_cast<std::uint8_t*>(destination.data) + 12);
}

TEST(CopyImage, NotOwnedDestinationGetsItsOwnBufferAndLeavesTheOldOneAlone)
{
    borrowed source(2, 2, image_format_rgba16, 16, 0);
    borrowed old(2, 2, image_format_rgba16, 16, 0);
    const std::vector<std::uint8_t> old_bytes = old.bytes;
    // The destination only borrowed its buffer, so copy_image allocates a fresh owned one rather
    // than writing into the caller's vector.
    copy_image(old.picture, source.picture);
    EXPECT_TRUE(old.picture.owns_data);
    EXPECT_NE(old.picture.data, old.bytes.data());
    EXPECT_EQ(old.bytes, old_bytes);
    EXPECT_EQ(std::memcmp(old.picture.data, source.bytes.data(), 32), 0);
}

TEST(CopyImage, PaddedSourceRowsAreCopiedWithoutThePadding)
{
    // Each source row starts 11 bytes after the previous one, but only the first 8 bytes of a row
    // (2 pixels of 4 bytes) are pixel data.
    borrowed source(2, 3, image_format_argb8, 11, 0);  // 8 bytes of pixels, 3 of padding
    image destination;
    copy_image(destination, source.picture);
    ASSERT_EQ(destination.row_bytes, 8u);
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_EQ(std::memcmp(destination.row(r), source.bytes.data() + r * 11, 8), 0) << r;
}

TEST(CopyImage, ReusedDestinationWithWiderRowsReadsNoMoreThanASourceRow)
{
    borrowed source(2, 2, image_format_argb8, 8, 0);
    image destination;
    destination.allocate(2, 2, image_format_argb8);
    // Same size and format, so the buffer is reused; give it wider rows.
    destination.release();
    // A hand-built owned buffer with 12-byte rows stands in for a reused one whose stride is wider
    // than the source's 8.
    destination.data = new std::uint8_t[2 * 12]();
    destination.row_bytes = 12;
    destination.owns_data = true;
    copy_image(destination, source.picture);
    // The destination keeps its 12-byte stride, so row(1) starts at byte 12, and only 8 bytes per
    // row are compared.
    EXPECT_EQ(std::memcmp(destination.row(0), source.bytes.data(), 8), 0);
    EXPECT_EQ(std::memcmp(destination.row(1), source.bytes.data() + 8, 8), 0);
}

TEST(CopyImage, OwnedBufferSharedWithTheSourceOutlivesTheCopy)
{
    image destination;
    // 4 pixels of 16 bytes give 64 row bytes, which is 64 floats over 4 rows.
    destination.allocate(4, 4, image_format_argb_float);
    auto* floats = static_cast<float*>(destination.data);
    for (int i = 0; i < 64; ++i)
        floats[i] = static_cast<float>(i);
    image view_of_it;  // reads the destination's own buffer
    view_of_it.data = destination.data;
    view_of_it.width = 4;
    view_of_it.height = 4;
    view_of_it.row_bytes = 64;
    view_of_it.format = image_format_argb_float;
    // The source reads the very buffer the destination owns, so the copy must read it before that
    // buffer is let go.
    copy_image(destination, view_of_it);
    view_of_it.data = nullptr;  // released by the copy
    ASSERT_NE(destination.data, nullptr);
    auto* copied = static_cast<float*>(destination.data);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(copied[i], static_cast<float>(i));
}

TEST(CopyImage, OntoItself)
{
    image picture;
    picture.allocate(3, 3, image_format_rgba8);
    static_cast<std::uint8_t*>(picture.data)[35] = 9;
    // Copying an image onto itself must keep both its ownership and its pixels, here the marked
    // byte.
    copy_image(picture, picture);
    EXPECT_TRUE(picture.owns_data);
    EXPECT_EQ(static_cast<std::uint8_t*>(picture.data)[35], 9);
}

TEST(CopyImage, SourceWithoutBufferGivesItsSizeAndNoCopy)
{
    image source;
    source.width = 4;
    source.height = 2;
    source.format = image_format_none;
    image destination;
    destination.allocate(1, 1, image_format_argb8);
    // A buffer-less source with no format leaves the destination without data but with the
    // source's size and format.
    copy_image(destination, source);
    EXPECT_EQ(destination.data, nullptr);
    EXPECT_EQ(destination.format, image_format_none);
    EXPECT_EQ(destination.width, 4u);

    source.format = image_format_argb8;  // a format but still no buffer
    // With a format but still no source buffer, the destination gets a zero-filled buffer of the
    // source's size.
    copy_image(destination, source);
    ASSERT_NE(destination.data, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(destination.data)[0], 0);
}

TEST(CopyImage, ManyRowsInParallel)
{
    // 1000 bottom-up rows of 64 pixels in 512 bytes, filled with the wrapping 1, 2, 3 pattern.
    borrowed source(64, 1000, image_format_argb16_deep, 512, 1);
    image destination;
    copy_image(destination, source.picture);
    EXPECT_EQ(std::memcmp(destination.data, source.bytes.data(), source.bytes.size()), 0);
    // A second copy reuses the owned buffer.
    void* buffer = destination.data;
    copy_image(destination, source.picture);
    // Same size and format as before, so the owned buffer is kept and the pointer does not change.
    EXPECT_EQ(destination.data, buffer);
}
