/*
 * Runs queries from JSON text through read_query and query, and compares the resulting trees with
 * short outlines. The table covers grouping, nesting, open projects, filters and search by counts
 * alone; the tests after it check the ids, their order, and the effect of edits and local items.
 * Expected counts rest on the sample workspace, which each query searches before its own local
 * items, so changing that workspace changes the figures here.
 */
#include "engine/query.h"
#include "engine/record_reader.h"
#include "engine/record_writer.h"

#include <gtest/gtest.h>

namespace json = ampora::json;
using namespace quillon_engine;

namespace {

// Runs the query made of the plain defaults with `extra` members laid over them.
std::vector<Group> run(std::string_view extra)
{
    // Holds the members the query reader insists on, so a case names only what it varies. A member
    // in `extra` replaces the default of the same key.
    auto request = json::read(
        R"({"group":"project","search":"","project":"","kind":"","status":"","favourites":false,"edits":{}})");
    auto members = json::read(extra);
    EXPECT_TRUE(members) << extra;
    for (auto& [key, value] : members->items())
        (*request)[key] = value;
    auto decoded = read_query(*request);
    EXPECT_TRUE(decoded) << extra << ": " << decoded.error().message;
    return query(std::move(*decoded));
}

// "key(branch:count,...) ..." for a whole tree; the empty branch key shows as nothing before ':'.
std::string outline(const std::vector<Group>& groups)
{
    // A group with two branches reads "untracked(chat:12,deliverable:8)", one without nesting
    // "grid(:10)", and an open project with no items "solar()".
    std::string out;
    for (auto& group : groups) {
        if (!out.empty())
            out += ' ';
        out += group.key + '(';
        for (size_t i = 0; i < group.branches.size(); ++i) {
            if (i > 0)
                out += ',';
            out += group.branches[i].key + ':' + std::to_string(group.branches[i].ids.size());
        }
        out += ')';
    }
    return out;
}

// The arguments are pasted into the JSON unescaped, so they must hold no quotes or backslashes.
// Each item is a chat titled "Local", which leaves the body as the text that tells them apart in a
// search.
std::string local_item(std::string_view id, std::string_view project, std::string_view body)
{
    return R"({"id":")" + std::string(id) + R"(","project":")" + std::string(project) + R"(","title":"Local","body":")"
        + std::string(body) + R"(","kind":"chat"})";
}

}

TEST(EngineQuery, GroupsFiltersAndOrders)
{
    struct Case {
        std::string query;
        std::string outline;
    };
    // Unfiltered rows must add up to the 40 sample items: by kind 20 + 12 + 8, by status 12 + 4 +
    // 3 + 20 + 1. Groups stand in first-met order, which is why "untracked" precedes "Failed":
    // chats and deliverables of earlier projects come before the one failed source, "grid-s5".
    // Editing that source to Ready lifts grid from 3 to 4; editing it to an empty status empties
    // "Failed" and takes "untracked" from 20 to 21. The same status edit on the chat "grid-c1"
    // changes no count.
    const Case cases[] = {
        { "{}", "estuary(:10) grid(:10) housing(:10) transit(:10)" },
        { R"({"group":"kind"})", "source(:20) chat(:12) deliverable(:8)" },
        { R"({"group":"status"})", "Ready(:12) Processing(:4) Queued(:3) untracked(:20) Failed(:1)" },
        { R"({"group":"status","nest":"kind"})",
            "Ready(source:12) Processing(source:4) Queued(source:3) untracked(chat:12,deliverable:8) "
            "Failed(source:1)" },
        { R"({"group":"category"})",
            "Field survey(:1) Station register(:1) Unclassified(:8) Survey protocol(:1) Not a source(:20) Load "
            "profile(:1) "
            "Tariff schedule(:1) Asset register(:2) Development pipeline(:1) Needs assessment(:1) Interview notes(:1) "
            "Timetable(:1) Service notice(:1)" },
        { R"({"group":"project","nest":"kind"})",
            "estuary(source:5,chat:3,deliverable:2) grid(source:5,chat:3,deliverable:2) "
            "housing(source:5,chat:3,deliverable:2) transit(source:5,chat:3,deliverable:2)" },
        // A second level on the same axis is no second level.
        { R"({"group":"kind","nest":"kind"})", "source(:20) chat(:12) deliverable(:8)" },
        { R"({"group":"project","nest":{"project":null}})", "estuary(:10) grid(:10) housing(:10) transit(:10)" },
        // Open projects: list order, unknown ids shown while nothing filters, last position wins.
        { R"({"openProjects":["transit","estuary"]})", "transit(:10) estuary(:10)" },
        { R"({"openProjects":["solar","grid"]})", "solar() grid(:10)" },
        { R"({"openProjects":["solar","grid"],"kind":"chat"})", "grid(:3)" },
        { R"({"openProjects":["solar","grid"],"project":"grid"})", "grid(:10)" },
        { R"({"openProjects":["solar","grid"],"search":"tariff"})", "grid(:3)" },
        { R"({"openProjects":["grid","transit","grid"]})", "transit(:10) grid(:10)" },
        { R"({"openProjects":[]})", "" },
        { R"({"openProjects":[],"group":"kind","search":"pdf","nest":"status"})", "" },
        // Other axes keep first-met order over the open projects.
        { R"({"openProjects":["transit","grid"],"group":"kind"})", "source(:10) chat(:6) deliverable(:4)" },
        // Filters.
        { R"({"project":"housing","group":"kind"})", "source(:5) chat(:3) deliverable(:2)" },
        { R"({"kind":"deliverable","group":"status"})", "untracked(:8)" },
        { R"({"status":"Ready"})", "estuary(:3) grid(:3) housing(:3) transit(:3)" },
        { R"({"status":"untracked"})", "" },
        { R"({"favourites":true})", "" },
        { R"({"edits":{"grid-s5":{"status":"Ready"}},"status":"Ready"})",
            "estuary(:3) grid(:4) housing(:3) transit(:3)" },
        { R"({"edits":{"grid-c1":{"status":"Ready"}},"status":"Ready"})",
            "estuary(:3) grid(:3) housing(:3) transit(:3)" },
        { R"({"edits":{"grid-s5":{"status":""}},"group":"status"})",
            "Ready(:12) Processing(:4) Queued(:3) untracked(:21)" },
        // Search: trimmed, folded, over title, body, format, label and group.
        { R"({"search":"  PDF "})", "estuary(:2) grid(:3) housing(:1) transit(:2)" },
        { R"({"search":"\u3000\u00a0pdf\t\n"})", "estuary(:2) grid(:3) housing(:1) transit(:2)" },
        { R"({"search":" \t "})", "estuary(:10) grid(:10) housing(:10) transit(:10)" },
        { R"({"search":"ASSET REGISTER"})", "grid(:1) transit(:1)" },
        { R"({"search":"commercial"})", "grid(:1)" },
        { R"({"search":"xlsx","group":"kind"})", "source(:6)" },
        { R"({"search":"no such words anywhere"})", "" },
    };
    // The outline compares keys, order and counts in one string, and the query text in the message
    // tells which row failed.
    for (auto& c : cases)
        EXPECT_EQ(outline(run(c.query)), c.outline) << c.query;
}

TEST(EngineQuery, IdsKeepTheOrderTheyWereMetIn)
{
    auto tree = run("{}");
    ASSERT_EQ(tree.size(), 4u);
    // Without nesting a group has exactly one branch, so branches[0] holds all of grid's ids in
    // workspace order.
    EXPECT_EQ(tree[1].branches[0].ids,
        (std::vector<std::string> { "grid-s1", "grid-s2", "grid-s3", "grid-s4", "grid-s5", "grid-c1", "grid-c2",
            "grid-c3", "grid-d1", "grid-d2" }));

    // An open project without items is still written, with an empty branch list, and keeps its
    // place ahead of grid.
    EXPECT_TRUE(
        json::write(write_groups(run(R"({"openProjects":["solar","grid"]})")))
            .starts_with(R"([{"key":"solar","branches":[]},{"key":"grid","branches":[{"key":"","ids":["grid-s1",)"));

    auto pdf = run(R"({"search":"  PDF "})");
    // The filter drops items without reordering the rest, and the hits mix sources and a chat
    // because format, title and body are all searched.
    EXPECT_EQ(pdf[1].branches[0].ids, (std::vector<std::string> { "grid-s2", "grid-s5", "grid-c2" }));
}

TEST(EngineQuery, EditsChangeWhatIsSearchedAndKept)
{
    // Favourites come only from edits, so a single edit leaves a single item in the whole
    // workspace.
    EXPECT_EQ(json::write(write_groups(run(R"({"edits":{"estuary-c1":{"favourite":true}},"favourites":true})"))),
        R"([{"key":"estuary","branches":[{"key":"","ids":["estuary-c1"]}]}])");

    // A patched title is searched; a patched body replaces the words that matched before.
    auto renamed = run(R"({"edits":{"grid-c1":{"title":"Zebra crossing"}},"search":"zebra"})");
    // The size is asserted first because the next line indexes the tree.
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].branches[0].ids, std::vector<std::string> { "grid-c1" });
    auto rewritten = run(R"({"edits":{"grid-c1":{"body":"Something else."}},"search":"industrial feeders"})");
    ASSERT_EQ(rewritten.size(), 1u);
    // Two grid items match "industrial feeders" unedited. Replacing the body of "grid-c1" removes
    // its match and leaves "grid-s1", which shows that the old body is no longer searched.
    EXPECT_EQ(rewritten[0].branches[0].ids, std::vector<std::string> { "grid-s1" });
    // A null member changes nothing.
    EXPECT_EQ(
        outline(run(R"({"edits":{"grid-c1":{"title":null,"body":null}},"search":"industrial feeders"})")), "grid(:2)");
}

TEST(EngineQuery, LocalItemsFollowTheSampleWorkspace)
{
    // The first local item repeats a sample id, and the second belongs to a project the sample
    // workspace lacks.
    std::string items = "[" + local_item("estuary-s1", "estuary", "A repeated id.") + ","
        + local_item("w1", "wind", "Offshore wind yield.") + "]";
    auto tree = run(R"({"localItems":)" + items + "}");
    // The repeated id adds an item and replaces none, so estuary has 10 + 1 = 11. Wind is met last
    // and therefore comes last.
    EXPECT_EQ(outline(tree), "estuary(:11) grid(:10) housing(:10) transit(:10) wind(:1)");
    auto& estuary = tree[0].branches[0].ids;
    EXPECT_EQ(estuary.front(), "estuary-s1");
    // The sample item opens the branch and the local one closes it, both under the same id.
    EXPECT_EQ(estuary.back(), "estuary-s1");

    // A patch keyed by a repeated id applies to both items of that id.
    auto favourites
        = run(R"({"localItems":)" + items + R"(,"edits":{"estuary-s1":{"favourite":true}},"favourites":true})");
    // Edits are looked up by id alone, so one patch marks the sample item and the local one.
    EXPECT_EQ(outline(favourites), "estuary(:2)");

    // Full lower-casing: "ẞ" folds to "ß" and "İ" to "i̇", on both the needle and the fields.
    std::string unicode = "[" + local_item("u1", "wind", "STRAẞE der Energiewende") + ","
        + local_item("u2", "wind", "İzmir offshore") + "]";
    EXPECT_EQ(outline(run(R"({"localItems":)" + unicode + R"(,"search":"straße"})")), "wind(:1)");
    EXPECT_EQ(outline(run(R"({"localItems":)" + unicode + R"(,"search":" İZMIR "})")), "wind(:1)");
    // "İ" lower-cases to an i followed by a combining dot. That mark stands between the i and the
    // z, so the plain needle "izmir" is not found in the folded title or body.
    EXPECT_EQ(outline(run(R"({"localItems":)" + unicode + R"(,"search":"izmir"})")), "");
}
