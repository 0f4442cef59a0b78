// Reading, checking and writing one page of extracted PDF text.
#include "library/reader_cache/pdf_page.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <string_view>

namespace quillon_lib::library::reader_cache {

namespace record = ampora::json::record;
using ampora::json::Value;
using record::Path;
using record::Read;

namespace {

// Turns JSON into a PdfPage, checks a page against the size and geometry limits, and writes it
// back as JSON. Reading settles only the shape: types, array lengths and method names. A page that
// was read may therefore still break the limits until validate() has passed it. The readers nest
// from page to lines to line to box to number, each extending the path for its child, and TRY
// hands the first error straight up.
constexpr size_t most_lines = 4'096;
// This limit and the next count UTF-8 bytes, not characters. A page has room for 32 lines of full
// length: 32 * 16'384 = 524'288.
constexpr size_t line_limit = 16'384;
constexpr size_t page_text_limit = 524'288;
// Rounding in the extractor may put a box's far edge a hair past the page.
constexpr double edge_tolerance = 1.000001;

// The order is relied on by both method() and to_json(): index 0 is Native, index 1 is Ocr.
constexpr std::array<std::string_view, 2> method_names = { "native", "ocr" };

std::unexpected<record::Error> invalid_length(size_t found, std::string_view expected, const Path& at)
{
    return record::fail("invalid length " + std::to_string(found) + ", expected " + std::string(expected), at);
}

// Integers pass as well as fractions, so a box may be written as [0,0,1,1].
Read<double> number(const Value& value, const Path& at)
{
    if (!value.is_number())
        return record::invalid_type(value, "f64", at);
    return value.get<double>();
}

Read<PageMethod> method(const Value& value, const Path& at)
{
    if (!value.is_string())
        return record::invalid_type(value, "a string", at);
    const auto& text = value.get_ref<const std::string&>();
    if (text == method_names[0])
        return PageMethod::Native;
    if (text == method_names[1])
        return PageMethod::Ocr;
    return record::fail(ampora::json::unknown_variant(text, method_names), at);
}

Read<std::array<double, 4>> box(const Value& value, const Path& at)
{
    if (!value.is_array())
        return record::invalid_type(value, "an array of length 4", at);
    // Checked before the loop, which indexes exactly four elements.
    if (value.size() != 4)
        return invalid_length(value.size(), "an array of length 4", at);
    std::array<double, 4> box {};
    for (size_t i = 0; i < 4; ++i)
        box[i] = TRY(number(value[i], record::child(at, i)));
    return box;
}

Read<PdfLine> line(const Value& value, const Path& at)
{
    PdfLine line;
    // The array form goes by position, text first and then box, and must have exactly two
    // elements.
    if (value.is_array()) {
        if (value.size() != 2)
            return invalid_length(value.size(), "struct PdfLine with 2 elements", at);
        line.text = TRY(record::text(value[0], record::child(at, size_t { 0 })));
        line.box = TRY(box(value[1], record::child(at, size_t { 1 })));
        return line;
    }
    TRY(record::members(value, "struct PdfLine", at, { "text", "box" },
        [&](std::string_view key, const Value& member, const Path& path) -> Read<void> {
            if (key == "text")
                line.text = TRY(record::text(member, path));
            else if (key == "box")
                line.box = TRY(box(member, path));
            return {};
        }));
    return line;
}

Read<std::vector<PdfLine>> lines(const Value& value, const Path& at)
{
    const Value& list = *TRY(record::array(value, at));
    std::vector<PdfLine> lines;
    lines.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        lines.push_back(TRY(line(list[i], record::child(at, i))));
    return lines;
}

// Decodes whole characters, so a wide space such as U+3000, three bytes long, counts as white
// space. Malformed bytes give a negative c and count as content. An empty string never enters the
// loop and is blank.
bool blank(std::string_view text)
{
    int32_t offset = 0;
    // U8_NEXT works with 32-bit offsets. validate() tests line_limit before it calls this, so the
    // length fits.
    const auto length = static_cast<int32_t>(text.size());
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return false;
    }
    return true;
}

bool box_fits(const std::array<double, 4>& box)
{
    for (double value : box) {
        // Phrased as a negated range so that NaN, for which every comparison is false, is refused
        // too.
        if (!(value >= 0.0 && value <= 1.0))
            return false;
    }
    auto [x, y, width, height] = box;
    // The tolerance applies only to the far edges: 0.5 + 0.5000005 passes, 0.5 + 0.500002 does
    // not. A box without width or height is refused.
    return x + width <= edge_tolerance && y + height <= edge_tolerance && width != 0.0 && height != 0.0;
}

}

Read<PdfPage> read_page(const Value& value, const Path& at)
{
    PdfPage page;
    if (value.is_array()) {
        if (value.size() != 3)
            return invalid_length(value.size(), "struct PdfPage with 3 elements", at);
        page.number = TRY(record::u32(value[0], record::child(at, size_t { 0 })));
        page.method = TRY(method(value[1], record::child(at, size_t { 1 })));
        page.lines = TRY(lines(value[2], record::child(at, size_t { 2 })));
        return page;
    }
    // Keys may come in any order, and the callback does nothing with a name it does not know. It
    // does not notice an absent key either; that error comes from record::members, which is given
    // the three names.
    TRY(record::members(value, "struct PdfPage", at, { "number", "method", "lines" },
        [&](std::string_view key, const Value& member, const Path& path) -> Read<void> {
            if (key == "number")
                page.number = TRY(record::u32(member, path));
            else if (key == "method")
                page.method = TRY(method(member, path));
            else if (key == "lines")
                page.lines = TRY(lines(member, path));
            return {};
        }));
    return page;
}

// Starts from an empty path and keeps only the message, so the caller learns what was wrong but
// not where.
ampora::Result<PdfPage> page_argument(const Value& value)
{
    auto page = read_page(value, {});
    if (!page)
        return ampora::fail(page.error().message);
    return std::move(*page);
}

ampora::Result<void> PdfPage::validate() const
{
    // A default PdfPage has number 0 and so fails here. Too many lines are refused before any of
    // them is scanned.
    if (number < 1 || number > last_page || lines.size() > most_lines)
        return ampora::fail("Invalid PDF page text");
    size_t total = 0;
    for (const auto& line : lines) {
        total += line.text.size();
        // The total already includes this line, so the line that crosses the limit is the one
        // refused: 32 full lines pass and the 33rd brings the total to 540'672. The length test
        // stands first because blank() depends on it.
        if (line.text.size() > line_limit || total > page_text_limit || blank(line.text) || !box_fits(line.box))
            return ampora::fail("Invalid PDF text line");
    }
    return {};
}

Value PdfPage::to_json() const
{
    Value list = Value::array();
    for (const auto& line : lines)
        list.push_back(Value { { "text", line.text }, { "box", line.box } });
    Value page = Value::object();
    page["number"] = number;
    // Anything other than Native is written as "ocr", so a third method would need a change here
    // as well as in method_names.
    page["method"] = std::string(method_names[method == PageMethod::Native ? 0 : 1]);
    page["lines"] = std::move(list);
    return page;
}

}
