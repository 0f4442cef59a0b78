// Tests on item file names that decide an item's kind of text, without touching the disk.
#pragma once

#include <string>
#include <string_view>

namespace quillon_lib::library::store {

// Only A to Z lowered.
[[nodiscard]] std::string ascii_lower(std::string_view text);

// The last "/"-separated part of a path.
[[nodiscard]] std::string_view file_name(std::string_view path);

// The extension of the path's last part in upper case ("PDF"), or "" when it has none.
[[nodiscard]] std::string ext(std::string_view path);

// MD, MDX, TXT, HTM, HTML or MARKDOWN.
[[nodiscard]] bool note_text(std::string_view path);
// A note, or JSON, CSV, TSV or LOG.
[[nodiscard]] bool source_text(std::string_view path);
// "*.univer.json" in any letter case.
[[nodiscard]] bool sheet_file(std::string_view path);
// "*.d3.js" in any letter case.
[[nodiscard]] bool visualization_file(std::string_view path);
// A note, a sheet or a visualization.
[[nodiscard]] bool editable_document(std::string_view path);

}
