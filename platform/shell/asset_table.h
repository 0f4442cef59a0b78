// The page's assets, held inside the program Brotli-compressed and served from memory.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ampora::shell {

struct PackedAsset {
    const char* key;
    size_t offset;
    size_t size;
    size_t original_size;
};

// Provided by the generated asset source.
std::span<const PackedAsset> packed_asset_entries();
const unsigned char* packed_asset_blob();

// The decompressed bytes of the asset at `path` ("/index.html", "/assets/app-Ab12Cd34.js"), if any.
std::optional<std::string> find_asset(std::string_view path);

// The media type a web view expects for an asset path.
std::string_view media_type_for(std::string_view path);

}
