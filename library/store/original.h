// What the readers hand out for one item: the file's bytes with its media type (Original, shared
// with the record writers), a verified open file with its absolute path, and a verified PDF source
// with the project's metadata folder.
#pragma once

#include "library/files/dir.h"
#include "library/store/row.h"
#include "platform/json/json.h"

#include <filesystem>
#include <string>

namespace quillon_lib::library::store {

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
