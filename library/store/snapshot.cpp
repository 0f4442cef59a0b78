// Building the library snapshot and writing it as JSON.
#include "library/store/library.h"

#include "platform/text/utf8.h"

#include <set>

namespace quillon_lib::library::store {

namespace json = ampora::json;

namespace {

template<typename Map, typename Convert>
Value object_of(const Map& map, Convert convert)
{
    Value out = Value::object();
    for (const auto& [key, member] : map)
        json::append_unique(out, key, convert(member));
    return out;
}

Value strings(const std::vector<std::string>& list)
{
    Value out = Value::array();
    for (const auto& text : list)
        out.push_back(text);
    return out;
}

}

Value Snapshot::to_json() const
{
    Value out = Value::object();
    json::append_unique(out, "root", root);
    Value project_list = Value::array();
    for (const auto& project : projects) {
        Value object = Value::object();
        json::append_unique(object, "color", project.color);
        json::append_unique(object, "id", project.id);
        json::append_unique(object, "name", project.name);
        project_list.push_back(std::move(object));
    }
    json::append_unique(out, "projects", std::move(project_list));
    Value item_list = Value::array();
    for (const auto& item : items)
        item_list.push_back(item);
    json::append_unique(out, "items", std::move(item_list));
    json::append_unique(out, "edits", object_of(edits, [](const Value& edit) { return edit; }));
    json::append_unique(out, "paths", object_of(paths, [](const std::string& path) { return Value(path); }));
    json::append_unique(out, "openable", strings(openable));
    json::append_unique(out, "directories", object_of(directories, strings));
    json::append_unique(out, "issues", object_of(issues, [](const std::string& issue) { return Value(issue); }));
    json::append_unique(out, "workflows", object_of(workflows, [](const auto& project_workflows) {
        return object_of(project_workflows, [](const workflows::Workflow& workflow) { return workflow.to_json(); });
    }));
    json::append_unique(out, "revisions", object_of(revisions, [](const std::string& token) { return Value(token); }));
    return out;
}

Result<Snapshot> Library::snapshot()
{
    Snapshot snapshot;
    snapshot.root = ampora::utf8::lossy(m_root.native());
    std::set<std::string> seen;
    for (auto& project : TRY(projects())) {
        const std::string id = project.index().id;
        if (!seen.insert(id).second)
            return ampora::fail("Duplicate project ID in this library");
        {
            auto pellam = TRY(project.folder().sub_if_present(".pellam"));
            if (!pellam)
                return ampora::fail("Folder .pellam no longer exists.");
            snapshot.workflows[id] = workflows::load(*pellam);
        }
        snapshot.projects.push_back({ project.index().color, id, project.name() });
        TRY(enumerate(project, snapshot));
    }
    std::erase_if(m_text_cache, [&](const auto& cached) { return !snapshot.paths.contains(cached.first); });
    return snapshot;
}

}
