// Lookup and Brotli decompression of embedded assets.
#include "platform/shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace ampora::shell {

// Scans the table for an exact key and decompresses a new copy on each call. An unknown path and a
// failed decompression both give nullopt.
std::optional<std::string> find_asset(std::string_view path)
{
    for (const PackedAsset& entry : packed_asset_entries()) {
        if (path != entry.key || entry.key[0] == '\0')
            continue;
        std::string out(entry.original_size, '\0');
        // Goes in as the room available and comes back as the bytes written; a count short of the
        // recorded size is refused, as the rest of `out` would be zero padding.
        size_t decoded = out.size();
        auto status = BrotliDecoderDecompress(
            entry.size, packed_asset_blob() + entry.offset, &decoded, reinterpret_cast<uint8_t*>(out.data()));
        if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.original_size)
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::string_view media_type_for(std::string_view path)
{
    struct Type {
        std::string_view extension;
        std::string_view media_type;
    };
    // Order does not matter: each extension includes its dot, so ".mjs" does not end in ".js".
    // Matching is case-sensitive, so "A.PNG" gets the fallback type.
    static constexpr Type types[] = {
        { ".html", "text/html; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" },
        { ".mjs", "text/javascript; charset=utf-8" },
        { ".css", "text/css; charset=utf-8" },
        { ".json", "application/json" },
        { ".svg", "image/svg+xml" },
        { ".png", "image/png" },
        { ".wasm", "application/wasm" },
        { ".woff2", "font/woff2" },
        { ".woff", "font/woff" },
        { ".ttf", "font/ttf" },
        { ".otf", "font/otf" },
        { ".pfb", "application/octet-stream" },
        { ".bcmap", "application/octet-stream" },
        { ".ico", "image/x-icon" },
        { ".txt", "text/plain; charset=utf-8" },
    };
    for (auto& type : types) {
        // The size test comes first because the subtraction would wrap around for a path shorter
        // than the extension.
        if (path.size() >= type.extension.size() && path.substr(path.size() - type.extension.size()) == type.extension)
            return type.media_type;
    }
    return "application/octet-stream";
}

}
