// PNG signature and IHDR header.
#include "platform/image/png_header.h"

namespace ampora::image {

namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
// Length 13, type IHDR: the chunk every PNG must begin with.
constexpr std::string_view ihdr_header("\0\0\0\x0dIHDR", 8);

uint32_t big_endian(std::string_view bytes, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

}

bool has_png_signature(std::string_view bytes) { return bytes.starts_with(signature); }

std::optional<PngSize> png_header_size(std::string_view bytes)
{
    if (bytes.size() < 24 || !has_png_signature(bytes) || bytes.substr(8, 8) != ihdr_header)
        return std::nullopt;
    return PngSize { big_endian(bytes, 16), big_endian(bytes, 20) };
}

}
