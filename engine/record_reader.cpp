// Readers of the engine's records, one per record, following the JSON reader's rules and texts.
#include "engine/record_reader.h"

#include "engine/member_reader.h"

#include <array>

namespace quillon_engine {

namespace {

// Turns parsed JSON into the engine's record structs, stopping at the first error. Readers of
// objects mostly take the same path: a table binds member names to local slots, the object's
// entries are read into those slots, and then the members that must be present are checked one by
// one. Type errors in members that are present therefore come before complaints about absent ones.
// Items take a second pass, in which the entries they do not own are read again according to
// `kind`. Nested records and lists are reached by naming one reader as the template argument of
// another.
constexpr std::array<std::string_view, 3> kind_names { "source", "chat", "deliverable" };
// The positions follow the enumerators of Axis, because axis_named and axis_text convert between
// the two by index alone. "status" at index 2 stands for Axis::Status, so a new or moved axis must
// change both lists together.
constexpr std::array<std::string_view, 4> axis_names { "project", "kind", "status", "category" };

// A record whose members are all required texts, read in the order of `keys`.
template<size_t N>
Result<std::array<std::string, N>> read_text_record(
    const json::Value& value, std::string_view expected, const std::array<std::string_view, N>& keys)
{
    // Each slot stays empty until its member has been read, which is how an absent member is told
    // from one holding an empty text.
    std::array<std::optional<std::string>, N> slots;
    std::array<Member, N> members;
    // Binds keys[i] to slots[i] by position. The table refers to the slots and holds no texts
    // itself, so `slots` has to stay in place until read_members has finished.
    for (size_t i = 0; i < N; ++i)
        members[i] = member<read_text>(keys[i], slots[i]);
    auto entries = TRY(object_entries(value, expected));
    TRY(read_members(entries, members));
    std::array<std::string, N> texts;
    // The first empty slot in key order decides the error: with both `name` and `color` absent
    // from a project, only `name` is reported.
    for (size_t i = 0; i < N; ++i)
        texts[i] = TRY(required(slots[i], keys[i]));
    return texts;
}

Result<Project> read_project(const json::Value& value)
{
    // The size is spelled out because it cannot be deduced from a braced list of keys. The bound
    // names must stand in the order of the keys: all three are strings, so a swapped pair would
    // still compile and put the texts in the wrong members.
    auto [id, name, color] = TRY(read_text_record<3>(value, "struct Project", { "id", "name", "color" }));
    return Project { std::move(id), std::move(name), std::move(color) };
}

Result<Classification> read_classification(const json::Value& value)
{
    // This `origin` belongs to the classification and is separate from the source's own member of
    // that name, for example "model" inside a source whose origin is "Uploaded".
    auto [group, label, origin]
        = TRY(read_text_record<3>(value, "struct Classification", { "group", "label", "origin" }));
    return Classification { std::move(group), std::move(label), std::move(origin) };
}

Result<Citation> read_citation(const json::Value& value)
{
    // The JSON name `usedIn` differs from the C++ member `used_in`; write_citation uses the same
    // spelling, so the two must change together.
    auto [id, source, used_in, locator, excerpt]
        = TRY(read_text_record<5>(value, "struct Citation", { "id", "source", "usedIn", "locator", "excerpt" }));
    return Citation { std::move(id), std::move(source), std::move(used_in), std::move(locator), std::move(excerpt) };
}

Result<Source> read_source(std::span<const Entry> entries)
{
    std::optional<std::string> format, status, origin;
    std::optional<std::string> extent;
    std::optional<Classification> classification;
    // `extent` and `classification` never pass through `required`, so leaving them out is no error
    // and yields empty optionals. The other three must be present.
    const Member members[] = {
        member<read_text>("format", format),
        member<read_text>("status", status),
        member<read_text>("origin", origin),
        member<read_nullable<read_text>>("extent", extent),
        member<read_nullable<read_classification>>("classification", classification),
    };
    TRY(read_members(entries, members));
    // Braced initialisers are evaluated from left to right, so with several members absent the
    // error names `format` first, then `status`, then `origin`.
    return Source {
        TRY(required(format, "format")),
        TRY(required(status, "status")),
        TRY(required(origin, "origin")),
        std::move(extent),
        std::move(classification),
    };
}

Result<Deliverable> read_deliverable(std::span<const Entry> entries)
{
    std::optional<std::string> format;
    std::optional<std::vector<std::string>> sources;
    const Member members[] = {
        member<read_text>("format", format),
        member<read_list<read_text>>("sources", sources),
    };
    TRY(read_members(entries, members));
    // An empty `sources` list is accepted, as its slot is then filled with an empty vector; only
    // an absent list is an error.
    return Deliverable { TRY(required(format, "format")), TRY(required(sources, "sources")) };
}

// The detail from the members an item does not own itself, selected by the tag `kind`.
Result<Detail> read_detail(std::span<const Entry> entries)
{
    // Points into the parsed document and owns nothing. Null means that no `kind` entry was found.
    const json::Value* tag = nullptr;
    // The loop runs to the end without stopping at a match, so if several entries were named
    // `kind` the last would count.
    for (auto& entry : entries) {
        if (entry.key == "kind")
            tag = entry.value;
    }
    if (!tag)
        return ampora::fail("missing field `kind`");
    // A `kind` of 5 fails here as a wrong type, while a text that names no kind gets as far as the
    // unknown-variant error below. The check also has to come before the string reference is
    // taken.
    if (!tag->is_string())
        return ampora::fail(json::invalid_type(*tag, "variant identifier"));
    auto& name = tag->get_ref<const std::string&>();
    // Names are compared exactly, so "Source" is not "source". The positions in kind_names are
    // tied to these three branches, and reordering the array would send tags to the wrong reader.
    // The whole span is passed on, including the `kind` entry itself.
    if (name == kind_names[0])
        return TRY(read_source(entries));
    // A chat returns without looking at the other entries, so a `format` of any type beside `kind`
    // "chat" causes no error and is dropped.
    if (name == kind_names[1])
        return Chat {};
    if (name == kind_names[2])
        return TRY(read_deliverable(entries));
    return ampora::fail(json::unknown_variant(name, kind_names));
}

Result<std::unordered_map<std::string, Patch>> read_edits(const json::Value& value)
{
    // An empty object is a valid map with no edits, whereas null or an array is refused here.
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, "a map"));
    auto& object = value.get_ref<const json::Value::object_t&>();
    std::unordered_map<std::string, Patch> edits;
    edits.reserve(object.size());
    // One patch that fails to read fails the whole map, so no partial set of edits is returned.
    // Should an id occur twice, the later patch replaces the earlier one.
    for (auto& [id, patch] : object)
        edits.insert_or_assign(id, TRY(read_patch(patch)));
    return edits;
}

Result<Axis> axis_named(std::string_view name)
{
    // The matching index becomes the enumerator directly: "category" is found at 3 and gives
    // Axis::Category.
    for (size_t i = 0; i < axis_names.size(); ++i) {
        if (name == axis_names[i])
            return static_cast<Axis>(i);
    }
    return ampora::fail(json::unknown_variant(name, axis_names));
}

}

// The inverse of axis_named. The index is not checked, so `axis` must be one of the declared
// enumerators. The view refers to a string literal and stays valid for the whole run.
std::string_view axis_text(Axis axis) { return axis_names[static_cast<size_t>(axis)]; }

Result<Item> read_item(const json::Value& value)
{
    std::optional<std::string> id, project, title, body;
    auto entries = TRY(object_entries(value, "struct Item"));
    const Member members[] = {
        member<read_text>("id", id),
        member<read_text>("project", project),
        member<read_text>("title", title),
        member<read_text>("body", body),
    };
    // Collects the entries that match none of the four members above. For a chat written with just
    // its own members and `kind`, that leaves `kind` alone.
    std::vector<Entry> rest;
    TRY(read_members(entries, members, &rest));
    // The item's own members are checked before its detail is read.
    Item item {
        TRY(required(id, "id")),
        TRY(required(project, "project")),
        TRY(required(title, "title")),
        TRY(required(body, "body")),
        Chat {},
    };
    // Replaces the placeholder Chat with the real detail. An item lacking both `body` and `kind`
    // is therefore reported as missing `body`, since this line is not reached.
    item.detail = TRY(read_detail(rest));
    return item;
}

Result<Axis> read_axis(const json::Value& value)
{
    // The plain form: "kind" gives Axis::Kind, and any text outside axis_names is an unknown
    // variant.
    if (value.is_string())
        return axis_named(value.get_ref<const std::string&>());
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, "string or map"));
    // The externally tagged form of a unit variant: {"kind": null}.
    auto& object = value.get_ref<const json::Value::object_t&>();
    // Refuses both {} and an object with two or more keys. It must come before front(), which
    // needs at least one entry.
    if (object.size() != 1)
        return ampora::fail("invalid value: map, expected map with a single key");
    auto& [name, content] = object.front();
    // The name is checked before its content, so {"colour": 5} fails as an unknown variant, while
    // {"kind": 5} fails for not being null.
    Axis axis = TRY(axis_named(name));
    if (!content.is_null())
        return ampora::fail(json::invalid_type(content, "unit"));
    return axis;
}

Result<Patch> read_patch(const json::Value& value)
{
    Patch patch;
    auto entries = TRY(object_entries(value, "struct Patch"));
    // The slots are the patch's own members, and none is required afterwards. An absent member
    // keeps its default, so {} gives a patch with three empty texts and `favourite` false.
    const Member members[] = {
        member<read_nullable<read_text>>("title", patch.title),
        member<read_nullable<read_text>>("body", patch.body),
        member<read_nullable<read_text>>("status", patch.status),
        member<read_boolean>("favourite", patch.favourite),
    };
    TRY(read_members(entries, members));
    return patch;
}

Result<Query> read_query(const json::Value& value)
{
    // Optional slots tell "not given" from a real value. That matters for `group` and
    // `favourites`, whose defaults in Query would otherwise hide an absent member.
    std::optional<std::vector<Item>> local_items;
    std::optional<std::vector<std::string>> open_projects;
    std::optional<Axis> group;
    std::optional<Axis> nest;
    std::optional<std::string> search, project, kind, status;
    std::optional<bool> favourites;
    std::optional<std::unordered_map<std::string, Patch>> edits;
    // In declaration order, which is also the order of the array form.
    const Member members[] = {
        member<read_list<read_item>>("localItems", local_items),
        member<read_nullable<read_list<read_text>>>("openProjects", open_projects),
        member<read_axis>("group", group),
        member<read_nullable<read_axis>>("nest", nest),
        member<read_text>("search", search),
        member<read_text>("project", project),
        member<read_text>("kind", kind),
        member<read_text>("status", status),
        member<read_boolean>("favourites", favourites),
        member<read_edits>("edits", edits),
    };
    // The array form has no names, so element i goes to row i of the table: element 2 is read as
    // `group`. Moving a row changes what existing arrays mean.
    if (value.is_array()) {
        constexpr size_t count = std::size(members);
        // Elements are read before the length is known to be enough. An array of three valid
        // elements fails at i = 3 with "invalid length 3", but a wrong type in one of those three
        // is reported instead. The 10 in the message is fixed text and has to follow the size of
        // the table.
        for (size_t i = 0; i < count; ++i) {
            if (i >= value.size())
                return ampora::fail("invalid length " + std::to_string(i) + ", expected struct Query with 10 elements");
            TRY(members[i].read(value[i], members[i].slot));
        }
        // Reached only once all ten elements have been read, so a bad element takes precedence
        // over the surplus. Twelve elements give "invalid length 12".
        if (value.size() > count)
            return ampora::fail(
                "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    } else {
        auto entries = TRY(object_entries(value, "struct Query"));
        TRY(read_members(entries, members));
    }
    Query query;
    // `localItems` may be left out of the object form and then counts as an empty list, whereas
    // the array form cannot skip it.
    query.local_items = local_items ? std::move(*local_items) : std::vector<Item> {};
    // Passed on as an optional, so the query can tell an absent list of open projects from an
    // empty one. `nest` keeps the same distinction below.
    query.open_projects = std::move(open_projects);
    // The remaining members are required, and the order of these lines decides which absent one is
    // named: a query without `group` and `edits` reports `group`.
    query.group = TRY(required(group, "group"));
    query.nest = nest;
    query.search = TRY(required(search, "search"));
    query.project = TRY(required(project, "project"));
    query.kind = TRY(required(kind, "kind"));
    query.status = TRY(required(status, "status"));
    query.favourites = TRY(required(favourites, "favourites"));
    query.edits = TRY(required(edits, "edits"));
    return query;
}

Result<Catalog> read_catalog(const json::Value& value)
{
    std::optional<std::vector<Project>> projects;
    std::optional<std::vector<Item>> items;
    std::optional<std::vector<Citation>> citations;
    auto entries = TRY(object_entries(value, "struct Catalog"));
    const Member members[] = {
        member<read_list<read_project>>("projects", projects),
        member<read_list<read_item>>("items", items),
        member<read_list<read_citation>>("citations", citations),
    };
    TRY(read_members(entries, members));
    // All three lists must be present, though each may be empty. Links between them, such as an
    // item's `project` or a citation's `source`, are not compared here, so ids that match nothing
    // are still read.
    return Catalog { TRY(required(projects, "projects")), TRY(required(items, "items")),
        TRY(required(citations, "citations")) };
}

Result<Catalog> read_catalog_text(std::string_view text)
{
    // The parsed document lives only for this call. The catalogue holds its own strings, so
    // nothing in the result refers back to it or to `text`.
    auto value = TRY(json::read(text));
    return read_catalog(value);
}

}
