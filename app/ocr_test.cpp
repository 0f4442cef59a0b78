/*
 * Checks page recognition from the pure helpers up to the whole command. Hand-built PNG headers
 * exercise the limits in validate_png, and made-up lines and JSON texts exercise the ordering and
 * the answer reader without running the recognizer. The command tests drive the coroutine to its
 * end with block_on, and those that pass a rendered page go through the real recognizer, so they
 * need its "eng" language data. Expected messages are compared word for word in most cases, so a
 * changed wording in the code must be changed here too.
 */
#include "app/ocr.h"

#include "platform/runtime/block_on.h"
#include "tests/fakes/rendered_page.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon_lib::ocr;
using ampora::fakes::render_page;
using ampora::runtime::block_on;

namespace {

// A PNG signature and IHDR header of the given size, padded to `length` bytes.
std::string png_header(uint32_t width, uint32_t height, size_t length = 64)
{
    // The length is given because the literal contains zero bytes, which would otherwise end the
    // string early. The 16 bytes are the signature, the chunk length and the chunk type.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the highest byte first: 4000 becomes 00 00 0f a0.
    for (uint32_t value : { width, height }) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    // The maximum keeps the 24 header bytes even for a smaller length. The checksum place is left
    // zero, so this is enough for the header checks but is not a decodable picture.
    bytes.resize(std::max(length, bytes.size()), '\0');
    return bytes;
}

ampora::shell::InvokeBody page_body(std::string bytes)
{
    ampora::shell::InvokeBody body;
    body.body = ampora::shell::Bytes { std::move(bytes) };
    return body;
}

// Width and height are fixed because the ordering looks only at left and top.
OcrLine line(std::string text, double left, double top)
{
    return OcrLine { std::move(text), { left, top, 0.1, 0.01 } };
}

std::vector<std::string> texts(const std::vector<OcrLine>& lines)
{
    std::vector<std::string> result;
    for (auto& line : lines)
        result.push_back(line.text);
    return result;
}

}

TEST(OcrPicture, HeaderChecksInTheirOrder)
{
    struct Case {
        // On success the expected text is the height in decimal, otherwise the error message, so
        // one column serves both outcomes.
        const char* what;
        std::string bytes;
        std::string expected;
    };
    std::string jpeg("\xff\xd8\xff\xe0\0\x10JFIF", 10);
    // Padded beyond 33 bytes so that the refusal comes from the signature and not from the length.
    jpeg.resize(64, '\0');
    std::string not_ihdr = png_header(10, 10);
    // The chunk type starts at offset 12, after the 8-byte signature and the 4-byte chunk length.
    not_ihdr.replace(12, 4, "IDAT");
    // Limits are tested in pairs on both sides of the edge: 4000 by 2000 is exactly 8,000,000
    // pixels and passes, while 4000 by 2001 is 8,004,000 and fails.
    const Case cases[] = {
        { "body over 32 MiB", png_header(10, 10, 33'554'433), "The OCR page image is too large" },
        { "body of exactly 32 MiB", png_header(10, 10, 33'554'432), "10" },
        { "32 bytes", png_header(10, 10, 32), "The OCR page image must be a PNG" },
        { "33 bytes", png_header(10, 10, 33), "10" },
        { "a JPEG", jpeg, "The OCR page image must be a PNG" },
        { "first chunk not IHDR", not_ihdr, "The OCR page image must be a PNG" },
        { "zero width", png_header(0, 10), "The OCR page image has invalid dimensions" },
        { "zero height", png_header(10, 0), "The OCR page image has invalid dimensions" },
        { "8,000,000 pixels", png_header(4000, 2000), "2000" },
        { "one row more", png_header(4000, 2001), "The OCR page image is too large" },
        { "16,384 wide", png_header(16384, 1), "1" },
        { "16,385 wide", png_header(16385, 1), "The OCR page image is too large" },
        { "16,385 high", png_header(1, 16385), "The OCR page image is too large" },
    };
    for (auto& c : cases) {
        auto height = native::validate_png(c.bytes);
        EXPECT_EQ(height ? std::to_string(*height) : height.error().message, c.expected) << c.what;
    }
}

TEST(OcrReadingOrder, LinesWithinOnePixelOfTheGroupsFirstLineGoLeftToRight)
{
    // The page is 1000 pixels high, so one pixel is 0.001.
    std::vector<OcrLine> lines {
        line("below", 0.1, 0.2),
        line("right", 0.6, 0.1),
        line("left", 0.1, 0.1008),
        line("middle", 0.3, 0.101),
        line("next row", 0.05, 0.1015),
    };
    // The first row starts at top 0.1 and reaches to 0.101, which takes in "middle" but not "next
    // row" at 0.1015. That line is within a pixel of "middle" and furthest left, so it would come
    // first if the reach moved along.
    native::reading_order(lines, 1000);
    EXPECT_EQ(texts(lines), (std::vector<std::string> { "left", "middle", "right", "next row", "below" }));
}

TEST(OcrReadingOrder, RecognizerOutputForms)
{
    auto lines = native::read_native_output(R"([{"text":"a","box":[0.1,0.2,0.3,0.4]}])");
    ASSERT_TRUE(lines);
    auto& read = std::get<std::vector<OcrLine>>(*lines);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].to_json().dump(), R"({"text":"a","box":[0.1,0.2,0.3,0.4]})");

    // An error object counts as a successful read and arrives as the other alternative.
    auto error = native::read_native_output(R"({"error":"Text recognition failed"})");
    ASSERT_TRUE(error);
    EXPECT_EQ(std::get<native::NativeError>(*error).error, "Text recognition failed");

    // An object without "error", a box of three numbers and a bare number are valid JSON of the
    // wrong shape, so they share one message.
    for (auto text : { R"({"lines":[]})", R"([{"text":"a","box":[1,2,3]}])", "42" }) {
        auto refused = native::read_native_output(text);
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(refused.error().message, "data did not match any variant of untagged enum NativeOutput");
    }
    // Broken JSON fails in the parser with its own message, so only the failure is checked.
    EXPECT_FALSE(native::read_native_output("[1,"));
}

TEST(OcrCommand, ARequestWithoutRawBytesIsRefused)
{
    // The temporary request lives until the end of this statement, which covers the coroutine that
    // refers to it.
    auto answer = block_on(recognize_pdf_page(ampora::shell::InvokeBody {}, Settings {}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "Missing OCR page image");
}

TEST(OcrCommand, RecognisesTheWordsOfARenderedPageInReadingOrder)
{
    // The lower line is listed first, so the expected order follows the position on the page and
    // not the order of drawing.
    auto page
        = render_page({ { "+60+300", "Day-ahead prices fell sharply" }, { "+60+120", "Norwegian gas storage rose" } });
    auto lines = block_on(recognize_pdf_page(page_body(page), Settings {}));
    ASSERT_TRUE(lines) << lines.error().message;
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].text, "Norwegian gas storage rose");
    EXPECT_EQ((*lines)[1].text, "Day-ahead prices fell sharply");
    for (auto& line : *lines) {
        auto [left, top, width, height] = line.box;
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_LE(left + width, 1.0);
        EXPECT_LE(top + height, 1.0);
        // The text was placed 60 pixels in from the left of a 1000-pixel page.
        EXPECT_NEAR(left, 0.06, 0.02);
    }
    // Baselines at 120 and 300 of 400 pixels: the boxes end just above them.
    EXPECT_NEAR((*lines)[0].box[1] + (*lines)[0].box[3], 0.3, 0.03);
    EXPECT_NEAR((*lines)[1].box[1] + (*lines)[1].box[3], 0.75, 0.03);
}

TEST(OcrCommand, ABlankPageAnswersNoLinesAndADamagedPictureIsNotRead)
{
    // No text is a success with an empty list, not an error.
    auto blank = block_on(recognize_pdf_page(page_body(render_page({})), Settings {}));
    ASSERT_TRUE(blank) << blank.error().message;
    EXPECT_TRUE(blank->empty());

    auto damaged = render_page({ { "+60+120", "Damaged" } });
    // The damage starts behind the 33 bytes of signature and IHDR, so validate_png accepts the
    // picture and the failure has to come from the recognizer.
    for (size_t i = 40; i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(i * 7);
    auto answer = block_on(recognize_pdf_page(page_body(damaged), Settings {}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "The OCR page image could not be read");
}

TEST(OcrCommand, AMissingLanguageIsAClearError)
{
    auto answer = block_on(recognize_pdf_page(page_body(render_page({})), Settings { "xxx" }));
    ASSERT_FALSE(answer);
    // Only the quoted language name is looked for, which leaves the rest of the wording free.
    EXPECT_NE(answer.error().message.find("\"xxx\""), std::string::npos) << answer.error().message;
}
