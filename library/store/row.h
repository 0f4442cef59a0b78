// One record of an item batch as the page or the energy catalogue sends it, and its reader.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::library::store {

// The largest original file the library stores (256 MiB).
inline constexpr uint64_t original_limit = 268'435'456;

// An original file: its name, its media type ("" when none was given) and its bytes.
struct Original {
    std::string name;
    std::string type;
    std::string bytes;

    // {"name", "type", "bytes": [0..255, ...]} as JSON text, as library_original answers it.
    [[nodiscard]] std::string json_text() const;
};

struct Row {
    ampora::json::Value item;
    // Subfolders below the kind's top folder, joined by "/"; absent or empty is the top folder.
    std::optional<std::string> folder;
    std::optional<Original> file;
    // Null counts as absent.
    std::optional<ampora::json::Value> session;
};

// Unknown members are skipped; a missing `item` or a mistyped member is refused with the
// reader's text.
[[nodiscard]] ampora::Result<Row> read_row(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<std::vector<Row>> read_rows(const ampora::json::Value& value);

}
