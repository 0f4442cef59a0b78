// What the readers hand out for one item: the file's bytes with its media type, a verified open
// file with its absolute path, and a verified PDF source with the project's metadata folder.
#pragma once

#include "library/files/dir.h"
#include "platform/json/json.h"

#include <filesystem>
#include <string>

namespace quillon_lib::library::store {

// Originals are read whole up to this size.
inline constexpr uint64_t original_limit = 268'435'456;

struct Original {
    std::string name;
    std::string type;
    std::string bytes;

    // {"name", "type", "bytes": [0..255, ...]}
    [[nodiscard]] ampora::json::Value to_json() const;
};

// The media type for an item: the stored `mime` of its meta when that is a text, else the one
// its extension names.
[[nodiscard]] std::string media_type(std::string_view path, const ampora::json::Value& meta);

struct PdfSource {
    std::string name;
    files::Dir nightly;
    files::Dir folder;
    files::File file;
};

}

namespace quillon_lib::library::original_action {

// An item's file, opened after its identity matched the index.
struct LocalOriginal {
    std::filesystem::path path;
    files::File file;
};

}
