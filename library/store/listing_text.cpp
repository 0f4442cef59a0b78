// Writing one project's pieces of the listing text and splicing every project's pieces together.
#include "library/store/listing_text.h"

#include "library/store/listing_order.h"

#include "library/store/snapshot_json.h"
#include "platform/json/append.h"

#include <algorithm>

namespace quillon_lib::library::store {

namespace json = ampora::json;

void KeyedMembers::add(std::string_view key, std::string_view written_member)
{
    if (!m_ends.empty())
        m_members += ',';
    m_members += written_member;
    const bool plain = written_member.size() > key.size() + 1 && written_member[0] == '"'
        && written_member.substr(1, key.size()) == key && written_member[key.size() + 1] == '"';
    add_key(key, plain);
}

void KeyedMembers::add_text(std::string_view key, std::string_view value)
{
    if (!m_ends.empty())
        m_members += ',';
    size_t written_at = m_members.size();
    snapshot_json::write_string(m_members, key);
    const bool plain = m_members.size() == written_at + key.size() + 2;
    m_members += ':';
    snapshot_json::write_string(m_members, value);
    add_key(key, plain);
}

void KeyedMembers::add_key(std::string_view key, bool plain)
{
    if (m_plain_keys && !plain)
        keep_keys_apart();
    // A plain key is read from its member, so the members of years of captures are not kept twice.
    if (m_plain_keys) {
        m_ends.push_back({ key.size(), m_members.size() });
        return;
    }
    m_keys += key;
    m_ends.push_back({ m_keys.size(), m_members.size() });
}

void KeyedMembers::keep_keys_apart()
{
    for (size_t i = 0; i < m_ends.size(); ++i) {
        m_keys += key(i);
        m_ends[i].key = m_keys.size();
    }
    m_plain_keys = false;
}

void KeyedMembers::reserve(size_t count, size_t key_bytes, size_t value_bytes)
{
    if (m_left)
        return;
    // Each member is its quoted key, a colon, its quoted value and a comma.
    constexpr size_t punctuation = 6;
    m_members.reserve(m_members.size() + key_bytes + value_bytes + punctuation * count);
    m_ends.reserve(m_ends.size() + count);
}

std::string_view KeyedMembers::key(size_t i) const
{
    if (m_plain_keys)
        return member(i).substr(1, m_ends[i].key);
    size_t begin = i == 0 ? 0 : m_ends[i - 1].key;
    return std::string_view(m_keys).substr(begin, m_ends[i].key - begin);
}

std::string_view KeyedMembers::members_from(size_t i) const
{
    size_t begin = i == 0 ? 0 : m_ends[i - 1].member + 1;
    return std::string_view(m_members).substr(begin);
}

std::string_view KeyedMembers::member(size_t i) const
{
    size_t begin = i == 0 ? 0 : m_ends[i - 1].member + 1;
    return std::string_view(m_members).substr(begin, m_ends[i].member - begin);
}

namespace {

// The members, in the order given, each value written by `write_value`.
template<typename Member, typename WriteValue>
KeyedMembers keyed_members(const std::vector<const Member*>& members, WriteValue write_value)
{
    KeyedMembers out;
    std::string member;
    for (const auto* entry : members) {
        member.clear();
        snapshot_json::write_string(member, entry->first);
        member += ':';
        write_value(member, entry->second);
        out.add(entry->first, member);
    }
    return out;
}

// The map's members in key order, each value written by `write_value`.
template<typename Map, typename WriteValue>
KeyedMembers keyed_members(const Map& map, WriteValue write_value)
{
    return keyed_members(snapshot_json::sorted_members(map), write_value);
}

void write_text_value(std::string& out, const std::string& text) { snapshot_json::write_string(out, text); }

// Every project's members of one map as one object in ascending key order; false when two
// members have the same key. `order`, when given, gets the index of the map each member came from
// and the member's size.
bool merge_members(std::string& out, const std::vector<const KeyedMembers*>& maps, std::vector<std::string_view>* keys,
    MergedOrder* order)
{
    struct Cursor {
        std::string_view key;
        uint32_t map;
        size_t at;
    };
    std::vector<Cursor> heap;
    heap.reserve(maps.size());
    for (uint32_t m = 0; m < maps.size(); ++m) {
        if (maps[m]->size() > 0)
            heap.push_back({ maps[m]->key(0), m, 0 });
    }
    auto later = [](const Cursor& a, const Cursor& b) { return a.key > b.key; };
    std::make_heap(heap.begin(), heap.end(), later);
    out += '{';
    bool first = true;
    std::string_view last;
    while (!heap.empty()) {
        if (heap.size() == 1 && !keys && !order) {
            // The last map's remaining members need no more comparing, but one with the key before.
            Cursor& rest = heap.front();
            if (!first && rest.key == last)
                return false;
            if (!first)
                out += ',';
            out += maps[rest.map]->members_from(rest.at);
            break;
        }
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor& next = heap.back();
        const KeyedMembers& map = *maps[next.map];
        if (!first) {
            if (next.key == last)
                return false;
            out += ',';
        }
        first = false;
        std::string_view member = map.member(next.at);
        out += member;
        last = next.key;
        if (keys)
            keys->push_back(next.key);
        if (order) {
            order->projects.push_back(next.map);
            order->path_sizes.push_back(uint32_t(member.size()));
        }
        if (++next.at < map.size()) {
            next.key = map.key(next.at);
            std::push_heap(heap.begin(), heap.end(), later);
        } else {
            heap.pop_back();
        }
    }
    out += '}';
    return true;
}

// The members of maps with the same keys as the maps `order` came from, in that order: the
// revisions follow the order of the paths, which have the same item ids, without comparing keys
// again. False, with nothing written, when some map's keys are not those of its counterpart.
bool replay_members(std::string& out, const std::vector<const KeyedMembers*>& maps,
    const std::vector<const KeyedMembers*>& merged, MergedOrder& order)
{
    for (size_t m = 0; m < maps.size(); ++m) {
        if (maps[m]->size() != merged[m]->size())
            return false;
    }
    size_t start = out.size();
    std::vector<size_t> next(maps.size(), 0);
    out += '{';
    order.revision_sizes.reserve(order.projects.size());
    for (uint32_t m : order.projects) {
        size_t at = next[m]++;
        if (maps[m]->key(at) != merged[m]->key(at)) {
            out.resize(start);
            order.revision_sizes.clear();
            return false;
        }
        if (out.size() > start + 1)
            out += ',';
        std::string_view member = maps[m]->member(at);
        out += member;
        order.revision_sizes.push_back(uint32_t(member.size()));
    }
    out += '}';
    return true;
}

// The pieces of every project joined by commas. With `leaving`, the same projects, each piece is
// let go once copied, and where it lies in `out` goes into `spans`, by place.
void join(std::string& out, const std::vector<const ProjectText*>& projects, std::string ProjectText::*piece,
    const std::vector<ProjectText*>* leaving = nullptr, std::vector<std::pair<size_t, size_t>>* spans = nullptr)
{
    bool first = true;
    for (size_t place = 0; place < projects.size(); ++place) {
        const std::string& text = projects[place]->*piece;
        if (!text.empty() && !first)
            out += ',';
        if (spans)
            spans->emplace_back(out.size(), text.size());
        if (text.empty())
            continue;
        out += text;
        first = false;
        if (leaving)
            std::string().swap((*leaving)[place]->*piece);
    }
}

// An object of one piece of every project under its project id, in ascending id order.
void write_by_project(std::string& out, const std::vector<const ProjectText*>& by_id, std::string ProjectText::*piece)
{
    out += '{';
    bool first = true;
    for (const ProjectText* project : by_id) {
        // A project that could not be opened has none of these pieces.
        if ((project->*piece).empty())
            continue;
        if (!first)
            out += ',';
        first = false;
        snapshot_json::write_string(out, project->id);
        out += ':';
        out += project->*piece;
    }
    out += '}';
}

std::vector<const KeyedMembers*> maps_of(
    const std::vector<const ProjectText*>& projects, KeyedMembers ProjectText::*map)
{
    std::vector<const KeyedMembers*> maps;
    maps.reserve(projects.size());
    for (const ProjectText* project : projects)
        maps.push_back(&(project->*map));
    return maps;
}

}

ProjectText write_project_text(const Snapshot& project_snapshot)
{
    const Snapshot& snapshot = project_snapshot;
    ProjectText out;
    for (const auto& item : snapshot.items) {
        if (!out.items.empty())
            out.items += ',';
        item.append_json(out.items);
    }
    out.item_count = snapshot.items.size();
    for (const auto& id : snapshot.openable) {
        if (!out.openable.empty())
            out.openable += ',';
        snapshot_json::write_string(out.openable, id);
    }
    auto path_order = snapshot_json::sorted_members(snapshot.paths);
    out.paths = keyed_members(path_order, write_text_value);
    auto revision_order = snapshot_json::in_order_of(snapshot.revisions, path_order);
    out.revisions = revision_order.size() == snapshot.revisions.size()
        ? keyed_members(revision_order, write_text_value)
        : keyed_members(snapshot.revisions, write_text_value);
    write_project_pieces(snapshot, out);
    return out;
}

void write_project_pieces(const Snapshot& project_snapshot, ProjectText& out)
{
    const Snapshot& snapshot = project_snapshot;
    const ProjectSummary& summary = snapshot.projects.front();
    out.id = summary.id;
    snapshot_json::write_project(out.project, summary);
    auto folders = snapshot.directories.find(summary.id);
    snapshot_json::write_strings(
        out.directories, folders == snapshot.directories.end() ? std::vector<std::string>() : folders->second);
    auto project_workflows = snapshot.workflows.find(summary.id);
    snapshot_json::write_workflows(out.workflows,
        project_workflows == snapshot.workflows.end() ? std::map<std::string, workflows::Workflow>()
                                                      : project_workflows->second);
    out.edits = keyed_members(
        snapshot.edits, [](std::string& text, const json::Value& edit) { snapshot_json::write_value(text, edit); });
    out.issues = keyed_members(snapshot.issues, write_text_value);
}

bool splice_listing(std::string& out, std::string_view root, const std::vector<const ProjectText*>& projects,
    std::vector<std::string_view>* ids, MergedOrder& order, const std::optional<LastListing>& last,
    const std::vector<ProjectText*>* leaving)
{
    size_t size = 256 + root.size();
    for (const ProjectText* project : projects) {
        size += project->project.size() + project->items.size() + project->openable.size() + project->directories.size()
            + project->workflows.size() + 2 * project->id.size() + 16 + project->edits.text_size()
            + project->paths.text_size() + project->issues.text_size() + project->revisions.text_size() + 8;
    }
    std::vector<const ProjectText*> by_id = projects;
    std::sort(by_id.begin(), by_id.end(), [](const ProjectText* a, const ProjectText* b) { return a->id < b->id; });

    // The two sections are written aside from the last text first, as `out` may be that text.
    KeptSections kept;
    if (last && !ids) {
        KeptSplice written = write_in_kept_order(last->text, projects, last->changed, order, kept);
        if (written == KeptSplice::Duplicate)
            return false;
        if (written == KeptSplice::DoesNotFit)
            kept = {};
    }
    const bool in_kept_order = kept.written;
    order.paths_at = 0;
    order.revisions_at = 0;

    // Writing over the last text's room spares the faults of fresh pages, most of a rebuild's
    // cost for a text of many megabytes; some slack keeps the room after a few items are added.
    out.clear();
    if (out.capacity() < size)
        out.reserve(size + size / 16);
    out += R"({"root":)";
    snapshot_json::write_string(out, root);
    std::vector<std::pair<size_t, size_t>> item_spans;
    std::vector<std::pair<size_t, size_t>> openable_spans;
    out += R"(,"projects":[)";
    join(out, projects, &ProjectText::project);
    out += R"(],"items":[)";
    join(out, projects, &ProjectText::items, leaving, &item_spans);
    // Each map of items merged under its key, after the text before it; false on a shared item id.
    auto merged = [&](std::string_view before, KeyedMembers ProjectText::*map, std::vector<std::string_view>* keys,
                      MergedOrder* merged_order = nullptr) {
        out += before;
        return merge_members(out, maps_of(projects, map), keys, merged_order);
    };
    if (!merged(R"(],"edits":)", &ProjectText::edits, nullptr))
        return false;
    size_t paths_at = 0;
    if (in_kept_order) {
        out += R"(,"paths":{)";
        paths_at = out.size();
        out.append(order.scratch, 0, kept.paths_size);
        out += '}';
    } else {
        size_t path_count = 0;
        for (const ProjectText* project : projects)
            path_count += project->paths.size();
        order.projects.clear();
        order.path_sizes.clear();
        order.revision_sizes.clear();
        order.projects.reserve(path_count);
        order.path_sizes.reserve(path_count);
        if (ids)
            ids->reserve(path_count);
        paths_at = out.size() + std::string_view(R"(,"paths":{)").size();
        if (!merged(R"(,"paths":)", &ProjectText::paths, ids, &order))
            return false;
    }
    out += R"(,"openable":[)";
    join(out, projects, &ProjectText::openable, leaving, &openable_spans);
    out += R"(],"directories":)";
    write_by_project(out, by_id, &ProjectText::directories);
    if (!merged(R"(,"issues":)", &ProjectText::issues, nullptr))
        return false;
    out += R"(,"workflows":)";
    write_by_project(out, by_id, &ProjectText::workflows);
    out += R"(,"revisions":)";
    size_t revisions_at = out.size() + 1;
    if (in_kept_order) {
        out += '{';
        out.append(order.scratch, kept.paths_size);
        out += '}';
        order.projects.swap(kept.projects);
        order.path_sizes.swap(kept.path_sizes);
        order.revision_sizes.swap(kept.revision_sizes);
    } else if (!replay_members(
                   out, maps_of(projects, &ProjectText::revisions), maps_of(projects, &ProjectText::paths), order)) {
        // Revisions not in the paths' order cannot be read back in it.
        revisions_at = 0;
        if (!merge_members(out, maps_of(projects, &ProjectText::revisions), nullptr, nullptr))
            return false;
    }
    out += '}';
    order.paths_at = paths_at;
    order.revisions_at = revisions_at;
    if (leaving) {
        for (size_t place = 0; place < projects.size(); ++place)
            (*leaving)[place]->left = ProjectText::Left { place, item_spans[place], openable_spans[place] };
    }
    return true;
}

namespace {

// The raw key of a member whose key is written plain.
std::string_view plain_key(std::string_view member)
{
    size_t end = member.find('"', 1);
    return member.substr(1, end == std::string_view::npos ? 0 : end - 1);
}

// Adds back, to the projects taking them, the members of one section of `listing` that begins at
// `at`, whose members have `sizes` and came from the projects at `places`.
void take_section(std::string_view listing, size_t at, const std::vector<uint32_t>& places,
    const std::vector<uint32_t>& sizes, const std::vector<KeyedMembers*>& taking)
{
    for (size_t j = 0; j < places.size(); ++j) {
        const uint32_t place = places[j];
        if (place < taking.size() && taking[place]) {
            std::string_view member = listing.substr(at, sizes[j]);
            taking[place]->add(plain_key(member), member);
        }
        at += sizes[j] + 1;
    }
}

}

void KeyedMembers::leave()
{
    m_left = Left { size(), text_size() };
    std::string().swap(m_keys);
    std::string().swap(m_members);
    std::vector<Ends>().swap(m_ends);
}

void KeyedMembers::take_back()
{
    if (!m_left)
        return;
    m_members.reserve(m_left->text_size);
    m_ends.reserve(m_left->count);
    m_left.reset();
    m_plain_keys = true;
}

void KeyedMembers::save(std::string& out) const
{
    byte_record::put(out, m_keys);
    byte_record::put(out, m_members);
    byte_record::put(out, uint64_t(m_ends.size()));
    for (const Ends& ends : m_ends) {
        byte_record::put(out, uint64_t(ends.key));
        byte_record::put(out, uint64_t(ends.member));
    }
    byte_record::put(out, uint64_t(m_plain_keys));
    byte_record::put(out, uint64_t(m_left.has_value()));
    byte_record::put(out, uint64_t(m_left ? m_left->count : 0));
    byte_record::put(out, uint64_t(m_left ? m_left->text_size : 0));
}

bool KeyedMembers::load(byte_record::Reader& in)
{
    KeyedMembers read;
    auto count = in.text(read.m_keys) && in.text(read.m_members) ? in.number() : std::nullopt;
    if (!count || *count > read.m_members.size() + 1)
        return false;
    read.m_ends.reserve(*count);
    Ends last { 0, 0 };
    for (uint64_t i = 0; i < *count; ++i) {
        auto key = in.number();
        auto member = in.number();
        // Each member ends after the one before it, and past its comma.
        const size_t member_begin = i == 0 ? 0 : last.member + 1;
        if (!key || !member || *member < member_begin || *member > read.m_members.size())
            return false;
        last = { size_t(*key), size_t(*member) };
        read.m_ends.push_back(last);
    }
    auto plain = in.number();
    auto left = in.number();
    auto left_count = in.number();
    auto left_size = in.number();
    if (!plain || !left || !left_count || !left_size || *plain > 1 || *left > 1)
        return false;
    if (!read.m_ends.empty() && last.member != read.m_members.size())
        return false;
    if (read.m_ends.empty() && (!read.m_keys.empty() || !read.m_members.empty()))
        return false;
    read.m_plain_keys = *plain == 1;
    if (read.m_plain_keys ? !read.plain_keys_fit() : !read.kept_keys_fit())
        return false;
    if (*left == 1) {
        if (!read.m_ends.empty())
            return false;
        read.m_left = Left { size_t(*left_count), size_t(*left_size) };
    }
    *this = std::move(read);
    return true;
}

bool KeyedMembers::plain_keys_fit() const
{
    // Each key's size is read from its member, which must begin with the key between quotes.
    if (!m_keys.empty())
        return false;
    for (size_t i = 0; i < m_ends.size(); ++i) {
        const size_t begin = i == 0 ? 0 : m_ends[i - 1].member + 1;
        const size_t size = m_ends[i].key;
        if (size > m_ends[i].member - begin || m_ends[i].member - begin - size < 2 || m_members[begin] != '"'
            || m_members[begin + size + 1] != '"')
            return false;
    }
    return true;
}

bool KeyedMembers::kept_keys_fit() const
{
    size_t end = 0;
    for (const Ends& ends : m_ends) {
        if (ends.key < end || ends.key > m_keys.size())
            return false;
        end = ends.key;
    }
    return end == m_keys.size();
}

namespace {

// Finds each project's items and openable ids in `listing`, where they were spliced in folder order,
// and lets the pieces go; false when the text does not hold them as a splice writes them.
bool leave_spans_in(const std::string& listing, const MergedOrder& order, const std::vector<ProjectText*>& projects)
{
    // The items follow one another after `"items":[`, in folder order, separated by commas; so do
    // the openable ids after `"openable":[`, which follows the paths, whose members are texts alone.
    constexpr std::string_view items_opening = R"(],"items":[)";
    constexpr std::string_view openable_opening = R"(},"openable":[)";
    size_t items_at = listing.find(items_opening);
    size_t openable_at = order.paths_at != 0 ? listing.find(openable_opening, order.paths_at - 1) : std::string::npos;
    if (items_at == std::string::npos || openable_at == std::string::npos)
        return false;
    // Where a piece of each project follows the last one's, separated by a comma when both have any.
    auto span_of = [](size_t& at, bool& first, std::string& piece) {
        if (piece.empty())
            return std::pair<size_t, size_t> { at, 0 };
        if (!first)
            ++at;
        first = false;
        std::pair<size_t, size_t> span { at, piece.size() };
        at += piece.size();
        std::string().swap(piece);
        return span;
    };
    items_at += items_opening.size();
    openable_at += openable_opening.size();
    bool first_items = true;
    bool first_openable = true;
    for (size_t place = 0; place < projects.size(); ++place) {
        ProjectText& project = *projects[place];
        auto items = span_of(items_at, first_items, project.items);
        auto openable = span_of(openable_at, first_openable, project.openable);
        project.left = ProjectText::Left { place, items, openable };
    }
    return true;
}

}

void leave_pieces_in(const std::string& listing, const MergedOrder& order, const std::vector<ProjectText*>& projects)
{
    // A splice that let the items and openable ids go as it copied them set where they are.
    const bool spans_known
        = std::ranges::all_of(projects, [](const ProjectText* project) { return project->left.has_value(); });
    if (!spans_known && !leave_spans_in(listing, order, projects))
        return;
    // Paths and revisions are read back by the order's places and sizes, the keys from the members.
    const bool members_known = order.known() && order.path_sizes.size() == order.projects.size()
        && order.revision_sizes.size() == order.projects.size();
    for (ProjectText* project : projects) {
        if (members_known && project->paths.plain_keys() && project->revisions.plain_keys()
            && project->paths.size() == project->revisions.size()) {
            project->paths.leave();
            project->revisions.leave();
        }
    }
}

void take_pieces_from(const std::string& listing, const MergedOrder& order, const std::vector<ProjectText*>& projects)
{
    std::vector<KeyedMembers*> paths;
    std::vector<KeyedMembers*> revisions;
    for (ProjectText* project : projects) {
        if (!project->left)
            continue;
        const auto& left = *project->left;
        project->items.assign(listing, left.items.first, left.items.second);
        project->openable.assign(listing, left.openable.first, left.openable.second);
        if (project->paths.left()) {
            if (paths.size() <= left.place) {
                paths.resize(left.place + 1, nullptr);
                revisions.resize(left.place + 1, nullptr);
            }
            project->paths.take_back();
            project->revisions.take_back();
            paths[left.place] = &project->paths;
            revisions[left.place] = &project->revisions;
        }
        project->left.reset();
    }
    if (paths.empty())
        return;
    take_section(listing, order.paths_at, order.projects, order.path_sizes, paths);
    take_section(listing, order.revisions_at, order.projects, order.revision_sizes, revisions);
}

}
