// What the first bytes of a PNG file say, read without decoding anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ampora::image {

// Whether the bytes begin with the 8-byte PNG signature 89 50 4E 47 0D 0A 1A 0A.
[[nodiscard]] bool has_png_signature(std::string_view bytes);

struct PngSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The width and height of the IHDR chunk, when the bytes begin with the PNG signature followed
// by the header of a 13-byte IHDR chunk and hold at least 24 bytes.
[[nodiscard]] std::optional<PngSize> png_header_size(std::string_view bytes);

}
