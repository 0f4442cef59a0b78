// Creating a batch of new items in one project: every file staged first, all published by one
// journal commit, nothing left behind when any record is refused.
#include "library/store/enumeration.h"
#include "library/store/generated_name.h"
#include "library/store/item_names.h"
#include "library/store/library.h"
#include "library/store/validators.h"
#include "platform/text/text_fold.h"

#include "platform/text/utf8.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quillon_lib::library::store {

using ampora::fail;

namespace {

constexpr size_t folder_parts_limit = 64;

const Value* text_of(const Value& item, const char* key)
{
    if (!item.is_object())
        return nullptr;
    auto found = item.find(key);
    return found != item.end() && found->is_string() ? &*found : nullptr;
}

Result<std::string> required_text(const Value& item, const char* key)
{
    const Value* found = text_of(item, key);
    if (!found)
        return fail(std::string("Missing ") + key);
    return found->get<std::string>();
}

Value member_or_null(const Value& item, const char* key)
{
    if (!item.is_object())
        return nullptr;
    auto found = item.find(key);
    return found != item.end() ? *found : Value(nullptr);
}

// An object with its members in ascending key order, as free values are kept.
Value sorted(std::map<std::string, Value> members)
{
    Value object = Value::object();
    for (auto& [key, value] : members)
        object[key] = std::move(value);
    return object;
}

Result<void> visible(std::string_view name)
{
    TRY(files::safe_name(name));
    if (name.starts_with('.'))
        return fail("A visible file or folder name is required");
    return {};
}

Result<std::vector<std::string>> folder_parts(const std::optional<std::string>& folder)
{
    std::vector<std::string> parts;
    if (!folder || folder->empty())
        return parts;
    size_t start = 0;
    while (true) {
        size_t slash = folder->find('/', start);
        parts.push_back(folder->substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() > folder_parts_limit)
        return fail("Folder exceeds 64 nested levels");
    for (const auto& part : parts)
        TRY(visible(part));
    return parts;
}

// The property objects a project's entries hold, each once, so that a new entry whose properties
// read alike shares that one rather than keeping a tree of its own: every capture stores the same
// few for each of its files, and a running program would otherwise hold a copy for each.
class SharedProperties {
public:
    explicit SharedProperties(const Index& index)
    {
        for (const auto& [id, entry] : index.entries) {
            keep(entry.meta);
            keep(entry.edit);
        }
    }

    ampora::json::SharedValue shared(Value value)
    {
        auto& alike = m_by_hash[std::hash<Value> {}(value)];
        for (const auto& piece : alike) {
            if (*piece == value)
                return piece;
        }
        alike.emplace_back(std::move(value));
        return alike.back();
    }

private:
    void keep(const ampora::json::SharedValue& piece)
    {
        if (m_seen.insert(&*piece).second)
            m_by_hash[std::hash<Value> {}(*piece)].push_back(piece);
    }

    std::unordered_set<const Value*> m_seen;
    std::unordered_map<size_t, std::vector<ampora::json::SharedValue>> m_by_hash;
};

// What one record will write, before its place is settled.
struct Content {
    std::string name;
    // A name from an uploaded file is never changed.
    bool generated = true;
    std::string_view top;
    std::string_view bytes;
    std::string owned;
};

// The batch adds its entries to the project's own index, which it gives back as it was when a
// record is refused: an index of years of captures is too large to copy for each batch.
class Batch {
public:
    Batch(Project& project, const Snapshot& before)
        : m_project(project)
        , m_index(project.index())
        , m_before(before)
    {
    }

    Result<void> add(const Row& row);
    Result<void> commit() { return m_project.commit(std::move(m_writes)); }

    // Removes what was staged so far; nothing of it was published. A leftover staged name is only
    // clutter in the nightly folder, so a failed removal must not hide the error being reported.
    void discard()
    {
        for (const auto& write : m_writes) {
            if (write.directory)
                ampora::discard(m_project.nightly().remove_empty_dir(write.staged));
            else
                ampora::discard(m_project.nightly().remove(write.staged));
        }
        for (auto& [id, entry] : m_replaced) {
            if (entry)
                m_index.entries.insert_or_assign(id, std::move(*entry));
            else
                m_index.entries.erase(id);
        }
        m_replaced.clear();
    }

private:
    Result<Content> content(const Row& row, const std::string& id, const std::string& title, const std::string& body,
        const std::string& kind, std::map<std::string, Value>& meta, Value& edit);
    Result<void> linked_sources(const Value& item);
    // The folder a record goes into, staging the folders that do not exist yet.
    Result<files::Dir> target(files::Dir top, std::string& path, const std::vector<std::string>& parts);
    Result<std::string> settle(const files::Dir& folder, const std::string& path, Content& content);
    bool claim(const std::string& path) { return m_claimed.insert(ampora::text::lower_case(path)).second; }
    // An entry whose folder is gone is kept for the folder's return; a record stored anew under its
    // id takes its place.
    Result<bool> folder_gone(const Entry& entry) const
    {
        return !TRY(m_project.folder().parent_if_present(entry.path)).has_value();
    }

    Project& m_project;
    Index& m_index;
    // Each id this batch gave an entry, with the entry it took the place of.
    std::map<std::string, std::optional<Entry>> m_replaced;
    // Made at the first record, from the entries the project had.
    std::optional<SharedProperties> m_properties;
    const Snapshot& m_before;
    std::vector<Write> m_writes;
    // Project-relative folder path to the name of its staged folder.
    std::map<std::string, std::string> m_folders;
    // Lower-cased project-relative file paths taken by this batch.
    std::set<std::string> m_claimed;
    // The ids this batch stores.
    std::set<std::string> m_added;
};

Result<void> Batch::add(const Row& row)
{
    const Value& item = row.item;
    std::string id = TRY(required_text(item, "id"));
    std::string title = TRY(required_text(item, "title"));
    if (!id.starts_with("disk-item-") || m_before.paths.contains(id) || !m_added.insert(id).second
        || (m_index.entries.contains(id) && !TRY(folder_gone(m_index.entries.at(id)))))
        return fail("Invalid or duplicate disk item ID");
    std::string project = TRY(required_text(item, "project"));
    if (project != m_index.id)
        return fail("A batch must belong to one project");
    std::string body = TRY(required_text(item, "body"));
    std::string kind = TRY(required_text(item, "kind"));

    std::map<std::string, Value> meta { { "title", title } };
    Value edit = Value::object();
    Content content = TRY(this->content(row, id, title, body, kind, meta, edit));

    auto top = TRY(m_project.folder().sub_if_present(content.top));
    if (!top)
        return fail("Folder " + std::string(content.top) + " no longer exists.", ampora::ErrorKind::NotFound);
    auto parts = TRY(folder_parts(row.folder));
    std::string folder_path(content.top);
    files::Dir folder = TRY(target(std::move(*top), folder_path, parts));
    std::string name = TRY(settle(folder, folder_path, content));
    std::string path = folder_path + "/" + name;

    auto staged = TRY(m_project.stage(path, content.bytes, std::nullopt));
    std::string revision = staged.revision;
    std::string identity = staged.identity;
    m_writes.push_back(std::move(staged.write));
    if (kind == "source" && !source_text(name)) {
        meta["previewRevision"] = revision;
        meta["preview"] = body;
    }
    if (!m_properties)
        m_properties.emplace(m_index);
    Entry added { path, identity, m_properties->shared(sorted(std::move(meta))),
        m_properties->shared(std::move(edit)) };
    auto [at, fresh] = m_index.entries.try_emplace(id, std::move(added));
    if (fresh) {
        m_replaced.emplace(id, std::nullopt);
    } else {
        m_replaced.emplace(id, std::move(at->second));
        at->second = std::move(added);
    }
    return {};
}

Result<Content> Batch::content(const Row& row, const std::string& id, const std::string& title, const std::string& body,
    const std::string& kind, std::map<std::string, Value>& meta, Value& edit)
{
    const Value& item = row.item;
    Content content;
    auto uploaded = [&]() -> Result<void> {
        TRY(visible(row.file->name));
        content.name = row.file->name;
        content.generated = false;
        meta["mime"] = row.file->type;
        content.bytes = row.file->bytes;
        return {};
    };
    auto within = [&](uint64_t limit, const char* text) -> Result<void> {
        if (content.bytes.size() > limit)
            return fail(text);
        return {};
    };

    if (kind == "source") {
        for (const char* key : { "status", "classification", "extent" })
            meta[key] = member_or_null(item, key);
        if (row.file) {
            TRY(uploaded());
        } else {
            content.name = TRY(generated_name(title, "txt"));
            content.bytes = body;
        }
        TRY(within(original_limit, "Original file exceeds 256 MiB"));
        content.top = "Sources";
    } else if (kind == "deliverable") {
        meta["createdAt"] = ampora::utc::format_rfc3339(std::chrono::system_clock::now(), 3);
        Value format = member_or_null(item, "format");
        meta["format"] = format;
        TRY(linked_sources(item));
        edit["sources"] = item.at("sources");
        if (row.file) {
            TRY(uploaded());
        } else {
            std::string extension = "md";
            if (format == "Sheet") {
                TRY(validate_workbook(body));
                if (body.size() > editor_limit)
                    return fail("Editable document exceeds 8 MiB");
                extension = "univer.json";
            } else if (format == "Visualization") {
                extension = "d3.js";
            } else if (format.is_string() && ascii_lower(format.get<std::string>()) == "html") {
                extension = "html";
            }
            content.name = TRY(generated_name(title, extension));
            content.bytes = body;
        }
        if (visualization_file(content.name)) {
            TRY(within(editor_limit, "Editable visualization exceeds 8 MiB"));
            if (!ampora::utf8::valid(content.bytes))
                return fail("Visualization code must be UTF-8.");
        } else {
            TRY(within(original_limit, "Original file exceeds 256 MiB"));
        }
        content.top = "Deliverables";
    } else if (kind == "chat") {
        if (!row.session)
            return fail("Missing session");
        TRY(validate_session(*row.session, id));
        content.name = TRY(generated_name(title, "json"));
        content.owned = encode(*row.session);
        content.bytes = content.owned;
        TRY(within(original_limit, "Original file exceeds 256 MiB"));
        content.top = "Sessions";
    } else {
        return fail("Unsupported item kind");
    }
    return content;
}

Result<void> Batch::linked_sources(const Value& item)
{
    const Value* sources = item.is_object() && item.contains("sources") ? &item["sources"] : nullptr;
    bool valid = sources && sources->is_array() && std::all_of(sources->begin(), sources->end(), [&](const Value& id) {
        if (!id.is_string())
            return false;
        auto found = m_index.entries.find(id.get<std::string>());
        return found != m_index.entries.end() && found->second.path.starts_with("Sources/");
    });
    if (!valid)
        return fail("Linked source is outside this project");
    return {};
}

Result<files::Dir> Batch::target(files::Dir folder, std::string& path, const std::vector<std::string>& parts)
{
    for (const auto& part : parts) {
        path += "/" + part;
        if (auto staged = m_folders.find(path); staged != m_folders.end()) {
            auto opened = TRY(m_project.nightly().sub_if_present(staged->second));
            if (!opened)
                return fail("Folder " + staged->second + " no longer exists.", ampora::ErrorKind::NotFound);
            folder = std::move(*opened);
        } else if (TRY(folder.exists(part))) {
            auto opened = TRY(folder.sub_if_present(part));
            if (!opened)
                return fail("Folder " + part + " no longer exists.", ampora::ErrorKind::NotFound);
            folder = std::move(*opened);
        } else {
            std::string name = ".content-" + ampora::Uuid::v4().to_string();
            TRY(m_project.nightly().mkdir(name));
            // Listed at once, so a failure below still removes the new folder.
            m_writes.push_back(Write { true, path, name, std::nullopt, "" });
            m_folders[path] = name;
            auto opened = TRY(m_project.nightly().sub(name));
            m_writes.back().revision = files::identity(TRY(opened.status()));
            folder = std::move(opened);
        }
    }
    return folder;
}

Result<std::string> Batch::settle(const files::Dir& folder, const std::string& path, Content& content)
{
    if (!content.generated) {
        if (TRY(folder.exists(content.name)) || !claim(path + "/" + content.name))
            return fail("A file named " + content.name + " already exists");
        return content.name;
    }
    std::string name = content.name;
    for (uint64_t n = 2;; ++n) {
        if (!TRY(folder.exists(name)) && claim(path + "/" + name))
            return name;
        name = TRY(numbered_name(content.name, n));
    }
}

}

Result<Snapshot> Library::store_scanned_rows(const std::vector<Row>& rows, const Snapshot& before)
{
    TRY(store_rows(rows, before));
    return snapshot();
}

Result<void> Library::store_rows(const std::vector<Row>& rows, const Snapshot& before)
{
    if (rows.empty())
        return fail("No items to create");
    std::string project_id = TRY(required_text(rows.front().item, "project"));
    Project project = TRY(this->project(project_id));
    Batch batch(project, before);
    for (const Row& row : rows) {
        auto added = batch.add(row);
        if (!added) {
            batch.discard();
            return std::unexpected(std::move(added).error());
        }
    }
    return batch.commit();
}

}
