// The ids a stored capture's files have, which follow from where the capture wrote them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::store {

inline constexpr std::string_view capture_id_prefix = "disk-item-energy-capture-";
inline constexpr std::string_view country_id_prefix = "disk-item-energy-country-";

// One file a capture writes: "Sources/Captures/<key>/Europe.json" for the capture item,
// "Sources/Captures/<key>/<CC>.json" for a country item.
struct CaptureItemPlace {
    std::string key;
    // "Europe.json" or "<CC>.json".
    std::string name;
    std::string path;
};

// Where the capture item or country item `id` was written; none for any other id.
[[nodiscard]] std::optional<CaptureItemPlace> capture_item_place(std::string_view id);
// The id of the capture file at the project-relative `path`; none for any other path.
[[nodiscard]] std::optional<std::string> capture_item_id(std::string_view path);
// Whether `id` is the id the capture file at `path` is named by, as the catalogue stored it.
[[nodiscard]] bool holds_own_capture_id(std::string_view path, std::string_view id);

}
