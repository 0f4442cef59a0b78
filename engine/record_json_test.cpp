/*
 * Fixes the JSON form of the engine's records from both sides. Accepted input is given with its
 * members shuffled and must be written back in one fixed order, while refused input must give an
 * exact error text. Further tests cover what absent and null members become, the array form of a
 * query, and a repeated member in catalog text. Most cases go from text through parse to a reader;
 * the last hands its text straight to read_catalog_text, because the error it expects carries a
 * position in the text.
 */
#include "engine/record_reader.h"
#include "engine/record_writer.h"

#include <gtest/gtest.h>

namespace json = ampora::json;
using namespace quillon_engine;

namespace {

// A text that does not parse is recorded as a failure and yields a default value, so the caller
// can carry on without reading an empty result.
json::Value parse(std::string_view text)
{
    auto value = json::read(text);
    EXPECT_TRUE(value) << text << ": " << value.error().message;
    return value ? *value : json::Value();
}

// The minimal valid query, with `extra` members merged over it.
json::Value query_with(std::string_view extra)
{
    json::Value query
        = parse(R"({"group":"project","search":"","project":"","kind":"","status":"","favourites":false,"edits":{}})");
    json::Value members = parse(extra);
    // A member of the same name replaces the default and others are added, so a case can spoil one
    // member while the rest stay valid.
    for (auto& [key, value] : members.items())
        query[key] = value;
    return query;
}

}

TEST(EngineRecords, ItemsWriteBackInTheirFixedOrder)
{
    struct Case {
        const char* read;
        const char* written;
    };
    // Members that do not belong to the item's kind are dropped on reading: the chat loses its
    // format, the deliverable its status, and the classification its note. An absent extent and a
    // null one end as the same written null, so the two cannot be told apart after a round trip.
    const Case cases[] = {
        // A chat ignores members of other kinds.
        { R"({"kind":"chat","format":"PDF","body":"b","title":"t","project":"p","id":"c"})",
            R"({"id":"c","project":"p","title":"t","body":"b","kind":"chat"})" },
        // A source always writes extent and classification, null when they hold nothing.
        { R"({"id":"s","project":"p","kind":"source","title":"t","format":"PDF","status":"Ready","body":"b","origin":"Uploaded"})",
            R"({"id":"s","project":"p","title":"t","body":"b","kind":"source","format":"PDF","status":"Ready","origin":"Uploaded","extent":null,"classification":null})" },
        { R"({"id":"s","project":"p","kind":"source","title":"t","format":"CSV","status":"Queued","body":"b","origin":"From a link","extent":null,"classification":null})",
            R"({"id":"s","project":"p","title":"t","body":"b","kind":"source","format":"CSV","status":"Queued","origin":"From a link","extent":null,"classification":null})" },
        { R"({"id":"s","project":"p","kind":"source","title":"t","format":"PDF","status":"Ready","body":"b","origin":"Uploaded","extent":"3 pages","classification":{"origin":"user","label":"Field survey","group":"Research","note":1}})",
            R"({"id":"s","project":"p","title":"t","body":"b","kind":"source","format":"PDF","status":"Ready","origin":"Uploaded","extent":"3 pages","classification":{"group":"Research","label":"Field survey","origin":"user"}})" },
        { R"({"sources":["a","b"],"id":"d","project":"p","kind":"deliverable","title":"t","format":"Brief","body":"b","status":"ignored"})",
            R"({"id":"d","project":"p","title":"t","body":"b","kind":"deliverable","format":"Brief","sources":["a","b"]})" },
        { R"({"id":"d","project":"p","kind":"deliverable","title":"ü €","format":"Note","body":"","sources":[]})",
            R"({"id":"d","project":"p","title":"ü €","body":"","kind":"deliverable","format":"Note","sources":[]})" },
    };
    for (auto& c : cases) {
        auto item = read_item(parse(c.read));
        // Asserted because the record is dereferenced next.
        ASSERT_TRUE(item) << c.read << ": " << item.error().message;
        // Comparing the written text rather than the values makes member order part of the check.
        EXPECT_EQ(json::write(write_item(*item)), c.written);
        // What was written reads back to the same record.
        auto again = read_item(write_item(*item));
        ASSERT_TRUE(again);
        // A second pass must give the same text, so the written form is stable: the nulls added
        // for a source read back as nothing and are written as null again.
        EXPECT_EQ(json::write(write_item(*again)), c.written);
    }
}

TEST(EngineRecords, OtherRecordsWriteInTheirFixedOrder)
{
    // Both the lists and the members inside each record are given out of order, so the expected
    // text can only come from the writer's own order.
    auto catalog
        = read_catalog(parse(R"({"citations":[{"excerpt":"e","locator":"p. 1","usedIn":"c","source":"s","id":"x"}],
        "items":[],"projects":[{"color":"green","name":"N","id":"n"}]})"));
    ASSERT_TRUE(catalog) << catalog.error().message;
    EXPECT_EQ(json::write(write_catalog(*catalog)),
        R"({"projects":[{"id":"n","name":"N","color":"green"}],"items":[],"citations":[{"id":"x","source":"s","usedIn":"c","locator":"p. 1","excerpt":"e"}]})");

    // Covers the sparse shapes: a group without branches, a branch without ids, and an id listed
    // twice, which is written twice. An empty branch key is written as an empty string and not
    // left out.
    std::vector<Group> groups { { "empty", {} }, { "g", { { "", { "a", "a" } }, { "chat", {} } } } };
    EXPECT_EQ(json::write(write_groups(groups)),
        R"([{"key":"empty","branches":[]},{"key":"g","branches":[{"key":"","ids":["a","a"]},{"key":"chat","ids":[]}]}])");
    EXPECT_EQ(json::write(write_groups({})), "[]");
}

TEST(EngineRecords, ReadingFaultsGiveTheReadersText)
{
    // One table serves four readers: `read` hides the record type behind a common result, and
    // `what` names the row when a check fails.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing and so
        // convert to it.
        ampora::Result<void> (*read)(const json::Value&);
        json::Value value;
        const char* error;
    };
    // TRY passes a reader's error on unchanged, and a record that was read is thrown away, since
    // only the failure matters here. The three lambdas that follow do the same for their readers.
    auto item = [](const json::Value& v) -> ampora::Result<void> {
        TRY(read_item(v));
        return {};
    };
    auto query = [](const json::Value& v) -> ampora::Result<void> {
        TRY(read_query(v));
        return {};
    };
    auto patch = [](const json::Value& v) -> ampora::Result<void> {
        TRY(read_patch(v));
        return {};
    };
    auto axis = [](const json::Value& v) -> ampora::Result<void> {
        TRY(read_axis(v));
        return {};
    };
    // Where several members are missing, the row fixes which is reported. A source with only an
    // origin lacks format and status and reports format; a query with only a nest reports group;
    // an item without title and kind reports title, as its own members come before the kind. Type
    // errors name the expected form, such as "struct Item" for a record and "a map" for edits. The
    // array form of a query needs exactly ten elements: three are reported as a length, and an
    // eleventh after ten valid ones is refused too.
    const Case cases[] = {
        { "kind in capitals", item, parse(R"({"id":"a","project":"p","title":"t","body":"b","kind":"Source"})"),
            "unknown variant `Source`, expected one of `source`, `chat`, `deliverable`" },
        { "unknown kind", item, parse(R"({"id":"a","project":"p","title":"t","body":"b","kind":"note"})"),
            "unknown variant `note`, expected one of `source`, `chat`, `deliverable`" },
        { "kind not a text", item, parse(R"({"id":"a","project":"p","title":"t","body":"b","kind":3})"),
            "invalid type: integer `3`, expected variant identifier" },
        { "own members before the detail", item, parse(R"({"id":"a","project":"p","body":"b"})"),
            "missing field `title`" },
        { "no kind", item, parse(R"({"id":"a","project":"p","title":"t","body":"b"})"), "missing field `kind`" },
        { "numeric title", item, parse(R"({"id":"a","project":"p","title":5,"body":"b","kind":"chat"})"),
            "invalid type: integer `5`, expected a string" },
        { "deliverable without sources", item,
            parse(R"({"id":"a","project":"p","title":"t","body":"b","kind":"deliverable","format":"Note"})"),
            "missing field `sources`" },
        { "source missing in member order", item,
            parse(R"({"id":"a","project":"p","title":"t","body":"b","kind":"source","origin":"o"})"),
            "missing field `format`" },
        { "classification without label", item,
            parse(
                R"({"id":"a","project":"p","title":"t","body":"b","kind":"source","format":"PDF","status":"Ready","origin":"o","classification":{"group":"g","origin":"o"}})"),
            "missing field `label`" },
        { "classification of the wrong type", item,
            parse(
                R"({"id":"a","project":"p","title":"t","body":"b","kind":"source","format":"PDF","status":"Ready","origin":"o","classification":"Data"})"),
            R"(invalid type: string "Data", expected struct Classification)" },
        { "item not an object", item, parse(R"(["a"])"), "invalid type: sequence, expected struct Item" },
        { "favourite null", patch, parse(R"({"favourite":null})"), "invalid type: null, expected a boolean" },
        { "patch title a number", patch, parse(R"({"title":1})"), "invalid type: integer `1`, expected a string" },
        { "local items null", query, query_with(R"({"localItems":null})"), "invalid type: null, expected a sequence" },
        { "search before edits", query,
            parse(R"({"group":"kind","project":"","kind":"","status":"","favourites":false})"),
            "missing field `search`" },
        { "group before everything", query, parse(R"({"nest":"kind"})"), "missing field `group`" },
        { "bad item inside the query", query, query_with(R"({"localItems":[{"id":"a"}]})"), "missing field `project`" },
        { "favourites as text", query, query_with(R"({"favourites":"yes"})"),
            R"(invalid type: string "yes", expected a boolean)" },
        { "edits as a list", query, query_with(R"({"edits":[]})"), "invalid type: sequence, expected a map" },
        { "open projects of numbers", query, query_with(R"({"openProjects":[1]})"),
            "invalid type: integer `1`, expected a string" },
        { "query as a text", query, parse(R"("project")"), R"(invalid type: string "project", expected struct Query)" },
        { "short array", query, parse(R"([[],null,"kind"])"),
            "invalid length 3, expected struct Query with 10 elements" },
        { "long array", query, parse(R"([[],null,"kind",null,"","","","",false,{},1])"),
            "invalid length 11, expected fewer elements in array" },
        { "unknown axis", axis, parse(R"("Project")"),
            "unknown variant `Project`, expected one of `project`, `kind`, `status`, `category`" },
        { "axis number", axis, parse("1"), "invalid type: integer `1`, expected string or map" },
        { "axis map of two", axis, parse(R"({"kind":null,"status":null})"),
            "invalid value: map, expected map with a single key" },
        { "axis map with content", axis, parse(R"({"kind":1})"), "invalid type: integer `1`, expected unit" },
        { "axis map of an unknown name", axis, parse(R"({"place":null})"),
            "unknown variant `place`, expected one of `project`, `kind`, `status`, `category`" },
    };
    for (auto& c : cases) {
        auto result = c.read(c.value);
        // Asserted because the next line reads the error, which exists only on failure.
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, c.error) << c.what;
    }
}

TEST(EngineRecords, QueryOptionalMembersAndForms)
{
    // An absent item list reads as empty, but absent open projects stay unset. The difference
    // matters to query, where unset means every project and an empty list means none.
    auto bare = read_query(query_with("{}"));
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_TRUE(bare->local_items.empty());
    EXPECT_FALSE(bare->open_projects);
    EXPECT_FALSE(bare->nest);

    // For these two members null means the same as absent, unlike the item list, which refuses
    // null. The unknown member is skipped whatever its value.
    auto nulls = read_query(query_with(R"({"openProjects":null,"nest":null,"unknown":[1,2]})"));
    ASSERT_TRUE(nulls) << nulls.error().message;
    EXPECT_FALSE(nulls->open_projects);
    EXPECT_FALSE(nulls->nest);

    // An axis may be a plain name or a map with that name as its single key and null as its
    // content. Reading keeps a nest equal to the group; it is query that later drops it.
    auto same_axes = read_query(query_with(R"({"group":"kind","nest":{"kind":null}})"));
    ASSERT_TRUE(same_axes) << same_axes.error().message;
    EXPECT_EQ(same_axes->group, Axis::Kind);
    EXPECT_EQ(same_axes->nest, Axis::Kind);

    // In the array form position replaces the name: local items, open projects, group, nest,
    // search, project, kind, status, favourites, edits. The values differ where types agree, so
    // two swapped positions would show.
    auto array = read_query(parse(R"([[{"id":"x","project":"p","title":"t","body":"b","kind":"chat"}],["p"],"category",
        "status"," s ","p","chat","Ready",true,{"x":{"favourite":true}}])"));
    ASSERT_TRUE(array) << array.error().message;
    ASSERT_EQ(array->local_items.size(), 1u);
    EXPECT_EQ(array->open_projects, std::vector<std::string> { "p" });
    EXPECT_EQ(array->group, Axis::Category);
    EXPECT_EQ(array->nest, Axis::Status);
    // The spaces survive reading, because trimming and lower-casing the search text is left to
    // query.
    EXPECT_EQ(array->search, " s ");
    EXPECT_EQ(array->project, "p");
    EXPECT_EQ(array->kind, "chat");
    EXPECT_EQ(array->status, "Ready");
    EXPECT_TRUE(array->favourites);
    EXPECT_TRUE(array->edits.at("x").favourite);
}

TEST(EngineRecords, PatchMembers)
{
    // A patch with no members is valid and changes nothing: its texts are unset and favourite is
    // false.
    auto empty = read_patch(parse("{}"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->title || empty->body || empty->status || empty->favourite);

    // Null leaves a text unset, so the item keeps its own. Favourite is absent from this input
    // because its reader accepts only a boolean.
    auto nulls = read_patch(parse(R"({"title":null,"body":null,"status":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->title || nulls->body || nulls->status);

    // Members are found by name, so favourite coming first makes no difference.
    auto full = read_patch(parse(R"({"favourite":true,"title":"T","body":"B","status":"Ready"})"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->favourite);
    EXPECT_EQ(full->title, "T");
    EXPECT_EQ(full->body, "B");
    EXPECT_EQ(full->status, "Ready");
}

TEST(EngineRecords, CatalogTextRefusesARepeatedMember)
{
    // The expected column is where the second "title" key ends: 60 characters lead up to it, and
    // the quoted key takes 7 more, giving 67. Without this refusal one of the two titles would be
    // lost silently.
    auto catalog = read_catalog_text(
        R"({"projects":[],"items":[{"id":"a","project":"p","title":"t","title":"u","body":"b","kind":"chat"}],"citations":[]})");
    ASSERT_FALSE(catalog);
    EXPECT_EQ(catalog.error().message, "duplicate field `title` at line 1 column 67");
}
