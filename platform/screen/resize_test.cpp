/*
 * Checks resizing on real files in a temporary folder: pictures are drawn with GdkPixbuf, passed
 * through resize_png, and measured from the output's PNG header. One test walks a table of shapes
 * and limits. The other feeds inputs that must be refused, expecting the same sentence each time,
 * and checks that an existing output keeps its content.
 */
#include "platform/screen/resize.h"

#include "platform/image/png_header.h"
#include "tests/support/temp_folder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

using ampora::screen::resize_png;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fs = std::filesystem;

namespace {

// Returns void because ASSERT_TRUE leaves the function with a plain return.
void write_png(const fs::path& path, int width, int height)
{
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
}

ampora::image::PngSize size_of(const fs::path& path)
{
    auto size = ampora::image::png_header_size(read_file(path));
    EXPECT_TRUE(size);
    return size.value_or(ampora::image::PngSize {});
}

}

TEST(ResizePng, ShrinksTheLargerSideKeepingTheShapeAndNeverEnlarges)
{
    TempFolder temp;
    struct Case {
        int width, height;
        uint32_t side;
        uint32_t expected_width, expected_height;
    };
    // In the second row the height sets the scale, 256 / 900, and 300 becomes 85.3, rounded to 85.
    // The third already fits and keeps its size. In the last the height would round to 0 and is
    // held at 1.
    const Case cases[] = {
        { 1000, 400, 256, 256, 102 },
        { 300, 900, 256, 85, 256 },
        { 200, 100, 256, 200, 100 },
        { 3000, 1, 1024, 1024, 1 },
    };
    int n = 0;
    for (auto& c : cases) {
        fs::path in = temp.path() / ("in" + std::to_string(n) + ".png");
        // The counter advances only here, so both names of a case share a number.
        fs::path out = temp.path() / ("out" + std::to_string(n++) + ".png");
        write_png(in, c.width, c.height);
        ASSERT_TRUE(resize_png(in, out, c.side));
        auto size = size_of(out);
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height;
        EXPECT_EQ(fs::status(out).permissions(), fs::perms(0600));
    }
}

TEST(ResizePng, PicturesItCannotReadAreOneSentence)
{
    TempFolder temp;
    write_file(temp.path() / "text.png", "not a picture");
    write_png(temp.path() / "whole.png", 50, 50);
    // A header claiming 100,000 x 100,000 pixels is refused before anything is decoded.
    std::string huge = read_file(temp.path() / "whole.png");
    // A PNG stores width and height at bytes 16 to 23, big-endian, after the signature and the
    // chunk's length and type. The explicit length of 8 is needed because the text starts with a
    // zero byte, which would end a plain C string.
    huge.replace(16, 8, std::string("\0\x01\x86\xa0\0\x01\x86\xa0", 8));
    write_file(temp.path() / "huge.png", huge);
    for (auto name : { "text.png", "huge.png", "missing.png" }) {
        auto resized = resize_png(temp.path() / name, temp.path() / (std::string("out-") + name), 256);
        ASSERT_FALSE(resized) << name;
        EXPECT_EQ(resized.error().message, "The system could not resize the screenshot.");
    }
    // The output must be a new file; nothing is written through an existing one.
    write_file(temp.path() / "taken.png", "keep");
    EXPECT_FALSE(resize_png(temp.path() / "whole.png", temp.path() / "taken.png", 10));
    EXPECT_EQ(read_file(temp.path() / "taken.png"), "keep");
}
