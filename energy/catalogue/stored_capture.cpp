// Storing a capture as library rows and reading stored and cited captures back.
#include "energy/catalogue/stored_capture.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/energy_project.h"
#include "energy/records/snapshot_json.h"
#include "energy/sources/supplemental_cells.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quillon_lib::library::energy {

namespace snap = energy_snapshot;
using ampora::fail;
using ampora::json::Value;

// 256 MiB (2^28 bytes), the most that index_stored, read_capture and read_cited_file will read of
// one capture file.
static constexpr uint64_t capture_limit = 268'435'456;

// Capture-wide values (time, sources, feed results) are repeated in each country's file, while
// supplemental readings are filtered down to the country's own code.
std::string country_file(const snap::EnergySnapshot& capture, const snap::Country& country)
{
    Value out = Value::object();
    out["capturedAt"] = capture.capturedAt;
    out["country"] = snap::to_value(country);
    // Feed results and the requested day are written together or not at all: a capture without a
    // requested day leaves out its feed results even if it has some.
    if (capture.requestedDay) {
        Value feeds = Value::array();
        for (const auto& result : capture.feedResults)
            feeds.push_back(snap::to_value(result));
        out["feedResults"] = std::move(feeds);
        out["requestedDay"] = *capture.requestedDay;
    }
    Value sources = Value::array();
    for (const auto& source : capture.sources)
        sources.push_back(snap::to_value(source));
    out["sources"] = std::move(sources);
    Value readings = Value::array();
    for (const auto& reading : capture.supplementalReadings) {
        if (snap::supplemental::in_country(reading, country.code))
            readings.push_back(snap::supplemental::to_value(reading));
    }
    // Left out when the country has no readings, unlike the sources, which are written even as an
    // empty array.
    if (!readings.empty())
        out["supplementalReadings"] = std::move(readings);
    ampora::json::TextWriter writer(ampora::json::Layout::Pretty);
    // Ordering by name makes the text independent of the order in which the members were set
    // above.
    writer.value(out, ampora::json::KeyOrder::ByName);
    return writer.take();
}

static Value row_item(std::string_view id, std::string_view project_id, std::string_view kind, std::string_view title)
{
    Value item = Value::object();
    item["id"] = id;
    item["project"] = project_id;
    item["kind"] = kind;
    item["title"] = title;
    item["body"] = "";
    if (kind == "source")
        item["status"] = "Ready";
    return item;
}

// The capture's own row comes first, and add_capture relies on that to learn the item id. For key
// K with countries DE and FR the rows are Europe.json, DE.json and FR.json, all in Captures/K, and
// a fourth for the chat when asked for.
ampora::Result<std::vector<store::Row>> capture_rows(
    std::string_view project_id, const snap::EnergySnapshot& capture, ChatRow chat)
{
    std::string key = TRY(capture_key(capture));
    std::string capture_id = std::string(capture_item_prefix) + key;
    std::string folder = "Captures/" + key;
    std::vector<store::Row> rows;
    rows.push_back({ row_item(capture_id, project_id, "source", "Europe snapshot"), folder,
        store::Original {
            "Europe.json", "application/json", snap::write_snapshot(capture, ampora::json::Layout::Pretty) },
        std::nullopt });
    for (const auto& country : capture.countries) {
        rows.push_back(
            { row_item("disk-item-energy-country-" + key + "-" + country.code, project_id, "source", country.name),
                folder, store::Original { country.code + ".json", "application/json", country_file(capture, country) },
                std::nullopt });
    }
    // The chat's id holds no capture key, so it is the same whichever capture is stored. Its row
    // has a session in place of a folder and an original file.
    if (chat == ChatRow::With) {
        Value session = Value::object();
        session["id"] = "disk-item-energy-chat";
        session["provider"] = "codex";
        session["instructions"] = "";
        session["template"] = "";
        session["attachments"] = Value::array();
        session["messages"] = Value::array();
        rows.push_back({ row_item("disk-item-energy-chat", project_id, "chat", "Energy research"), std::nullopt,
            std::nullopt, std::move(session) });
    }
    return rows;
}

// The day index goes beside the file only while that file is the one the new snapshot read.
void index_stored(const store::Library& library, std::string_view project_id, const store::Snapshot& after,
    const std::string& item_id, const snap::EnergySnapshot& capture, const DayIndexer& index_days)
{
    // Without an indexer, or when the snapshot lacks a path or a revision for the item, there is
    // nothing to index or to check the file against.
    auto path = after.paths.find(item_id);
    auto revision = after.revisions.find(item_id);
    if (!index_days || path == after.paths.end() || revision == after.revisions.end())
        return;
    auto project = project_dir(library, project_id);
    if (!project)
        return;
    auto parent = project->parent_of(path->second);
    if (!parent)
        return;
    auto file = parent->folder.file(parent->leaf);
    // The token of the opened file must equal the revision in the snapshot; otherwise the file at
    // this path is no longer the one stored, and the index would describe `capture` beside other
    // contents.
    if (!file || files::token(file->status()) != revision->second)
        return;
    // The index keeps the digest of the bytes as stored, read back from the file itself.
    auto bytes = file->read(capture_limit);
    // A length other than the status gives means the bytes and the status do not describe the same
    // file contents, so they must not go into one index.
    if (!bytes || bytes->size() != file->status().size)
        return;
    (void)index_days(parent->folder, item_id, file->status(), *bytes, capture);
}

ampora::Result<store::Snapshot> add_capture(store::Library& library, std::string_view project_id,
    const store::Snapshot& before, const snap::EnergySnapshot& capture, ChatRow chat, const DayIndexer& index_days)
{
    auto rows = TRY(capture_rows(project_id, capture, chat));
    std::string item_id = rows.front().item["id"].get<std::string>();
    store::Snapshot after = TRY(library.store_scanned_rows(rows, before));
    // Runs after the store because it needs the new snapshot's paths and revisions. It returns
    // nothing, so trouble with the index cannot turn a stored capture into a failure.
    index_stored(library, project_id, after, item_id, capture, index_days);
    return after;
}

ampora::Result<files::Parent> capture_parent(
    const files::Dir& project, const std::unordered_map<std::string, std::string>& paths, std::string_view item_id)
{
    files::ParentFolders folders(project);
    return capture_parent(folders, paths, item_id);
}

// An id without a path and a parent folder that is gone both answer NotFound; other errors from
// the folder lookup pass through unchanged.
ampora::Result<files::Parent> capture_parent(
    files::ParentFolders& folders, const std::unordered_map<std::string, std::string>& paths, std::string_view item_id)
{
    auto path = paths.find(std::string(item_id));
    if (path == paths.end())
        return fail("Unknown stored capture", ampora::ErrorKind::NotFound);
    auto parent = TRY(folders.parent_if_present(path->second));
    if (!parent)
        return fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
    return std::move(*parent);
}

ampora::Result<snap::EnergySnapshot> read_capture(
    const files::Dir& project, const std::unordered_map<std::string, std::string>& paths, std::string_view item_id)
{
    files::Parent parent = TRY(capture_parent(project, paths, item_id));
    std::string bytes = TRY(parent.folder.bytes(parent.leaf, capture_limit));
    return checked_capture(item_id, bytes);
}

// Compares whole path components, not characters: /a/Sources2/x is not within /a/Sources, though
// the text begins alike. A path shorter than the folder leaves folder components unmatched and
// gives false; the folder itself counts as within.
static bool within(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// Answers the open file rather than its path, so read_cited_file reads the very file checked here
// even if the path is replaced in between.
ampora::Result<files::File> cited_file(store::Library& library, std::string_view project_id, std::string_view item_id)
{
    if (!item_id.starts_with(capture_item_prefix))
        return fail("Expected a saved Europe snapshot.");
    auto sources = TRY(library.project_path(project_id)) / "Sources";
    auto original = TRY(library.local_original(item_id));
    if (!within(original.path, sources))
        return fail("The cited snapshot belongs to a different project.");
    return std::move(original.file);
}

// Takes the status before and after the read and accepts the bytes only when both agree, which
// stands in for holding the lock.
ampora::Result<snap::EnergySnapshot> read_cited_file(files::File file, std::string_view item_id)
{
    files::Status before = TRY(files::status_of(file.fd()));
    if (before.size > capture_limit)
        return fail("The cited snapshot exceeds the supported size.");
    // One byte past the limit shows a file that grew beyond it while being read.
    std::string bytes;
    bytes.reserve(before.size + 1);
    char piece[65536];
    while (bytes.size() <= capture_limit) {
        // With 10 bytes left to the limit this asks for at most 11, so the buffer can reach the
        // limit plus one and no further.
        size_t want = std::min<uint64_t>(sizeof piece, capture_limit + 1 - bytes.size());
        // Reading at the offset already collected lets a short or interrupted read carry on where
        // it stopped, without using the descriptor's own position.
        ssize_t n = ::pread(file.fd(), piece, want, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(std::strerror(errno));
        if (n == 0)
            break;
        bytes.append(piece, static_cast<size_t>(n));
    }
    size_t got = bytes.size();
    files::Status after = TRY(files::status_of(file.fd()));
    // The length shows a file that shrank or grew under the read; the token is compared as well
    // because a rewrite can leave the size as it was. Both give Stale, which tells this apart from
    // a read error.
    if (got != before.size || files::token(after) != files::token(before))
        return fail("The cited snapshot changed while it was being read.", ampora::ErrorKind::Stale);
    return checked_capture(item_id, bytes);
}

}
