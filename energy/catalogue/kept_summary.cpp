// Reading the catalogue entry kept in a capture's day index, and the capture when it must.
#include "energy/catalogue/kept_summary.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/saved_slice.h"
#include "energy/catalogue/stored_capture.h"
#include "platform/json/node_allocator.h"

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

namespace {

// The index file's value; none when it is missing or damaged, which is no index.
std::optional<ampora::json::Value> stored_index(const files::Dir& folder, const std::string& id)
{
    auto bytes = folder.bytes(history::date_index_name(id), history::date_index_limit);
    if (!bytes)
        return std::nullopt;
    auto value = ampora::json::read(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    return std::move(*value);
}

std::optional<SnapshotEntry> kept_entry(const ampora::json::Value& index, const std::string& id)
{
    auto kept = index.find(kept_summary_member);
    if (kept == index.end())
        return std::nullopt;
    auto entry = entry_from_value(*kept);
    // An index copied beside another capture keeps that capture's entry.
    if (!entry || entry->id != id)
        return std::nullopt;
    return entry;
}

bool made_for(const ampora::json::Value& index, const Fingerprint& print)
{
    auto revision = index.find("revision");
    return revision != index.end() && revision->is_string()
        && revision->get_ref<const std::string&>() == fingerprint_text(print);
}

}

ampora::Result<ListedCapture> entry_beside(const files::Dir& project,
    const std::unordered_map<std::string, std::string>& paths, const std::string& id,
    const std::optional<Fingerprint>& print)
{
    files::Parent parent = TRY(capture_parent(project, paths, id));
    auto index = stored_index(parent.folder, id);
    auto kept = index ? kept_entry(*index, id) : std::nullopt;
    if (kept && print && made_for(*index, *print))
        return ListedCapture { std::move(*kept), print, std::nullopt };

    files::File file = TRY(parent.folder.file(parent.leaf));
    const files::Status before = file.status();
    std::string bytes = TRY(file.whole(parent.leaf, history::capture_limit));
    auto after = files::status_of(file.fd());
    // A file that changed while it was read is listed as read, and neither kept nor indexed.
    const bool settled = after && bytes.size() == before.size && fingerprint_of(*after) == fingerprint_of(before);
    // Reading the bytes costs a small part of parsing them.
    if (kept && settled && history::made_for_bytes(*index, bytes))
        return ListedCapture { std::move(*kept), fingerprint_of(before),
            history::renamed_index_text(std::move(*index), before) };

    // The capture's values are made and freed together, a few hundred thousand of them for each of
    // years of captures: laid in a region of their own, they cost the C allocator's free lists nothing.
    ampora::json::node_memory::DocumentRegion region;
    energy_snapshot::EnergySnapshot capture = TRY(checked_capture(id, bytes));
    ListedCapture listed { summary(id, capture, false), std::nullopt, std::nullopt };
    if (settled) {
        listed.print = fingerprint_of(before);
        listed.index_text = history::index_text(id, before, bytes, capture);
    }
    return listed;
}

}
