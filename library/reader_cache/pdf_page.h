// One page of extracted PDF text, as the page sends it and as the page-text cache stores it.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/json/record_reader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon_lib::library::reader_cache {

// Page numbers run from 1 to this; a PDF with more pages is not cached page by page.
inline constexpr uint32_t last_page = 20'000;

enum class PageMethod { Native, Ocr };

struct PdfLine {
    std::string text;
    // x, y, width, height as fractions of the page.
    std::array<double, 4> box {};
};

struct PdfPage {
    uint32_t number = 0;
    PageMethod method = PageMethod::Native;
    std::vector<PdfLine> lines;

    // The limits a stored page must keep: "Invalid PDF page text" or "Invalid PDF text line".
    [[nodiscard]] ampora::Result<void> validate() const;
    // {"number", "method", "lines": [{"text", "box"}]}
    [[nodiscard]] ampora::json::Value to_json() const;
};

// An object with `number`, `method` and `lines` in any order (other keys skipped), or an array of
// those three; lines likewise as {text, box} or [text, box].
[[nodiscard]] ampora::json::record::Read<PdfPage> read_page(
    const ampora::json::Value& value, const ampora::json::record::Path& at);

// The same, worded as the JSON reader's message alone, for command arguments.
[[nodiscard]] ampora::Result<PdfPage> page_argument(const ampora::json::Value& value);

}
