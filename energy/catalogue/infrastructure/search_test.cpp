// The search text, the match rule, paging and the tool descriptions.
#include "energy/catalogue/infrastructure/edition.h"
#include "energy/catalogue/infrastructure/search.h"
#include "energy/catalogue/infrastructure/tools.h"

#include <gtest/gtest.h>

namespace infrastructure = quillon_lib::library::infrastructure;
namespace json = ampora::json;
using infrastructure::SourceState;

namespace {

// Checks search against small hand-made records and the built-in editions, then compares the tool
// descriptions with literal text. Tests that use revisions start from a fresh object, so accepted
// records do not carry over between them. A new record is proposed, then accepted by review,
// before a test searches for it. The two switch constants put the same revisions behind different
// source settings, which separates records that are hidden from records that do not exist.
const infrastructure::SourceSwitches all_on { SourceState::On, SourceState::On };
const infrastructure::SourceSwitches all_off { SourceState::Off, SourceState::Off };

// Gives the searchable fields and the excluded ones different words, so a hit shows which field
// was read. The id prefix puts the record behind the planning switch.
infrastructure::Asset searched()
{
    infrastructure::Asset asset;
    asset.id = "repd:X1";
    // Capitals outside ASCII fail the test if lower-casing handles ASCII letters alone.
    asset.name = "ÉOLIENNE Σ";
    asset.country = "GB";
    asset.kind = "planning";
    asset.technology = "Wind";
    asset.source = "Register";
    asset.sourceUrl = "https://example.org/hidden";
    asset.vintage = "Vintageword";
    asset.status = "Granted";
    asset.details
        = infrastructure::Details { { "nation", "Scotland" }, { "projectPhase", 3 }, { "owner", "Ownerword" } };
    return asset;
}

uint64_t total(const json::Value& reply) { return reply.at("total").get<uint64_t>(); }

}

TEST(InfrastructureSearch, SearchTextHasNineParts)
{
    std::string text;
    infrastructure::search_text_into(searched(), text);
    // The final space is expected: the numeric phase contributes an empty ninth part after its
    // separator.
    EXPECT_EQ(text, "repd:x1 gb éolienne σ planning wind register granted scotland ");
}

TEST(InfrastructureSearch, MatchRule)
{
    struct Case {
        std::vector<std::string> terms;
        bool found;
    };
    // No terms match everything, and order and repeats make no difference, but one missing term is
    // enough to refuse. The last four cases take their words from the vintage, source URL, owner
    // detail and numeric phase, which are left out of the search text.
    const Case cases[] = {
        { {}, true },
        { { "scotland", "gb" }, true },
        { { "gb", "scotland", "gb" }, true },
        { { "éolienne", "σ" }, true },
        { { "scotland", "england" }, false },
        { { "vintageword" }, false },
        { { "hidden" }, false },
        { { "ownerword" }, false },
        { { "3" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(infrastructure::matches(searched(), c.terms), c.found) << testing::PrintToString(c.terms);
}

TEST(InfrastructureSearch, PagesFollowTheCatalogueOrder)
{
    infrastructure::Revisions revisions;
    // With no changes and both sources off, the main edition is the whole visible catalogue, so
    // its size is the expected total.
    size_t visible = infrastructure::main_edition().size();
    auto everything = infrastructure::search(revisions, all_off, {}, 0);
    EXPECT_EQ(total(everything), visible);
    // Stops the test here if the page is short, since the lines below index into it.
    ASSERT_EQ(everything.at("records").size(), 25u);
    EXPECT_EQ(everything.at("records")[0].at("asset").at("id"), infrastructure::main_edition().begin()->first);
    // Keys are sorted, so "asset" comes before "revision" in the written row.
    EXPECT_EQ(json::write(everything.at("records")[0]).substr(0, 10), R"({"asset":{)");
    EXPECT_EQ(everything.at("records")[0].at("revision"), 0);
    // The key is absent, not false, for an asset without an accepted change.
    EXPECT_FALSE(everything.at("records")[0].contains("locallyEdited"));

    // The first page holds positions 0 to 24, so offset 25 must begin at position 25, with no gap
    // or repeat.
    auto second = infrastructure::search(revisions, all_off, {}, 25);
    EXPECT_EQ(
        second.at("records")[0].at("asset").at("id"), std::next(infrastructure::main_edition().begin(), 25)->first);
    // The last match sits at position visible - 1, so this offset gives an empty page, yet the
    // total must stay complete.
    auto beyond = infrastructure::search(revisions, all_off, {}, visible);
    EXPECT_TRUE(beyond.at("records").empty());
    EXPECT_EQ(total(beyond), visible);
}

TEST(InfrastructureSearch, SwitchedOffSourcesAreNotSearched)
{
    infrastructure::Revisions revisions;
    // The expected revision is 0 because the id is new. The result is dereferenced only after the
    // assertion that it holds a value.
    auto id = revisions.propose(searched(), 0, "New planning record.", "s");
    ASSERT_TRUE(id) << id.error().message;
    ASSERT_TRUE(revisions.review(*id, infrastructure::Review::Accept));
    // The terms come from different fields, country and name, so this also shows that they need
    // not be adjacent.
    EXPECT_EQ(total(infrastructure::search(revisions, all_on, { "gb", "éolienne" }, 0)), 1u);
    // The accepted record still exists in the same revisions; only the switch for its prefix hides
    // it.
    EXPECT_EQ(total(infrastructure::search(revisions, all_off, { "gb", "éolienne" }, 0)), 0u);
    auto found = infrastructure::search(revisions, all_on, { "scotland", "éolienne" }, 0);
    ASSERT_EQ(total(found), 1u);
    EXPECT_EQ(found.at("records")[0].at("asset").at("id"), "repd:X1");
}

// The built-in planning register answers searches for its sites only while its source is on.
TEST(InfrastructureSearch, FindsBuiltInPlanningRecords)
{
    infrastructure::Revisions revisions;
    EXPECT_EQ(revisions.catalogue(all_off).size(), infrastructure::main_edition().size());
    // With the offshore layer on, the 62 WRI rows of farms the offshore layer holds show once, as the farm's record.
    EXPECT_EQ(revisions.catalogue(all_on).size(),
        infrastructure::main_edition().size() + infrastructure::offshore_wind().size() + infrastructure::repd().size()
            - 62u);
    // Literal counts catch a change in the built-in data that the size comparison above would
    // follow unnoticed. With both sources on the sum is 19401. New edition data means updating
    // these numbers.
    EXPECT_EQ(revisions.catalogue(all_off).size(), 12102u);
    EXPECT_EQ(revisions.catalogue(all_on).size(), 12102u + 904u + 6457u - 62u);
    // This main-edition row gives way when the sources are on and returns when they are off.
    EXPECT_FALSE(revisions.catalogue(all_on).contains("wri-gppd:GBR0002511"));
    EXPECT_TRUE(revisions.catalogue(all_off).contains("wri-gppd:GBR0002511"));

    struct Case {
        std::vector<std::string> terms;
        uint64_t planning;
    };
    // "gb solar": the register's solar sites (and a few whose names say solar); "scotland": its Scottish
    // records by their nation, and one English site named after Scotland.
    const infrastructure::SourceSwitches planning_on { SourceState::On, SourceState::Off };
    // Subtracting the count with the source off cancels main-edition matches and leaves the
    // planning records. The offshore switch stays off in both searches, so its replacement of main
    // rows cannot disturb the difference.
    for (const Case& c : { Case { { "gb", "solar" }, 2404 }, Case { { "scotland" }, 1513 } }) {
        uint64_t on = total(infrastructure::search(revisions, planning_on, c.terms, 0));
        uint64_t off = total(infrastructure::search(revisions, all_off, c.terms, 0));
        EXPECT_EQ(on - off, c.planning) << testing::PrintToString(c.terms);
    }
    // Both terms must hold, which narrows the Scottish matches to a single register record.
    auto scottish = infrastructure::search(revisions, all_on, { "scotland", "cruachan" }, 0);
    ASSERT_EQ(total(scottish), 1u);
    EXPECT_EQ(scottish.at("records")[0].at("asset").at("id"), "repd:2021Q2:6841");
}

TEST(InfrastructureSearch, AcceptedNewIdIsAtRevisionOne)
{
    infrastructure::Revisions revisions;
    infrastructure::Asset added = searched();
    // This prefix belongs to neither switched source, so the record falls under the main edition
    // and is found with both switches off. The capitals show that the lower-case term matches
    // while the stored id keeps its spelling.
    added.id = "gem:AMPORA-NEW";
    added.kind = "lng";
    added.technology = "LNG import terminal";
    auto id = revisions.propose(added, 0, "New terminal.", "s");
    ASSERT_TRUE(id) << id.error().message;
    ASSERT_TRUE(revisions.review(*id, infrastructure::Review::Accept));
    auto found = infrastructure::search(revisions, all_off, { "gem:ampora-new" }, 0);
    ASSERT_EQ(total(found), 1u);
    const auto& row = found.at("records")[0];
    // One accepted change moves a new id from revision 0 to 1.
    EXPECT_EQ(row.at("revision"), 1);
    EXPECT_EQ(row.at("locallyEdited"), true);
    // A new asset has no earlier record, so the key is present with a null value.
    EXPECT_TRUE(row.at("originalAsset").is_null());
    EXPECT_EQ(row.at("asset"), infrastructure::asset_value(added));
}

TEST(InfrastructureTools, DescriptionsWordForWord)
{
    auto specs = infrastructure::tools();
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].name, "find_infrastructure_assets");
    EXPECT_EQ(specs[0].description,
        "Search the local infrastructure inventory by stable ID, name, country code or technology. Returns current "
        "records, revision numbers and a total. Use offset to page.");
    // The comparison is on written JSON, so key order matters as well as content.
    EXPECT_EQ(json::write(specs[0].input_schema),
        R"({"additionalProperties":false,"properties":{"offset":{"minimum":0,"type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"})");
    EXPECT_EQ(specs[1].name, "propose_infrastructure_asset");
    EXPECT_EQ(specs[1].description,
        "Propose a sourced inventory addition or replacement for the user to review in Snapshots \u2192 "
        "Infrastructure. For updates send the full record, preserve its ID and give its current revision. For new "
        "IDs use expectedRevision 0. Coordinates are [longitude, latitude].");
    // Sorting applies to object keys only: "additionalProperties" comes first, while the required
    // and enum lists keep the order in which they were built.
    EXPECT_EQ(json::write(specs[1].input_schema),
        R"({"additionalProperties":false,"properties":{"asset":{"additionalProperties":false,"properties":{)"
        R"("capacity":{"anyOf":[{"type":"null"},{"properties":{"unit":{"enum":["MW","million m³","Mt/year"]},"value":{"type":"number"}},"required":["value","unit"],"type":"object"}]},)"
        R"("coordinates":{"items":{"type":"number"},"maxItems":2,"minItems":2,"type":"array"},"country":{"type":"string"},)"
        R"("details":{"additionalProperties":{"anyOf":[{"type":"string"},{"type":"number"},{"type":"boolean"}]},"type":"object"},)"
        R"("id":{"type":"string"},"kind":{"enum":["generation","hydro","storage","lng","planning"]},"name":{"type":"string"},)"
        R"("source":{"type":"string"},"sourceUrl":{"type":"string"},"status":{"type":"string"},"technology":{"type":"string"},)"
        R"("vintage":{"type":"string"}},"required":["id","name","country","kind","technology","coordinates","capacity","source","sourceUrl","vintage","status"],"type":"object"},)"
        R"("expectedRevision":{"minimum":0,"type":"integer"},"reason":{"type":"string"}},"required":["asset","reason","expectedRevision"],"type":"object"})");
}
