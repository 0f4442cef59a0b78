// Editing one library item in place: its properties in the index and, for an editable
// deliverable, its text with the replaced text kept as a revision.
#include "library/store/enumeration.h"
#include "library/store/item_names.h"
#include "library/store/library.h"
#include "library/store/validators.h"
#include "platform/text/text_fold.h"

#include "platform/text/utf8.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace quillon_lib::library::store {

namespace {

constexpr std::string_view capture_prefix = "disk-item-energy-capture-";

// "2025-03-01T09:30:00.482113+00:00": as many groups of three fraction digits as needed.
std::string revision_time(std::chrono::system_clock::time_point now)
{
    std::string text = ampora::utc::format_rfc3339(now, 9);
    text.pop_back(); // the "Z"
    size_t dot = text.rfind('.');
    while (text.size() > dot + 1 && text.ends_with("000"))
        text.resize(text.size() - 3);
    if (text.size() == dot + 1)
        text.resize(dot);
    return text + "+00:00";
}

// An object to take a property; null becomes one.
Result<Value*> properties(Value& value, std::string_view key)
{
    if (value.is_null())
        value = Value::object();
    if (!value.is_object())
        return ampora::fail("Unsupported property: " + std::string(key));
    return &value;
}

}

Result<Snapshot> Library::patch(
    std::string_view item_id, const Value& change, const std::optional<std::string>& expected_body)
{
    Project project = TRY(owning(item_id));
    Index index = project.index();
    std::vector<Write> writes;

    if (change.is_object() && change.contains("sources")) {
        const Value& sources = change["sources"];
        bool valid = sources.is_array() && std::all_of(sources.begin(), sources.end(), [&](const Value& id) {
            if (!id.is_string())
                return false;
            auto found = index.entries.find(id.get<std::string>());
            return found != index.entries.end() && found->second.path.starts_with("Sources/");
        });
        if (!valid)
            return ampora::fail("Invalid source links");
    }
    auto found = index.entries.find(std::string(item_id));
    if (found == index.entries.end())
        return ampora::fail("Unknown item", ampora::ErrorKind::NotFound);
    Entry& entry = found->second;
    if (!change.is_object())
        return ampora::fail("Expected a properties object");

    bool source = entry.path.starts_with("Sources/");
    bool deliverable = entry.path.starts_with("Deliverables/");
    static constexpr std::array<std::string_view, 5> statuses = { "Stored", "Ready", "Queued", "Processing", "Failed" };
    // The page's key order is kept on reading; the checks run in ascending key order, so the
    // same patch is always refused for the same key.
    std::vector<std::string> keys;
    for (auto it = change.begin(); it != change.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        const Value& value = change[key];
        auto unsupported = [&] { return ampora::fail("Unsupported property: " + key); };
        if (key == "title") {
            if (!value.is_string() || ampora::text::trim_white_space(value.get_ref<const std::string&>()).empty())
                return unsupported();
            (*TRY(properties(entry.meta.change(), key)))["title"] = value;
        } else if (key == "favourite" || key == "status" || key == "energyArchived" || key == "sources") {
            bool fits = key == "favourite" ? value.is_boolean()
                : key == "status"          ? source && value.is_string()
                    && std::find(statuses.begin(), statuses.end(), value.get<std::string>()) != statuses.end()
                : key == "energyArchived" ? source && value.is_boolean() && item_id.starts_with(capture_prefix)
                                          : deliverable;
            if (!fits)
                return unsupported();
            (*TRY(properties(entry.edit.change(), key)))[key] = value;
        } else if (key == "body") {
            if (!value.is_string() || !deliverable || !editable_document(entry.path))
                return unsupported();
        } else {
            return unsupported();
        }
    }

    if (change.contains("body")) {
        const std::string& body = change["body"].get_ref<const std::string&>();
        if (body.size() > editor_limit)
            return ampora::fail("Editable document exceeds 8 MiB");
        if (sheet_file(entry.path))
            TRY(validate_workbook(body));
        auto parent = TRY(project.locate(item_id));
        auto file = TRY(parent.folder.file(parent.leaf));
        if (file.status().size > editor_limit)
            return ampora::fail("Editable document exceeds 8 MiB");
        std::string before = files::token(file.status());
        std::string current = TRY(file.read(editor_limit + 1));
        if (current.size() > editor_limit)
            return ampora::fail("Editable document exceeds 8 MiB");
        if (!ampora::utf8::valid(current))
            return ampora::fail("stream did not contain valid UTF-8");
        if (!expected_body || *expected_body != current)
            return ampora::fail("File changed", ampora::ErrorKind::Stale);
        if (body != current) {
            Value& edit = *TRY(properties(entry.edit.change(), "body"));
            if (!edit.contains("revisions") || !edit["revisions"].is_array())
                edit["revisions"] = Value::array();
            edit["revisions"].push_back(
                Value { { "at", revision_time(std::chrono::system_clock::now()) }, { "previous", current } });
            auto staged = TRY(project.stage(entry.path, body, before));
            entry.identity = staged.identity;
            writes.push_back(std::move(staged.write));
        }
    }

    if (!writes.empty()) {
        TRY(project.commit(std::move(writes), std::move(index)));
    } else {
        project.index() = std::move(index);
        TRY(project.persist());
    }
    // The snapshot finds the index just written in the cache rather than reading it again.
    std::move(project).return_index();
    return snapshot();
}

}
