// Item enumeration: ids that follow files across renames and moves, the item text cache, the
// item objects and the project index written back.
#include "library/store/enumeration.h"

#include "library/files/document_type.h"
#include "library/store/capture_item_id.h"
#include "library/store/entry_properties.h"
#include "library/store/first_by_key.h"
#include "library/store/item_names.h"
#include "library/store/library.h"
#include "library/store/snapshot_json.h"
#include "library/store/validators.h"
#include "platform/runtime/allocator.h"
#include "platform/text/utf8.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <unordered_map>

namespace quillon_lib::library::store {

using ampora::fail;
namespace json = ampora::json;

namespace {

constexpr uint64_t excerpt_bytes = 64'000;
constexpr size_t excerpt_characters = 16'000;

std::string_view top_folder(std::string_view path) { return path.substr(0, path.find('/')); }

// The capture files the catalogue writes and reads itself: dozens a capture, one capture a day,
// each a long JSON text. Their excerpts would be most of the listing and of what the program
// keeps, so the listing leaves them out and the page reads such a file when it shows one. Such a
// file is known by its item id, the one its path names, which only the energy project's captures
// hold: anything else under a Captures folder, in any project, keeps its excerpt.
bool excerpt_omitted(const ScannedFile& file, const std::string& id)
{
    return file.kind == "source" && holds_own_capture_id(file.path, id);
}

// Whether the folder that held `path` is gone as a whole, rather than the one file: the top folders
// are always there once a walk succeeds, so only a subfolder can be missing.
bool folder_gone(std::string_view path, const std::vector<std::string>& sorted_folders)
{
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.find('/') == slash)
        return false;
    return !std::binary_search(sorted_folders.begin(), sorted_folders.end(), path.substr(0, slash));
}

Entry::Seen seen_now(const ScannedFile& file) { return { file.status.size, file.status.modified.seconds }; }

// An entry kept while its folder was away passes to the file now at its path only when that is the
// same file come back: the same size and modification time, as a copy that keeps times has. A file
// of another identity at the path of an entry whose folder is there is the same file rewritten.
bool may_take_place(const Entry& entry, const ScannedFile& file)
{
    return !entry.away || (entry.seen && *entry.seen == seen_now(file));
}

enum class Away { Kept, Marked, TooLong };

// Whether an entry whose folder is gone stays: marked with the time its folder was first found
// gone, then kept for `away_days`.
Away away_state(Entry& entry, std::chrono::system_clock::time_point now)
{
    if (entry.away) {
        if (auto since = ampora::utc::parse_rfc3339(*entry.away))
            return now - *since > std::chrono::days(away_days) ? Away::TooLong : Away::Kept;
    }
    // A mark that does not read as a time is made again.
    entry.away = ampora::utc::format_rfc3339(now);
    return Away::Marked;
}

bool is_text_item(const ScannedFile& file)
{
    if (file.kind == "chat")
        return true;
    if (file.kind == "deliverable")
        return note_text(file.path) || sheet_file(file.path) || visualization_file(file.path);
    return source_text(file.path);
}

std::string deliverable_format(const std::string& path, const EntryProperties& properties)
{
    if (visualization_file(path))
        return "Visualization";
    if (sheet_file(path))
        return "Sheet";
    std::string extension = ext(path);
    if (extension == "HTML" || extension == "HTM")
        return "HTML";
    const std::string* stored = properties.format;
    if (stored && *stored != "Visualization" && *stored != "Sheet")
        return *stored;
    if (note_text(path))
        return "Note";
    return extension;
}

// What a source item shows of its entry, decided once for the item made as a value and for the
// item written straight into the listing's text: a classification, extent and status stored for an
// older revision by the model do not stand for the file now. Null where the item shows its own.
struct SourceShown {
    const Value* classification = nullptr;
    const std::string* extent = nullptr;
    const std::string* status = nullptr;
};

SourceShown source_shown(const ScannedFile& file, const EntryProperties& properties)
{
    SourceShown shown;
    const std::string* preview_revision = properties.preview_revision;
    bool stale = preview_revision && *preview_revision != file.revision;
    if (const Value* stored = properties.classification) {
        const std::string* origin = properties.classification_origin;
        if (!(stale && origin && *origin == "model"))
            shown.classification = stored;
    }
    const std::string* extent = properties.extent;
    shown.extent = extent && !stale ? extent : nullptr;
    shown.status = properties.status;
    return shown;
}

std::string size_extent(const ScannedFile& file) { return std::to_string(file.status.size) + " bytes"; }

constexpr std::string_view stored_status = "Stored";

std::string_view item_title(const ScannedFile& file, const EntryProperties& properties)
{
    const std::string* stored = properties.title;
    return stored ? std::string_view(*stored) : file_name(file.path);
}

const Value* deliverable_sources(const Entry& entry)
{
    const Value* sources = object_member(entry.edit, "sources");
    return sources && sources->is_array() ? sources : nullptr;
}

// Fills the listed item in place; which members count depends on its kind.
void fill_item(SnapshotItem& item, const ScannedFile& file, const std::string& id, const std::string& project_id,
    const Entry& entry, const EntryProperties& properties, std::string body)
{
    item.body = std::move(body);
    item.id = id;
    item.kind = file.kind;
    item.project = project_id;
    item.title = item_title(file, properties);
    if (file.kind == "source") {
        const SourceShown shown = source_shown(file, properties);
        if (shown.classification)
            item.classification = json::sorted(*shown.classification);
        item.extent = shown.extent ? *shown.extent : size_extent(file);
        item.format = ext(file.path);
        item.status = shown.status ? *shown.status : std::string(stored_status);
    } else if (file.kind == "deliverable") {
        if (const Value* created = properties.created_at)
            item.created_at = json::sorted(*created);
        item.format = deliverable_format(file.path, properties);
        item.modified_at = file.modified;
        const Value* sources = deliverable_sources(entry);
        item.sources = sources ? json::sorted(*sources) : Value::array();
    }
}

// The item fill_item makes, written as its append_json writes it, without making the item: a large
// library's listing writes hundreds of thousands.
void append_item(std::string& out, const ScannedFile& file, const std::string& id, const std::string& project_id,
    const Entry& entry, const EntryProperties& properties, std::string_view body, bool body_omitted)
{
    ItemText item { .body = body, .body_omitted = body_omitted, .id = id, .kind = file.kind, .project = project_id };
    item.title = item_title(file, properties);
    std::string format;
    std::string extent;
    if (file.kind == "source") {
        const SourceShown shown = source_shown(file, properties);
        item.classification = shown.classification;
        if (!shown.extent)
            extent = size_extent(file);
        item.extent = shown.extent ? std::string_view(*shown.extent) : std::string_view(extent);
        format = ext(file.path);
        item.status = shown.status ? std::string_view(*shown.status) : stored_status;
    } else if (file.kind == "deliverable") {
        item.created_at = properties.created_at;
        format = deliverable_format(file.path, properties);
        if (file.modified)
            item.modified_at = *file.modified;
        item.sources = deliverable_sources(entry);
    }
    item.format = format;
    item.append_json(out);
}

// The body of an item that is not read as text: a preview stored for this very revision.
std::string preview_body(const ScannedFile& file, const EntryProperties& properties)
{
    const std::string* revision = properties.preview_revision;
    const std::string* preview = properties.preview;
    if (revision && preview && *revision == file.revision)
        return *preview;
    return "";
}

}

ampora::Result<const files::Dir*> ItemFolders::holding(std::string_view path)
{
    std::string_view folder = path.substr(0, path.rfind('/'));
    if (!m_open || folder != m_path) {
        m_open.reset();
        auto parent = TRY(m_project.parent_if_present(path));
        if (!parent)
            return nullptr;
        m_open.emplace(std::move(parent->folder));
        m_path = std::string(folder);
    }
    return &*m_open;
}

ampora::Result<std::string> read_item_text(
    const files::Dir& folder, const ScannedFile& file, const std::string& item_id)
{
    std::string_view leaf = file_name(file.path);
    if (file.kind == "source") {
        auto opened = TRY(folder.listed_file(leaf, file.status));
        auto bytes = TRY(opened.read(excerpt_bytes));
        // Most sources are short, valid text, which is its own excerpt: no copy is made of it.
        if (bytes.size() <= excerpt_characters && ampora::utf8::valid(bytes))
            return bytes;
        std::string text = ampora::utf8::lossy(bytes);
        return std::string(ampora::utf8::first_code_points(text, excerpt_characters));
    }
    if (file.status.size > editor_limit)
        return fail("This file exceeds the 8 MiB editor limit.");
    auto opened = TRY(folder.listed_file(leaf, file.status));
    auto bytes = TRY(opened.whole(leaf, editor_limit));
    if (file.kind == "chat") {
        auto session = parse(bytes);
        if (!session)
            return fail("This session contains invalid JSON.");
        if (!session->is_object())
            return fail("Unsupported session JSON.");
        (*session)["id"] = item_id;
        TRY(validate_session(*session, item_id));
        // Sessions are read through their own command; the listing carries no body for them.
        return std::string();
    }
    if (!ampora::utf8::valid(bytes))
        return fail("This document contains invalid UTF-8.");
    return bytes;
}

namespace {

// An item written as the listing's text: its id, path and revision, views of the entry and the walk.
struct ListedItem {
    const CompactString* id;
    std::string_view path;
    std::string_view revision;
};

constexpr uint32_t unlisted = UINT32_MAX;

// The texts `describe` wrote for the walk's files, let go once the listing holds what it needs of
// them: for years of captures they are tens of megabytes, written one after another, so their pages
// go back whole. Only the paths and statuses are read after, for the walk's record.
void let_descriptions_go(std::vector<ScannedFile>& files)
{
    size_t freed = 0;
    for (auto& file : files) {
        freed += file.identity.size() + file.revision.size();
        std::string().swap(file.identity);
        std::string().swap(file.revision);
        file.created.reset();
        file.modified.reset();
    }
    if (freed >= ampora::runtime::large_block_bytes)
        ampora::runtime::return_freed_memory();
}

// The paths and revisions of the listed items in ascending id order: the stored entries' ranks are
// that order already, and the few fresh entries are merged in by id. The revisions are written
// first and the walk's descriptions let go before the paths are written: the first listing of
// years of captures held them all beside its texts at the top of its memory.
void write_listed(ProjectText& out, const std::vector<ListedItem>& listed, const std::vector<Entries::iterator>& ranked,
    const std::vector<uint32_t>& listed_rank, std::vector<std::pair<const CompactString*, uint32_t>>& listed_fresh,
    std::vector<ScannedFile>& found)
{
    std::ranges::sort(listed_fresh, [](const auto& a, const auto& b) { return *a.first < *b.first; });
    size_t id_bytes = 0;
    size_t path_bytes = 0;
    size_t revision_bytes = 0;
    for (const ListedItem& item : listed) {
        id_bytes += item.id->size();
        path_bytes += item.path.size();
        revision_bytes += item.revision.size();
    }
    const auto in_id_order = [&](const auto& write) {
        auto fresh = listed_fresh.begin();
        for (size_t rank = 0; rank < ranked.size(); ++rank) {
            if (listed_rank[rank] == unlisted)
                continue;
            for (; fresh != listed_fresh.end() && *fresh->first < ranked[rank]->first; ++fresh)
                write(listed[fresh->second]);
            write(listed[listed_rank[rank]]);
        }
        for (; fresh != listed_fresh.end(); ++fresh)
            write(listed[fresh->second]);
    };
    out.revisions.reserve(listed.size(), id_bytes, revision_bytes);
    in_id_order([&](const ListedItem& item) { out.revisions.add_text(*item.id, item.revision); });
    let_descriptions_go(found);
    out.paths.reserve(listed.size(), id_bytes, path_bytes);
    in_id_order([&](const ListedItem& item) { out.paths.add_text(*item.id, item.path); });
    out.item_count = listed.size();
}

// The id a capture's file has by its path, when no entry of the library holds it: a capture file
// whose entry was lost is known again by the screens that look for it.
std::optional<std::string> own_id(const std::string& path, const Entries& previous, const Entries& entries,
    const Snapshot& snapshot, std::span<const Project> library)
{
    auto id = capture_item_id(path);
    if (!id || previous.contains(*id) || entries.contains(*id) || snapshot.paths.contains(*id))
        return std::nullopt;
    for (const Project& other : library) {
        if (other.index().entries.contains(*id))
            return std::nullopt;
    }
    return id;
}

// A large project's items text would grow by doubling, writing fresh pages for about twice its
// size and copying itself as often. Once the first items show about how long one is, room for
// all is asked for at once, a quarter more than they seem to need: room never written is never
// touched. Should the first ones be short, the text grows on by doubling from there.
void make_room_for_all(std::string& items, size_t listed, size_t files)
{
    constexpr size_t sample = 64;
    constexpr size_t room_limit = size_t(1) << 30;
    if (listed != sample || files <= 2 * sample)
        return;
    const size_t each = items.size() / listed;
    items.reserve(std::min(items.size() + (each + each / 4) * (files - listed), room_limit));
}

}

ampora::Result<void> Library::enumerate(Project& project, Snapshot& snapshot)
{
    auto scan = TRY(scan_project(project.folder()));
    return enumerate(project, scan, snapshot);
}

ampora::Result<void> Library::enumerate(
    Project& project, ProjectScan& scan, Snapshot& snapshot, std::span<const Project> library, ProjectText* written)
{
    // A file the walk found as it was keeps its description from the last enumeration.
    for (auto& file : scan.files) {
        if (file.identity.empty())
            describe(file);
    }
    const Index& index = project.index();
    // Files whose deletion is recorded but unfinished are hidden while they keep that revision.
    std::unordered_map<std::string, std::string> being_removed;
    for (const auto& removal : index.capture_removals)
        being_removed.emplace("Sources/Captures/" + removal.key + "/" + removal.name, removal.revision);
    for (const auto& removal : index.deliverable_removals)
        being_removed.emplace(removal.path, removal.revision);
    std::vector<ScannedFile> shown;
    if (!being_removed.empty()) {
        std::ranges::copy_if(scan.files, std::back_inserter(shown), [&](const ScannedFile& file) {
            auto it = being_removed.find(file.path);
            return it == being_removed.end() || it->second != file.revision;
        });
    }
    std::vector<ScannedFile>& found = being_removed.empty() ? scan.files : shown;

    // The walk keeps its folders in the order found, which the next walk is compared in.
    std::vector<std::string> folders = written ? std::vector(scan.folders) : std::move(scan.folders);
    std::sort(folders.begin(), folders.end());
    const std::vector<std::string>& listed_folders = snapshot.directories[index.id] = std::move(folders);

    // What each file may take over, worked out while the stored entries are intact: the entry with
    // its identity, else the entry at its path unless some found file has that entry's identity.
    // The stored entries stay in their map until every file is matched, each known by its rank
    // in id order, and taken ones are only marked: the new map is then built in id order at once,
    // without a lookup per file. What is not taken belonged to files that are gone.
    Entries previous = std::move(project.index().entries);
    std::vector<Entries::iterator> ranked;
    ranked.reserve(previous.size());
    struct Candidate {
        uint32_t rank = 0;
        const CompactString* id = nullptr;
    };
    struct Takeover {
        Candidate same_file;
        Candidate same_place;
    };
    std::vector<Takeover> takeovers(found.size());
    {
        std::vector<std::string_view> identities;
        std::vector<std::string_view> paths;
        identities.reserve(previous.size());
        paths.reserve(previous.size());
        for (auto stored = previous.begin(); stored != previous.end(); ++stored) {
            identities.push_back(stored->second.identity);
            paths.push_back(stored->second.path);
            ranked.push_back(stored);
        }
        const FirstByKey by_identity(identities);
        std::vector<std::string_view> found_identities;
        found_identities.reserve(found.size());
        for (const auto& file : found)
            found_identities.push_back(file.identity);
        const FirstByKey found_by_identity(found_identities);
        auto candidate = [&](std::optional<uint32_t> rank) {
            return rank ? Candidate { *rank, &ranked[*rank]->first } : Candidate {};
        };
        // The entry at a file's path is only ever taken when the entry with its identity is not
        // there to take: none has it, or an earlier file of the same identity takes it first. An
        // entry with a found file's identity is taken by no other file, nor is any made id a
        // stored one, so a file first of its identity to have an entry takes that entry.
        std::optional<FirstByKey> by_path;
        for (size_t i = 0; i < found.size(); ++i) {
            takeovers[i].same_file = candidate(by_identity.first(found[i].identity));
            if (takeovers[i].same_file.id && !found_by_identity.repeated(uint32_t(i)))
                continue;
            if (!by_path)
                by_path.emplace(paths);
            Candidate same_place = candidate(by_path->first(found[i].path));
            if (same_place.id && !found_by_identity.first(identities[same_place.rank])
                && may_take_place(ranked[same_place.rank]->second, found[i]))
                takeovers[i].same_place = same_place;
        }
    }

    ItemFolders read_folders(project.folder());
    // A first snapshot cannot size its item list from the last one; grow it by doubling.
    if (!written && snapshot.items.capacity() < snapshot.items.size() + found.size())
        snapshot.items.reserve(std::max(snapshot.items.capacity() * 2, snapshot.items.size() + found.size()));
    std::vector<bool> taken(ranked.size());
    // With `written`: each item listed, in walk order, and where the item of each stored entry's
    // rank and of each fresh entry is in that list.
    std::vector<ListedItem> listed;
    std::vector<uint32_t> listed_rank(written ? ranked.size() : 0, unlisted);
    std::vector<std::pair<const CompactString*, uint32_t>> listed_fresh;
    if (written)
        listed.reserve(found.size());
    // Entries made for files no stored entry matched; almost always none.
    Entries fresh;
    // Whether an id already belongs to a file of this walk.
    auto held = [&](const Candidate& candidate) { return taken[candidate.rank] || fresh.contains(*candidate.id); };
    auto held_id = [&](const std::string& id) {
        if (fresh.contains(id))
            return true;
        auto stored = std::lower_bound(
            ranked.begin(), ranked.end(), id, [](Entries::iterator a, const std::string& b) { return a->first < b; });
        return stored != ranked.end() && (*stored)->first == id && taken[size_t(stored - ranked.begin())];
    };
    bool changed = false;
    PropertyLookups lookups;
    for (size_t i = 0; i < found.size(); ++i) {
        ScannedFile& file = found[i];
        const Takeover& takeover = takeovers[i];
        const Candidate* stored = nullptr;
        if (takeover.same_file.id && !held(takeover.same_file))
            stored = &takeover.same_file;
        else if (takeover.same_place.id)
            stored = &takeover.same_place;
        std::string made_id;
        if (!stored) {
            if (auto own = own_id(file.path, previous, fresh, snapshot, library))
                made_id = std::move(*own);
            else
                made_id = "disk-item-" + ampora::Uuid::v4().to_string();
        }
        if (stored ? held(*stored) : held_id(made_id))
            return fail("Duplicate item ID in this library");
        // One lookup both checks the id and makes its path slot, filled in once the item is made.
        std::unordered_map<std::string, std::string>::iterator path_slot;
        if (!written) {
            bool new_path = false;
            std::tie(path_slot, new_path) = snapshot.paths.try_emplace(stored ? stored->id->str() : made_id);
            if (!new_path)
                return fail("Duplicate item ID in this library");
        }
        Entry* taken_entry = nullptr;
        const CompactString* taken_id = nullptr;
        if (stored) {
            taken[stored->rank] = true;
            taken_entry = &ranked[stored->rank]->second;
            taken_id = stored->id;
            if (written)
                listed_rank[stored->rank] = uint32_t(listed.size());
        } else {
            auto made = fresh.try_emplace(std::move(made_id),
                Entry { file.path, file.identity, Value::object(), Value::object(), seen_now(file), std::nullopt });
            taken_entry = &made.first->second;
            taken_id = &made.first->first;
            if (written)
                listed_fresh.emplace_back(taken_id, uint32_t(listed.size()));
            changed = true;
        }
        const std::string id = taken_id->str();
        Entry& entry = *taken_entry;
        if (file_name(entry.path) != file_name(file.path) && entry.meta->is_object() && entry.meta->contains("title")) {
            entry.meta.change().erase("title");
            changed = true;
        }
        if (top_folder(entry.path) != top_folder(file.path))
            m_text_cache.forget(id);
        if (entry.path != file.path || entry.identity != file.identity) {
            entry.path = file.path;
            entry.identity = file.identity;
            changed = true;
        }
        if (entry.seen != seen_now(file) || entry.away) {
            entry.seen = seen_now(file);
            entry.away.reset();
            changed = true;
        }
        if (file.kind == "deliverable" && file.created && (entry.meta->is_null() || entry.meta->is_object())
            && !object_member(entry.meta, "createdAt")) {
            Value& meta = entry.meta.change();
            if (meta.is_null())
                meta = Value::object();
            meta["createdAt"] = *file.created;
            changed = true;
        }

        // Looked up once the entry's own changes are made.
        const EntryProperties& properties = lookups.of(entry.meta);
        std::string body;
        const bool omitted = excerpt_omitted(file, id);
        if (omitted) {
            // Nothing read, and nothing kept of a text read before the file moved here.
            m_text_cache.forget(id);
        } else if (is_text_item(file)) {
            const CachedRead* cached = m_text_cache.find(id);
            if (!cached || cached->revision != file.revision) {
                auto read_text = [&]() -> ampora::Result<std::string> {
                    const files::Dir* folder = TRY(read_folders.holding(file.path));
                    if (!folder)
                        return fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
                    return read_item_text(*folder, file, id);
                };
                cached = &m_text_cache.remember(id, file.revision, read_text());
            }
            ++m_texts_listed;
            if (cached->result)
                body = *cached->result;
            else
                snapshot.issues[id] = cached->result.error().message;
        } else {
            body = preview_body(file, properties);
        }

        if (entry.edit->is_object() && !entry.edit->empty())
            snapshot.edits[id] = json::sorted(*entry.edit);
        if (written) {
            if (!written->items.empty())
                written->items += ',';
            append_item(written->items, file, id, index.id, entry, properties, body, omitted);
            if (file.openable) {
                if (!written->openable.empty())
                    written->openable += ',';
                snapshot_json::write_string(written->openable, id);
            }
            // The id's text stays where it is, in its entry's node, for as long as the index does.
            listed.push_back({ taken_id, file.path, file.revision });
            make_room_for_all(written->items, listed.size(), found.size());
            continue;
        }
        SnapshotItem& item = snapshot.items.emplace_back();
        fill_item(item, file, id, index.id, entry, properties, std::move(body));
        item.body_omitted = omitted;
        if (file.openable)
            snapshot.openable.push_back(id);
        path_slot->second = std::move(file.path);
        snapshot.revisions.emplace(id, std::move(file.revision));
    }
    if (written)
        write_listed(*written, listed, ranked, listed_rank, listed_fresh, found);

    // What is left belonged to files that are gone. An entry whose folder went as a whole stays, so
    // that a folder a sync client or a backup moves away for a while comes back with its ids,
    // titles and edits, marked with when it was first found away; a file that went on its own, or
    // whose folder stayed away too long, leaves the index.
    // Almost always every stored entry was taken and none made: the map stands as it was, where
    // moving each node into a new map rebalanced it once for every entry.
    const bool all_taken = fresh.empty() && std::ranges::all_of(taken, [](bool one) { return one; });
    Entries entries;
    std::optional<std::chrono::system_clock::time_point> now;
    if (all_taken)
        entries = std::move(previous);
    for (size_t rank = 0; rank < ranked.size() && !all_taken; ++rank) {
        auto stored = ranked[rank];
        if (taken[rank]) {
            entries.insert(entries.end(), previous.extract(stored));
        } else if (!folder_gone(stored->second.path, listed_folders) || fresh.contains(stored->first)) {
            changed = true;
        } else {
            if (!now)
                now = std::chrono::system_clock::now();
            switch (away_state(stored->second, *now)) {
            case Away::Kept:
                break;
            case Away::Marked:
                changed = true;
                break;
            case Away::TooLong:
                changed = true;
                continue;
            }
            entries.insert(entries.end(), previous.extract(stored));
        }
    }
    entries.merge(fresh);
    project.index().entries = std::move(entries);
    if (changed)
        TRY(project.persist());
    return {};
}

}
