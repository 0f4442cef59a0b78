// Building the library snapshot and writing it as JSON, as a value or straight as text.
#include "library/store/library.h"

#include "library/store/snapshot_json.h"
#include "platform/json/append.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <set>

namespace quillon_lib::library::store {

namespace json = ampora::json;
using snapshot_json::sorted_members;
using snapshot_json::write_members;
using snapshot_json::write_object;
using snapshot_json::write_string;
using snapshot_json::write_strings;
using snapshot_json::write_value;

namespace {

// An object with the map's keys in ascending byte order, taking the keys and values out of the map.
template<typename Map, typename Convert>
Value object_from(Map& map, Convert convert)
{
    // A node handle gives non-const access to its key, which an iterator into the map does not, so
    // both key and value can be moved out. The map is left empty, so the caller must be done with
    // it.
    std::vector<typename Map::node_type> nodes;
    nodes.reserve(map.size());
    while (!map.empty())
        nodes.push_back(map.extract(map.begin()));
    // Strings compare by unsigned byte value, so "Z" (0x5A) comes before "a" (0x61).
    // sorted_members orders the keys the same way for json_text.
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    Value out = Value::object();
    out.get_ref<Value::object_t&>().reserve(nodes.size());
    for (auto& node : nodes)
        json::append_unique(out, std::move(node.key()), convert(node.mapped()));
    return out;
}

// An object with the map's keys in ascending byte order.
template<typename Map, typename Convert>
Value object_of(Map& map, Convert convert)
{
    // The element type follows the map's constness, so this also takes the const inner maps of
    // `workflows`. The pointers stay valid because the map is not changed while they are in use.
    std::vector<decltype(&*map.begin())> members;
    members.reserve(map.size());
    for (auto& member : map)
        members.push_back(&member);
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
    Value out = Value::object();
    out.get_ref<Value::object_t&>().reserve(members.size());
    for (auto* member : members)
        json::append_unique(out, member->first, convert(member->second));
    return out;
}

Value strings(const std::vector<std::string>& list)
{
    // Starts as an array rather than a default value, so an empty list still gives [].
    Value out = Value::array();
    for (const auto& text : list)
        out.push_back(text);
    return out;
}

}

// Moves the values out of edits, paths, issues and revisions and leaves those four maps empty,
// while the other members are copied. The const overload therefore runs this on a copy. The order
// of the appends is the order of the keys in the result, and json_text repeats it by hand: a key
// added or moved here must change there too.
Value Snapshot::to_json() &&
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
    item_list.get_ref<Value::array_t&>().reserve(items.size());
    for (const auto& item : items)
        item_list.push_back(item.to_json());
    json::append_unique(out, "items", std::move(item_list));
    auto take = [](auto& member) { return Value(std::move(member)); };
    json::append_unique(out, "edits", object_from(edits, take));
    json::append_unique(out, "paths", object_from(paths, take));
    json::append_unique(out, "openable", strings(openable));
    json::append_unique(out, "directories", object_of(directories, strings));
    json::append_unique(out, "issues", object_from(issues, take));
    // Two levels: project id, then workflow name, each level ordered by object_of.
    json::append_unique(out, "workflows", object_of(workflows, [](const auto& project_workflows) {
        return object_of(project_workflows, [](const workflows::Workflow& workflow) { return workflow.to_json(); });
    }));
    json::append_unique(out, "revisions", object_from(revisions, take));
    return out;
}

std::string Snapshot::json_text() const
{
    // Sized once from what the text will hold: growing a text of megabytes by doubling copies it
    // again at every step. Escapes are rare and only cost one more growth.
    size_t estimate = 4096 + openable.size() * 48;
    // The 192 stands for an item's keys and punctuation. A body of 1000 bytes, a title of 20, no
    // extent, a project id of 36 and an item id of 46 add 1000 + 20 + 0 + 36 + 138 + 192 = 1386.
    // Edits, issues and workflows are not counted; a low estimate costs time, not correctness.
    for (const auto& item : items)
        estimate += item.body.size() + item.title.size() + item.extent.size() + item.project.size() + 3 * item.id.size()
            + 192;
    // A member "id":"path", needs four quotes, a colon and a comma, 6 bytes beside its texts, so 8
    // covers it.
    for (const auto& [id, path] : paths)
        estimate += id.size() + path.size() + 8;
    for (const auto& [id, revision] : revisions)
        estimate += id.size() + revision.size() + 8;
    for (const auto& [id, folders] : directories) {
        for (const auto& folder : folders)
            estimate += folder.size() + 4;
    }
    std::string out;
    out.reserve(estimate);
    out += R"({"root":)";
    write_string(out, root);
    out += R"(,"projects":[)";
    for (const auto& project : projects) {
        // The first element is recognised by its address, so the loop variable has to stay a
        // reference; a copy would have an address of its own and put a comma before the first
        // project.
        if (&project != projects.data())
            out += ',';
        snapshot_json::write_project(out, project);
    }
    out += R"(],"items":[)";
    for (const auto& item : items) {
        if (&item != items.data())
            out += ',';
        item.append_json(out);
    }
    out += R"(],"edits":)";
    write_object(out, edits, [&](const Value& edit) { write_value(out, edit); });
    out += R"(,"paths":)";
    // Kept in a variable because the revisions below reuse this order.
    auto path_order = sorted_members(paths);
    auto write_text = [&](const std::string& text) { write_string(out, text); };
    write_members(out, path_order, write_text);
    out += R"(,"openable":)";
    write_strings(out, openable);
    out += R"(,"directories":)";
    write_object(out, directories, [&](const std::vector<std::string>& list) { write_strings(out, list); });
    out += R"(,"issues":)";
    write_object(out, issues, [&](const std::string& issue) { write_string(out, issue); });
    out += R"(,"workflows":)";
    write_object(
        out, workflows, [&](const auto& project_workflows) { snapshot_json::write_workflows(out, project_workflows); });
    out += R"(,"revisions":)";
    // in_order_of gives an empty list when the keys differ, which the size check detects. With
    // paths a, b, c and revisions a, b it returns 0 members against 2, so the revisions are sorted
    // on their own. With no revisions at all both sizes are 0 and {} is written, which is right.
    auto revision_order = snapshot_json::in_order_of(revisions, path_order);
    if (revision_order.size() == revisions.size())
        write_members(out, revision_order, write_text);
    else
        write_object(out, revisions, write_text);
    out += '}';
    return out;
}

Result<Snapshot> Library::snapshot()
{
    // The order matters: listing_sources shrinks `projects` to those it could scan, and
    // build_snapshot then pairs the two lists by position and gives the taken indexes back.
    auto projects = TRY(this->projects(IndexUse::Take));
    auto sources = TRY(listing_sources(projects));
    return build_snapshot(projects, sources);
}

// On success `projects` and the returned list have the same length and order. A repeated id or a
// missing .pellam folder fails the whole call, while a failed scan drops just that project.
Result<std::vector<ListingSource>> Library::listing_sources(std::vector<Project>& projects) const
{
    std::vector<ListingSource> sources;
    sources.reserve(projects.size());
    std::set<std::string> seen;
    std::vector<Project> walked;
    walked.reserve(projects.size());
    for (auto& project : projects) {
        if (!seen.insert(project.index().id).second)
            return ampora::fail("Duplicate project ID in this library");
        auto pellam = TRY(project.folder().sub_if_present(".pellam"));
        if (!pellam)
            return ampora::fail("Folder .pellam no longer exists.", ampora::ErrorKind::NotFound);
        ListingSource source { project.name(), project.index_token(), {}, workflows::load(*pellam) };
        // Passed to scan_project as the expected count: the file count of the last walk of the
        // same folder, or 0 when there is no earlier listing, no match in it or no finished walk.
        size_t expected_files = 0;
        if (m_listing) {
            auto listed = std::ranges::find_if(
                m_listing->projects, [&](const auto& part) { return part->source.folder == source.folder; });
            if (listed != m_listing->projects.end() && (*listed)->walked)
                expected_files = (*listed)->walked->file_count;
        }
        // A failed scan is recorded through set_unavailable and the project is left out of both
        // lists, so the rest of the library is still listed.
        auto scan = scan_project(project.folder(), expected_files);
        if (!scan) {
            set_unavailable(project, scan.error());
            continue;
        }
        source.scan = std::move(*scan);
        sources.push_back(std::move(source));
        // Moved last, since the name, token, folder and scan error are all read from the project
        // before this.
        walked.push_back(std::move(project));
    }
    projects = std::move(walked);
    return sources;
}

// Needs sources[i] to belong to projects[i], as listing_sources leaves them.
Result<Snapshot> Library::build_snapshot(std::vector<Project>& projects, std::vector<ListingSource>& sources)
{
    Snapshot snapshot;
    snapshot.root = ampora::utf8::lossy(m_root.native());
    // Sized once: the indexes name about as many items as the folders hold, and an item list that
    // grows by doubling moves every item again at each step.
    size_t expected_items = 0;
    for (const auto& project : projects)
        expected_items += project.index().entries.size();
    // The larger of the two counts plus an eighth of the indexed one: 800 indexed entries after a
    // listing of 1000 items reserve 1000 + 100 = 1100.
    expected_items = std::max(expected_items, m_last_item_count) + expected_items / 8;
    snapshot.items.reserve(expected_items);
    snapshot.paths.reserve(expected_items);
    snapshot.revisions.reserve(expected_items);
    // Reset so that the comparison with the cache size below counts this listing alone.
    m_texts_listed = 0;
    for (size_t i = 0; i < projects.size(); ++i) {
        Project& project = projects[i];
        const std::string id = project.index().id;
        snapshot.workflows[id] = sources[i].workflows;
        // All three members are strings, so the compiler would not notice a swap: the order must
        // stay color, id, name as ProjectSummary declares them.
        snapshot.projects.push_back({ project.index().color, id, project.name() });
        TRY(enumerate(project, sources[i].scan, snapshot, projects));
        note_index_issue(project, snapshot);
        // The token stored by listing_sources was read before enumeration, so it is read again for
        // the caller, who keeps `sources`.
        sources[i].index_token = project.index_token();
    }
    note_unavailable(snapshot);
    // Every index stays open until the last project is enumerated: ids are unique across them all.
    for (auto& project : projects)
        std::move(project).return_index();
    // Every listed text item looked its id up once; a cache of that size holds no other id.
    if (m_text_cache.size() != m_texts_listed)
        m_text_cache.keep_only([&](const std::string& id) { return snapshot.paths.contains(id); });
    m_text_cache.reclaim();
    // Reached only by a listing that succeeded; the next one sizes its lists from it.
    m_last_item_count = snapshot.items.size();
    return snapshot;
}

}
