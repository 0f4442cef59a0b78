// Mapping between a stored capture's item ids and the paths of its files.
#include "library/store/capture_item_id.h"

#include "library/store/removal_records.h"

namespace quillon_lib::library::store {

namespace {

// Translates between a capture file's item id and its project-relative path. capture_item_place
// takes an id apart and builds the path, while capture_item_id and holds_own_capture_id both start
// from capture_path, which accepts only a valid key followed by Europe.json or a two-letter
// country file.
constexpr std::string_view captures_folder = "Sources/Captures/";
constexpr std::string_view europe_name = "Europe.json";

bool country_code(std::string_view code)
{
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

}

std::optional<CaptureItemPlace> capture_item_place(std::string_view id)
{
    std::string key;
    std::string name;
    if (id.starts_with(capture_id_prefix)) {
        key = id.substr(capture_id_prefix.size());
        name = europe_name;
    } else if (id.starts_with(country_id_prefix) && id.size() > country_id_prefix.size() + 3
        && id[id.size() - 3] == '-') {
        // The last three characters are the dash and the country code; the size check above leaves
        // at least one character for the key. The key itself is not validated here, so
        // delete_captures compares it with keys already checked.
        key = id.substr(country_id_prefix.size(), id.size() - country_id_prefix.size() - 3);
        name = id.substr(id.size() - 2);
        if (!country_code(name))
            return std::nullopt;
        name += ".json";
    } else {
        return std::nullopt;
    }
    std::string path = std::string(captures_folder) + key + "/" + name;
    return CaptureItemPlace { std::move(key), std::move(name), std::move(path) };
}

namespace {

// The key and the country code (empty for Europe.json) of a capture file's path.
struct CapturePath {
    std::string_view key;
    std::string_view country;
};

// The views returned point into `path`, which must outlive them. A deeper path fails, as its name
// would still hold a slash.
std::optional<CapturePath> capture_path(std::string_view path)
{
    if (!path.starts_with(captures_folder))
        return std::nullopt;
    std::string_view rest = path.substr(captures_folder.size());
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view key = rest.substr(0, slash);
    std::string_view name = rest.substr(slash + 1);
    if (!capture_deletion::key_valid(key))
        return std::nullopt;
    if (name == europe_name)
        return CapturePath { key, {} };
    if (name.size() == 7 && name.ends_with(".json") && country_code(name.substr(0, 2)))
        return CapturePath { key, name.substr(0, 2) };
    return std::nullopt;
}

}

std::optional<std::string> capture_item_id(std::string_view path)
{
    auto place = capture_path(path);
    if (!place)
        return std::nullopt;
    if (place->country.empty())
        return std::string(capture_id_prefix) + std::string(place->key);
    return std::string(country_id_prefix) + std::string(place->key) + "-" + std::string(place->country);
}

bool holds_own_capture_id(std::string_view path, std::string_view id)
{
    auto place = capture_path(path);
    if (!place)
        return false;
    if (place->country.empty())
        return id.size() == capture_id_prefix.size() + place->key.size() && id.starts_with(capture_id_prefix)
            && id.ends_with(place->key);
    // Compares piece by piece without building the id. The exact size makes the pieces cover all
    // of it: 25 for the prefix, 30 for a key like 2026-03-01T06-30-00.000000000Z and 3 for "-DE"
    // give 58.
    return id.size() == country_id_prefix.size() + place->key.size() + 3 && id.starts_with(country_id_prefix)
        && id.substr(country_id_prefix.size(), place->key.size()) == place->key && id.ends_with(place->country)
        && id[id.size() - 3] == '-';
}

}
