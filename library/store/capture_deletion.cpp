// Deleting stored energy captures: every id is checked first, the captures are marked deleted and
// the removal records written, and only then are the files the captures generated removed.
#include "library/store/capture_item_id.h"
#include "library/store/generated_file.h"
#include "library/store/library.h"

namespace quillon_lib::library::store {

using ampora::fail;
using capture_deletion::CaptureFile;

static constexpr const char* unknown_capture = "Unknown stored energy snapshot";

// The mark needs an object to live in: an edit of any other kind cannot carry it, so such an
// entry is no capture this program can manage.
static bool markable(const Value& edit) { return edit.is_null() || edit.is_object(); }

static bool marked(const Value& edit, const char* mark)
{
    if (!edit.is_object())
        return false;
    auto it = edit.find(mark);
    return it != edit.end() && it->is_boolean() && it->get<bool>();
}

static void set_mark(Value& edit, const char* mark, bool value)
{
    if (edit.is_null())
        edit = Value::object();
    edit[mark] = value;
}

// A capture item of the project, stored under Sources and not deleted already.
static Result<std::string> capture_key_of(const Index& index, std::string_view id)
{
    if (!id.starts_with(capture_id_prefix))
        return fail(unknown_capture, ampora::ErrorKind::NotFound);
    std::string key(id.substr(capture_id_prefix.size()));
    auto entry = index.entries.find(std::string(id));
    if (!capture_deletion::key_valid(key) || entry == index.entries.end() || !entry->second.path.starts_with("Sources/")
        || !markable(entry->second.edit) || marked(entry->second.edit, "energyDeleted"))
        return fail(unknown_capture, ampora::ErrorKind::NotFound);
    return key;
}

// The file an entry stands for when it is the capture item or a country item of a capture being
// deleted, at exactly the path the capture wrote it to.
static std::optional<CaptureFile> candidate(std::string_view id, const Entry& entry, const std::set<std::string>& keys)
{
    auto place = capture_item_place(id);
    if (!place || !keys.contains(place->key) || entry.path != place->path)
        return std::nullopt;
    return CaptureFile { std::move(place->name), std::move(place->path), std::string(id), std::move(place->key) };
}

static capture_deletion::Removal removal_of(const std::string& key, std::string name, const files::Status& status)
{
    return { key, std::move(name), files::token(status), ampora::Uuid::v4() };
}

Result<void> Library::delete_captures(std::string_view project_id, const std::vector<std::string>& ids,
    std::string_view open_id, std::string_view bundled_id)
{
    if (ids.empty())
        return fail("Choose a saved snapshot.");
    std::vector<Project> projects = TRY(this->projects());
    auto found = std::ranges::find_if(projects, [&](const Project& p) { return p.index().id == project_id; });
    if (found == projects.end())
        return fail("Unknown project", ampora::ErrorKind::NotFound);
    Project& project = *found;

    std::set<std::string> keys;
    for (const auto& id : ids) {
        std::string key = TRY(capture_key_of(project.index(), id));
        if (id == open_id)
            return fail("Open a different snapshot before deleting this one.");
        if (id == bundled_id)
            return fail("Ampora keeps the bundled snapshot for offline startup.");
        keys.insert(std::move(key));
    }

    std::vector<CaptureFile> files;
    for (const auto& [id, entry] : project.index().entries) {
        if (auto file = candidate(id, entry, keys))
            files.push_back(std::move(*file));
    }
    std::set<size_t> cited = TRY(capture_deletion::references(projects, files));

    Index index = project.index();
    for (const auto& id : ids)
        set_mark(index.entries.at(id).edit.change(), "energyDeleted", true);

    for (size_t at = 0; at < files.size(); ++at) {
        const CaptureFile& file = files[at];
        auto parent = TRY(project.folder().parent_if_present(file.path));
        if (!parent)
            return fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
        auto opened = TRY(parent->folder.file(parent->leaf));
        if (files::identity(opened.status()) != index.entries.at(file.id).identity)
            return fail("The snapshot changed. Refresh Snapshots and try again.", ampora::ErrorKind::Stale);
        if (!capture_deletion::generated_file(opened, file))
            continue;
        if (file.name == "Europe.json") {
            // The day index belongs to no item; it goes with the capture unless it is linked
            // elsewhere, and any trouble with it only leaves it in place.
            std::string day_index = ".history-days-v1-" + file.id + ".json";
            if (auto days = parent->folder.file(day_index); days && days->status().links == 1)
                index.capture_removals.push_back(removal_of(file.key, day_index, days->status()));
        }
        if (!cited.contains(at) && opened.status().links == 1) {
            index.capture_removals.push_back(removal_of(file.key, file.name, opened.status()));
            index.entries.erase(file.id);
        }
    }

    // The marks and records are on disk before any file is touched, so a crash from here on is
    // finished by the next open of the project.
    project.index() = std::move(index);
    TRY(project.persist());
    return project.finish_capture_removals();
}

Result<void> Library::archive_captures(std::string_view project_id, const std::vector<std::string>& ids, bool archived)
{
    Project project = TRY(this->project(project_id));
    if (ids.empty())
        return {};
    Index index = project.index();
    bool changed = false;
    for (const auto& id : ids) {
        TRY(capture_key_of(index, id));
        Value& edit = index.entries.at(id).edit.change();
        bool current = edit.is_object() && edit.contains("energyArchived") && edit["energyArchived"].is_boolean()
            && edit["energyArchived"].get<bool>();
        if (current == archived)
            continue;
        set_mark(edit, "energyArchived", archived);
        changed = true;
    }
    if (!changed)
        return {};
    project.index() = std::move(index);
    return project.persist();
}

}
