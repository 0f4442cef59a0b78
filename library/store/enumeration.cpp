// Item enumeration: ids that follow files across renames and moves, the item text cache, the
// item objects and the project index written back.
#include "library/store/enumeration.h"

#include "library/original_action/document_type.h"
#include "library/store/item_names.h"
#include "library/store/library.h"
#include "library/store/validators.h"
#include "platform/text/utf8.h"
#include "platform/time/utc.h"

#include <unordered_map>
#include <unordered_set>

namespace quillon_lib::library::store {

using ampora::fail;
namespace json = ampora::json;

namespace {

constexpr uint64_t excerpt_bytes = 64'000;
constexpr size_t excerpt_characters = 16'000;

std::optional<std::string> rfc3339_millis(const files::Timestamp& time)
{
    if (time.nanoseconds < 0 || time.nanoseconds >= 1'000'000'000)
        return std::nullopt;
    auto moment = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(time.seconds) + std::chrono::nanoseconds(time.nanoseconds)));
    return ampora::utc::format_rfc3339(moment, 3);
}

std::string_view top_folder(std::string_view path) { return path.substr(0, path.find('/')); }

bool is_text_item(const ScannedFile& file)
{
    if (file.kind == "chat")
        return true;
    if (file.kind == "deliverable")
        return note_text(file.path) || sheet_file(file.path) || visualization_file(file.path);
    return source_text(file.path);
}

const Value* member(const Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* text_member(const Value& object, const char* key)
{
    const Value* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string deliverable_format(const std::string& path, const Value& meta)
{
    if (visualization_file(path))
        return "Visualization";
    if (sheet_file(path))
        return "Sheet";
    std::string extension = ext(path);
    if (extension == "HTML" || extension == "HTM")
        return "HTML";
    const std::string* stored = text_member(meta, "format");
    if (stored && *stored != "Visualization" && *stored != "Sheet")
        return *stored;
    if (note_text(path))
        return "Note";
    return extension;
}

// Fills the listed item in place; which members count depends on its kind.
void fill_item(SnapshotItem& item, const ScannedFile& file, const std::string& id, const std::string& project_id,
    const Entry& entry, std::string body)
{
    const std::string* stored_title = text_member(entry.meta, "title");
    item.body = std::move(body);
    item.id = id;
    item.kind = file.kind;
    item.project = project_id;
    item.title = stored_title ? *stored_title : std::string(file_name(file.path));
    if (file.kind == "source") {
        const std::string* preview_revision = text_member(entry.meta, "previewRevision");
        bool stale = preview_revision && *preview_revision != file.revision;
        const std::string* status = text_member(entry.meta, "status");
        const std::string* extent = text_member(entry.meta, "extent");
        if (const Value* stored = member(entry.meta, "classification")) {
            const std::string* origin = text_member(*stored, "origin");
            if (!(stale && origin && *origin == "model"))
                item.classification = json::sorted(*stored);
        }
        item.extent = extent && !stale ? *extent : std::to_string(file.status.size) + " bytes";
        item.format = ext(file.path);
        item.status = status ? *status : std::string("Stored");
    } else if (file.kind == "deliverable") {
        if (const Value* created = member(entry.meta, "createdAt"))
            item.created_at = json::sorted(*created);
        item.format = deliverable_format(file.path, entry.meta);
        item.modified_at = file.modified;
        const Value* sources = member(entry.edit, "sources");
        item.sources = sources && sources->is_array() ? json::sorted(*sources) : Value::array();
    }
}

// The body of an item that is not read as text: a preview stored for this very revision.
std::string preview_body(const ScannedFile& file, const Entry& entry)
{
    const std::string* revision = text_member(entry.meta, "previewRevision");
    const std::string* preview = text_member(entry.meta, "preview");
    if (revision && preview && *revision == file.revision)
        return *preview;
    return "";
}

}

ampora::Result<void> walk_files(const files::Dir& folder, const std::string& prefix, std::string_view kind,
    std::vector<ScannedFile>& found, std::vector<std::string>& folders, int depth)
{
    if (depth > folder_depth_limit)
        return fail("Project exceeds 64 nested folders");
    for (const auto& entry : TRY(folder.names())) {
        if (!files::visible_name(entry.name))
            continue;
        std::string path = prefix + "/" + entry.name;
        if (entry.kind == files::EntryKind::Folder) {
            auto child = TRY(folder.sub_if_present(entry.name));
            if (!child)
                return fail("Folder " + entry.name + " no longer exists.", ampora::ErrorKind::NotFound);
            TRY(walk_files(*child, path, kind, found, folders, depth + 1));
            folders.push_back(std::move(path));
        } else if (entry.kind == files::EntryKind::File) {
            if (kind == "chat" && ext(entry.name) != "JSON")
                continue;
            // One status call on the name, never following a link: as much as opening the file
            // would tell, for a third of the system calls.
            const files::Status status = TRY(folder.entry_status(entry.name));
            if (!status.is_regular())
                continue;
            ScannedFile scanned;
            scanned.identity = files::identity(status);
            scanned.revision = files::token(status);
            if (kind == "deliverable") {
                if (status.born)
                    scanned.created = rfc3339_millis(*status.born);
                scanned.modified = rfc3339_millis(status.modified);
            }
            scanned.kind = kind;
            scanned.status = status;
            scanned.openable = original_action::document_type(ext(entry.name), status);
            scanned.path = std::move(path);
            found.push_back(std::move(scanned));
        }
    }
    return {};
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

ampora::Result<void> Library::enumerate(Project& project, Snapshot& snapshot)
{
    std::vector<ScannedFile> found;
    std::vector<std::string> folders;
    static constexpr std::pair<const char*, std::string_view> tops[] = {
        { "Sources", "source" },
        { "Sessions", "chat" },
        { "Deliverables", "deliverable" },
    };
    for (const auto& [top, kind] : tops) {
        auto folder = TRY(project.folder().sub_if_present(top));
        if (!folder)
            return fail(std::string("Folder ") + top + " no longer exists.", ampora::ErrorKind::NotFound);
        TRY(walk_files(*folder, top, kind, found, folders, 0));
    }

    const Index& index = project.index();
    // Files whose deletion is recorded but unfinished are hidden while they keep that revision.
    std::unordered_map<std::string, std::string> being_removed;
    for (const auto& removal : index.capture_removals)
        being_removed.emplace("Sources/Captures/" + removal.key + "/" + removal.name, removal.revision);
    for (const auto& removal : index.deliverable_removals)
        being_removed.emplace(removal.path, removal.revision);
    if (!being_removed.empty()) {
        std::erase_if(found, [&](const ScannedFile& file) {
            auto it = being_removed.find(file.path);
            return it != being_removed.end() && it->second == file.revision;
        });
    }

    std::sort(folders.begin(), folders.end());
    snapshot.directories[index.id] = std::move(folders);

    // What each file may take over, worked out while the stored entries are intact: the entry with
    // its identity, else the entry at its path unless some found file has that entry's identity.
    using StoredEntry = std::map<std::string, Entry>::value_type;
    struct Takeover {
        StoredEntry* same_file = nullptr;
        StoredEntry* same_place = nullptr;
    };
    std::vector<Takeover> takeovers(found.size());
    {
        std::unordered_map<std::string_view, StoredEntry*> by_identity(index.entries.size());
        std::unordered_map<std::string_view, StoredEntry*> by_path(index.entries.size());
        for (auto& stored : project.index().entries) {
            by_identity.emplace(stored.second.identity, &stored);
            by_path.emplace(stored.second.path, &stored);
        }
        std::unordered_set<std::string_view> found_identities(found.size());
        for (const auto& file : found)
            found_identities.insert(file.identity);
        for (size_t i = 0; i < found.size(); ++i) {
            if (auto same_file = by_identity.find(found[i].identity); same_file != by_identity.end())
                takeovers[i].same_file = same_file->second;
            auto same_place = by_path.find(found[i].path);
            if (same_place != by_path.end() && !found_identities.contains(same_place->second->second.identity))
                takeovers[i].same_place = same_place->second;
        }
    }

    // Entries move from the stored map to the new one; whatever is left over belonged to files
    // that are gone.
    std::map<std::string, Entry> previous = std::move(project.index().entries);
    ItemFolders read_folders(project.folder());
    // A first snapshot cannot size its item list from the last one; grow it by doubling.
    if (snapshot.items.capacity() < snapshot.items.size() + found.size())
        snapshot.items.reserve(std::max(snapshot.items.capacity() * 2, snapshot.items.size() + found.size()));
    std::map<std::string, Entry> entries;
    bool changed = false;
    // Stored entries are moved out where they stay, so the entries the takeovers point at live on.
    size_t reused = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        ScannedFile& file = found[i];
        const Takeover& takeover = takeovers[i];
        StoredEntry* stored = nullptr;
        if (takeover.same_file && !entries.contains(takeover.same_file->first))
            stored = takeover.same_file;
        else if (takeover.same_place)
            stored = takeover.same_place;
        std::string id = stored ? stored->first : "disk-item-" + ampora::Uuid::v4().to_string();
        // One lookup each both checks the id and makes its slots, filled in once the item is made.
        auto [path_slot, new_path] = snapshot.paths.try_emplace(id);
        auto [entry_slot, new_entry] = entries.try_emplace(id);
        if (!new_path || !new_entry)
            return fail("Duplicate item ID in this library");

        Entry& entry = entry_slot->second;
        if (stored) {
            entry = std::move(stored->second);
            ++reused;
        } else {
            entry = Entry { file.path, file.identity, Value::object(), Value::object() };
            changed = true;
        }
        if (file_name(entry.path) != file_name(file.path) && entry.meta.is_object() && entry.meta.erase("title") > 0)
            changed = true;
        if (top_folder(entry.path) != top_folder(file.path))
            m_text_cache.erase(id);
        if (entry.path != file.path || entry.identity != file.identity) {
            entry.path = file.path;
            entry.identity = file.identity;
            changed = true;
        }
        if (file.kind == "deliverable" && file.created && (entry.meta.is_null() || entry.meta.is_object())
            && !member(entry.meta, "createdAt")) {
            if (entry.meta.is_null())
                entry.meta = Value::object();
            entry.meta["createdAt"] = *file.created;
            changed = true;
        }

        std::string body;
        if (is_text_item(file)) {
            auto cached = m_text_cache.find(id);
            if (cached == m_text_cache.end() || cached->second.revision != file.revision) {
                auto read_text = [&]() -> ampora::Result<std::string> {
                    const files::Dir* folder = TRY(read_folders.holding(file.path));
                    if (!folder)
                        return fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
                    return read_item_text(*folder, file, id);
                };
                CachedRead read { file.revision, read_text() };
                cached = m_text_cache.insert_or_assign(id, std::move(read)).first;
            }
            if (cached->second.result)
                body = *cached->second.result;
            else
                snapshot.issues[id] = cached->second.result.error().message;
        } else {
            body = preview_body(file, entry);
        }

        fill_item(snapshot.items.emplace_back(), file, id, index.id, entry, std::move(body));
        if (file.openable)
            snapshot.openable.push_back(id);
        path_slot->second = std::move(file.path);
        snapshot.revisions.emplace(id, std::move(file.revision));
        if (entry.edit.is_object() && !entry.edit.empty())
            snapshot.edits[id] = json::sorted(entry.edit);
    }

    if (reused != previous.size())
        changed = true;
    project.index().entries = std::move(entries);
    if (changed)
        TRY(project.persist());
    return {};
}

}
