// Tests of the page-text record: its reader and its limits.
#include "library/reader_cache/pdf_page.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::reader_cache {
namespace {

using ampora::json::Value;

// Feeds literal JSON to page_argument and compares the exact error wording, then runs validate()
// on pages built directly in C++. The two tests follow the split in the code they cover: shape is
// the reader's concern, limits are the validator's. parsed() dereferences the parse result at
// once, so its argument has to be well-formed JSON; the faults under test lie in the structure,
// not the syntax.
Value parsed(const char* text) { return *ampora::json::read(text); }

TEST(PdfPageReader, AcceptsObjectsAndArraysAndWordsFailuresAsTheJsonReader)
{
    // Mixes the accepted forms in one input: keys out of order, an unknown key, one line as an
    // object with its box first and one as a bare array.
    auto page = page_argument(parsed(
        R"({"lines":[{"box":[0,0,1,1],"text":"a"},["b",[0.1,0.2,0.3,0.4]]],"extra":1,"method":"ocr","number":1})"));
    ASSERT_TRUE(page.has_value()) << page.error().message;
    EXPECT_EQ(page->number, 1u);
    EXPECT_EQ(page->method, PageMethod::Ocr);
    ASSERT_EQ(page->lines.size(), 2u);
    EXPECT_EQ(page->lines[1].text, "b");
    EXPECT_EQ(page->lines[1].box[3], 0.4);
    // Whatever form came in, the output is objects with a fixed key order. The unknown key is
    // gone, and the integers of the first box come out as 0.0 and 1.0.
    EXPECT_EQ(ampora::json::write(page->to_json()),
        R"({"number":1,"method":"ocr","lines":[{"text":"a","box":[0.0,0.0,1.0,1.0]},{"text":"b","box":[0.1,0.2,0.3,0.4]}]})");
    // A page without lines is accepted, for instance one with no text on it.
    EXPECT_TRUE(page_argument(parsed(R"([1,"ocr",[]])")).has_value());

    // Each input is paired with the full message expected. No path appears in any of them, even
    // where the fault lies deep inside a line's box.
    const std::pair<const char*, const char*> refused[] = {
        { R"({"number":1,"method":"scan","lines":[]})", "unknown variant `scan`, expected `native` or `ocr`" },
        { R"({"lines":[],"method":"ocr"})", "missing field `number`" },
        { R"({"number":1,"lines":[]})", "missing field `method`" },
        { R"({"number":-1,"method":"ocr","lines":[]})", "invalid value: integer `-1`, expected u32" },
        { R"([1,"ocr"])", "invalid length 2, expected struct PdfPage with 3 elements" },
        { R"({"number":1,"method":"ocr","lines":[{"text":"a","box":[0,0,1]}]})",
            "invalid length 3, expected an array of length 4" },
        { R"({"number":1,"method":"ocr","lines":[{"text":"a","box":[0,0,1,"1"]}]})",
            "invalid type: string \"1\", expected f64" },
        { R"("page")", "invalid type: string \"page\", expected struct PdfPage" },
    };
    for (const auto& [text, message] : refused) {
        // The word "read" matches none of the messages, so an input accepted by mistake fails the
        // comparison and is printed.
        auto read = page_argument(parsed(text));
        EXPECT_EQ(read ? "read" : read.error().message, message) << text;
    }
}

TEST(PdfPageLimits, RefuseWhatNoPageOfAPdfHolds)
{
    // Page number and line count are always valid here, so only the text or the box can cause a
    // refusal.
    auto with_line = [](std::string text, std::array<double, 4> box) {
        return PdfPage { 3, PageMethod::Native, { PdfLine { std::move(text), box } } };
    };
    struct Case {
        PdfPage page;
        // Null means the page must pass.
        const char* error;
    };
    // Limits are tested from both sides: far edges at 1.0000005 and 1.000002, lines of 16'384 and
    // 16'385 bytes, page numbers 20'000 and 20'001. The 4'097 lines are each valid, so the
    // page-level message shows that their count is what was refused.
    const Case cases[] = {
        { with_line("a", { 0.5, 0, 0.5000005, 1 }), nullptr },
        { with_line("a", { 0.5, 0, 0.500002, 1 }), "Invalid PDF text line" },
        { with_line("a", { 0, 0.5, 1, 0.500002 }), "Invalid PDF text line" },
        { with_line("a", { 0, 0, 0, 1 }), "Invalid PDF text line" },
        { with_line("a", { -0.1, 0, 0.5, 1 }), "Invalid PDF text line" },
        { with_line("a", { 0, 0, 1.5, 1 }), "Invalid PDF text line" },
        { with_line("a", { std::nan(""), 0, 0.5, 1 }), "Invalid PDF text line" },
        { with_line("   \t", { 0, 0, 1, 1 }), "Invalid PDF text line" },
        { with_line("\u3000", { 0, 0, 1, 1 }), "Invalid PDF text line" },
        { with_line("", { 0, 0, 1, 1 }), "Invalid PDF text line" },
        { with_line(std::string(16'384, 'x'), { 0, 0, 1, 1 }), nullptr },
        { with_line(std::string(16'385, 'x'), { 0, 0, 1, 1 }), "Invalid PDF text line" },
        { PdfPage { 0, PageMethod::Ocr, {} }, "Invalid PDF page text" },
        { PdfPage { 20'000, PageMethod::Ocr, {} }, nullptr },
        { PdfPage { 20'001, PageMethod::Ocr, {} }, "Invalid PDF page text" },
        { PdfPage { 1, PageMethod::Ocr, std::vector<PdfLine>(4'097, PdfLine { "a", { 0, 0, 1, 1 } }) },
            "Invalid PDF page text" },
        // 33 lines of 16 KiB pass the 512 KiB total on the last one.
        { PdfPage {
              1, PageMethod::Ocr, std::vector<PdfLine>(33, PdfLine { std::string(16'384, 'x'), { 0, 0, 1, 1 } }) },
            "Invalid PDF text line" },
    };
    // Runs by index so that a failure can name its case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto valid = cases[i].page.validate();
        // "valid" equals neither error message, so a page that passes when it should not shows up
        // as a mismatch.
        if (cases[i].error)
            EXPECT_EQ(valid ? "valid" : valid.error().message, cases[i].error) << "case " << i;
        else
            EXPECT_TRUE(valid.has_value()) << "case " << i << ": " << valid.error().message;
    }
}

}
}
