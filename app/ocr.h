// Text recognition of PDF page pictures: the picture checks, one recognition at a time in
// arrival order, and the recognised lines in reading order.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/shell/invoke.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ampora::shell {
class Application;
}

namespace quillon_lib::ocr {

// One recognised line: its text and its box [left, top, width, height] relative to the page
// picture (width and height 1.0, origin top-left).
struct OcrLine {
    std::string text;
    std::array<double, 4> box {};

    ampora::json::Value to_json() const;
};

struct Settings {
    // Tesseract language names joined by "+", from AMPORA_OCR_LANGUAGES (default "eng").
    std::string languages = "eng";

    static Settings from_environment();
};

namespace native {

// The recognizer's answer: its lines, or its own error text.
struct NativeError {
    std::string error;
};
using NativeOutput = std::variant<std::vector<OcrLine>, NativeError>;

// Reads the recognizer's JSON text; the reason names what did not fit.
[[nodiscard]] ampora::Result<NativeOutput> read_native_output(std::string_view text);

// Checks the picture's size and PNG header; answers its height in pixels.
[[nodiscard]] ampora::Result<uint32_t> validate_png(std::string_view bytes);

// Puts lines in reading order: top to bottom, and left to right among lines whose tops lie
// within one pixel of the first line of their group.
void reading_order(std::vector<OcrLine>& lines, uint32_t height);

// Runs the recognizer on the picture and answers its lines in reading order. Blocking.
[[nodiscard]] ampora::Result<std::vector<OcrLine>> recognize(
    std::string_view bytes, uint32_t height, const Settings& settings);

}

// The command body: checks the request, waits for the one recognition slot in arrival order and
// recognises on the blocking pool.
boost::asio::awaitable<ampora::Result<std::vector<OcrLine>>> recognize_pdf_page(
    const ampora::shell::InvokeBody& request, Settings settings);

}
