// Reading the catalogue entry kept in a capture's day index.
#include "energy/catalogue/kept_summary.h"

#include "energy/catalogue/history/date_index.h"

namespace quillon_lib::library::energy {

std::string fingerprint_text(const Fingerprint& print)
{
    std::string text;
    for (int64_t number : print) {
        if (!text.empty())
            text += ':';
        text += std::to_string(number);
    }
    return text;
}

std::optional<SnapshotEntry> kept_beside(const files::Dir& project,
    const std::unordered_map<std::string, std::string>& paths, const std::string& id, const Fingerprint& print)
{
    auto parent = stored_parent(project, paths, id);
    if (!parent)
        return std::nullopt;
    auto bytes = parent->folder.bytes(history::date_index_name(id), history::date_index_limit);
    if (!bytes)
        return std::nullopt;
    auto value = ampora::json::read(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    auto revision = value->find("revision");
    auto kept = value->find(kept_summary_member);
    if (revision == value->end() || !revision->is_string() || kept == value->end()
        || revision->get_ref<const std::string&>() != fingerprint_text(print))
        return std::nullopt;
    auto entry = entry_from_value(*kept);
    // An index copied beside another capture keeps that capture's entry.
    if (!entry || entry->id != id)
        return std::nullopt;
    return entry;
}

}
