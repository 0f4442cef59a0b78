// Proposals, reviews, the catalogue and the revisions file.
#include "energy/catalogue/infrastructure/edition.h"
#include "energy/catalogue/infrastructure/revisions_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace infrastructure = quillon_lib::library::infrastructure;
namespace files = quillon_lib::library::files;
using infrastructure::Review;

namespace {

// Checks the revision rules from a single proposal up to the stored file. The tests build records
// with new_plant or copy them from the built-in editions, pass them through propose and review,
// and then look at the messages, the `changes` list, the catalogue or the file text. new_plant
// makes a record that passes validation and has an id the editions lack, so a test can spoil one
// field and know what caused the refusal. Refusals are compared by their full message in most
// places, so rewording a message in the code means changing it here too.
infrastructure::Asset new_plant(std::string id = "wri-gppd:AMPORA1")
{
    infrastructure::Asset asset;
    asset.id = std::move(id);
    asset.name = "Test plant";
    asset.country = "DE";
    asset.kind = "generation";
    asset.technology = "Solar";
    asset.coordinates = { 10.5, 51.0 };
    asset.capacity = infrastructure::Capacity { 12.5, "MW" };
    asset.source = "Operator";
    asset.sourceUrl = "https://example.org/plant";
    asset.vintage = "2026";
    asset.status = "Operating";
    return asset;
}

// Returns a copy, so a test can edit the record without touching the shared edition. The id is
// printed when the record is missing.
infrastructure::Asset edition_record(std::string_view id)
{
    const infrastructure::Asset* asset = infrastructure::original(id);
    EXPECT_NE(asset, nullptr) << id;
    return *asset;
}

// Gives an empty string for success, so that one comparison covers both outcomes and a failure
// shows its message.
std::string message(const auto& result) { return result ? std::string() : result.error().message; }

// A clock that stands still at `m_now`, which lets a test state the exact `proposedAt` text it
// expects.
class FixedClock final : public ampora::Clock {
public:
    std::chrono::system_clock::time_point now() const override { return m_now; }
    std::chrono::system_clock::time_point m_now {};
};

}

// Starts from a valid proposal for each case, lets the case alter it, and checks both the message
// and that a refusal adds nothing to the list.
TEST(InfrastructureRevisions, ProposeRefusesOneFieldAtATime)
{
    using Change = std::function<void(infrastructure::Asset&, uint32_t&, std::string&)>;
    // A case may alter the record, the expected revision or the reason, which are the three inputs
    // that propose checks here.
    struct Case {
        Change change;
        std::string error;
    };
    // An empty error marks a case that must succeed. The reasons of 2000 and 2001 bytes sit on
    // either side of the length limit.
    const Case cases[] = {
        { [](auto& a, auto&, auto&) { a.name = std::string(501, 'n'); },
            "Supply the asset ID, location, name, technology, status, source and source vintage." },
        { [](auto& a, auto&, auto&) { a.kind = "Storage"; }, "Unknown asset type." },
        { [](auto& a, auto&, auto&) { a.capacity->unit = "million m³"; },
            "Use MW for this asset type, or omit its capacity." },
        { [](auto& a, auto&, auto&) { a.sourceUrl = "ftp://example.org"; }, "Supply a public source URL." },
        { [](auto&, auto&, auto& r) { r = " \n"; }, "Describe the change and its evidence." },
        { [](auto&, auto&, auto& r) { r = std::string(2001, 'r'); }, "Describe the change and its evidence." },
        { [](auto&, auto&, auto& r) { r = std::string(2000, 'r'); }, "" },
        { [](auto&, auto& e, auto&) { e = 1; }, "The record changed. Read its latest revision." },
        // The record rules come before the reason.
        { [](auto& a, auto&, auto& r) {
             a.country = "de";
             r = "";
         },
            "Supply the asset ID, location, name, technology, status, source and source vintage." },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The list is new for every case, so an accepted proposal cannot affect the cases after
        // it.
        infrastructure::Revisions revisions;
        infrastructure::Asset asset = new_plant();
        uint32_t expected = 0;
        std::string reason = "Operator's register lists it.";
        cases[i].change(asset, expected, reason);
        auto id = revisions.propose(asset, expected, reason, "session-1");
        EXPECT_EQ(message(id), cases[i].error) << "case " << i;
        EXPECT_EQ(revisions.changes.size(), cases[i].error.empty() ? 1u : 0u) << "case " << i;
    }
}

// Shows that details left out of a proposal come from the current record, both when nothing else
// differs and when the status does.
TEST(InfrastructureRevisions, ProposalOfAnEditionRecordInheritsDetails)
{
    infrastructure::Revisions revisions;
    infrastructure::Asset vlora = edition_record("jrc-hydro:H1");
    EXPECT_EQ(message(revisions.propose(vlora, 0, "same", "s")), "The proposed record matches the saved record.");
    infrastructure::Asset bare = vlora;
    // Without its details the record differs from the edition's, yet it is still refused as a
    // match. That holds only if propose fills the details in before it compares.
    bare.details.reset();
    EXPECT_EQ(message(revisions.propose(bare, 0, "same", "s")), "The proposed record matches the saved record.");

    bare.status = "Closed";
    FixedClock clock;
    // Midnight plus 1500 ms is 00:00:01.500, so the text below needs one group of three fraction
    // digits.
    clock.m_now = std::chrono::sys_days { std::chrono::year { 2026 } / 12 / 17 } + std::chrono::milliseconds(1500);
    auto id = revisions.propose(bare, 0, "Closed in 2026.", "session-1", clock);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_TRUE(ampora::Uuid::parse(*id));
    // This reference stays valid to the end of the test because the repeated proposal below adds
    // no element.
    const auto& change = revisions.changes.at(0);
    EXPECT_EQ(change.asset.details, vlora.details);
    // `before` holds the edition's record as it was, with the old status.
    EXPECT_EQ(change.before, vlora);
    EXPECT_EQ(change.proposedAt, "2026-12-17T00:00:01.500+00:00");
    EXPECT_EQ(change.state, "pending");
    EXPECT_FALSE(change.reviewedAt);

    // The same proposal again answers the pending one and adds nothing.
    EXPECT_EQ(revisions.propose(bare, 0, "Another reason.", "session-2").value_or(""), *id);
    EXPECT_EQ(revisions.changes.size(), 1u);
}

// Covers the four lengths of the fraction: none, three, six and nine digits.
TEST(InfrastructureRevisions, ChangeTimesUseGroupsOfThreeDigits)
{
    // Adds a fraction to a fixed whole second, so the cases differ only in their nanoseconds.
    auto at = [](std::chrono::nanoseconds fraction) {
        return infrastructure::change_time(
            std::chrono::sys_days { std::chrono::year { 2026 } / 1 / 2 } + std::chrono::hours(3) + fraction);
    };
    EXPECT_EQ(at({}), "2026-01-02T03:00:00+00:00");
    EXPECT_EQ(at(std::chrono::milliseconds(120)), "2026-01-02T03:00:00.120+00:00");
    // One microsecond is 1000 ns, which divides by 1000 but not by a million, so six digits are
    // written.
    EXPECT_EQ(at(std::chrono::microseconds(1)), "2026-01-02T03:00:00.000001+00:00");
    // 7 ns does not divide by 1000, so all nine digits are needed.
    EXPECT_EQ(at(std::chrono::nanoseconds(7)), "2026-01-02T03:00:00.000000007+00:00");
}

// Follows two rival proposals for one id, both based on revision 0, through acceptance, refusal
// and dismissal.
TEST(InfrastructureRevisions, ReviewsAgainstTheRevision)
{
    infrastructure::Revisions revisions;
    infrastructure::Asset first = new_plant();
    infrastructure::Asset second = new_plant();
    // The names must differ, or the second propose would answer the id of the first pending
    // change.
    second.name = "Other name";
    std::string one = *revisions.propose(first, 0, "a", "s");
    std::string two = *revisions.propose(second, 0, "b", "s");
    // Nothing is accepted yet, so the revision is 0 and an expected 1 is refused.
    EXPECT_EQ(message(revisions.propose(first, 1, "a", "s")), "The record changed. Read its latest revision.");

    EXPECT_EQ(message(revisions.review("no-such-id", Review::Accept)), "Unknown proposal.");
    EXPECT_TRUE(revisions.review(one, Review::Accept));
    EXPECT_EQ(revisions.revision(first.id), 1u);
    // Accepting the first raised the revision to 1, while the second still expects 0. The refusal
    // leaves it pending, which is why it can be dismissed next.
    EXPECT_EQ(message(revisions.review(two, Review::Accept)),
        "The record changed. Dismiss this proposal and request a new one.");
    EXPECT_TRUE(revisions.review(two, Review::Dismiss));
    EXPECT_EQ(revisions.changes[1].state, "dismissed");
    EXPECT_TRUE(revisions.changes[1].reviewedAt);
    // Both outcomes are final: the accepted and the dismissed change alike refuse a second review.
    for (const auto& id : { one, two })
        EXPECT_EQ(message(revisions.review(id, Review::Dismiss)), "This proposal has already been reviewed.");

    // A state this version does not know is neither reviewed nor counted.
    revisions.changes[0].state = "archived";
    // The count depends on the state text alone, so altering it takes the revision from 1 back to
    // 0.
    EXPECT_EQ(revisions.revision(first.id), 0u);
    EXPECT_EQ(message(revisions.review(one, Review::Accept)), "This proposal has already been reviewed.");
}

// Builds small editions of its own so that the exact ids are known, then compares the catalogue
// under three switch settings. The built-in editions are used only at the end.
TEST(InfrastructureRevisions, CatalogueFollowsTheSwitches)
{
    using infrastructure::SourceState;
    // Only the id varies between these records. The empty details object is there to be replaced
    // in the wind records below.
    auto record = [](std::string_view id) {
        return R"({"id":")" + std::string(id)
            + R"(","name":"n","country":"GB","kind":"planning","technology":"t","coordinates":[1,2],"source":"s","sourceUrl":"https://e.org/","vintage":"v","status":"Granted","details":{}})";
    };
    // One WRI row is named by the single farm and two by the farm in parts, while the hydro record
    // is named by none and must remain under every setting.
    const infrastructure::Edition main
        = infrastructure::edition("[" + record("jrc-hydro:H1") + "," + record("wri-gppd:GBR0002511") + ","
            + record("wri-gppd:WRI1002273") + "," + record("wri-gppd:WRI1002274") + "]");
    const infrastructure::Edition repd
        = infrastructure::edition("[" + record("repd:2026q3:1") + "," + record("repd:2026q3:2") + "]");
    // The farm's record stands for the WRI row of the same farm; another, for the two rows of a farm the WRI
    // copy lists in parts.
    std::string farm = record("emodnet-wind:20260710:pt:1");
    // 12 is the length of the replaced text, `"details":{}`. Changing the spacing in the record
    // template would break this search and its count.
    farm.replace(farm.find(R"("details":{})"), 12, R"("details":{"standsFor":"wri-gppd:GBR0002511"})");
    std::string parts = record("emodnet-wind:20260710:pg:540");
    parts.replace(
        parts.find(R"("details":{})"), 12, R"("details":{"standsFor":"wri-gppd:WRI1002273, wri-gppd:WRI1002274"})");
    const infrastructure::Edition wind = infrastructure::edition("[" + parts + "," + farm + "]");
    const infrastructure::EditionSet editions { main, repd, wind };

    infrastructure::Revisions revisions;
    // The edit concerns a source that can be switched off, while the new plant's id belongs to one
    // that stays visible. Together they show which accepted changes the switches hide.
    infrastructure::Asset repd_edit = repd.at("repd:2026q3:1");
    repd_edit.status = "Decommissioned";
    std::string repd_change = *revisions.propose(repd_edit, 0, "r", "s");
    std::string added = *revisions.propose(new_plant(), 0, "n", "s");
    ASSERT_TRUE(revisions.review(repd_change, Review::Accept));
    ASSERT_TRUE(revisions.review(added, Review::Accept));

    const infrastructure::SourceSwitches off { SourceState::Off, SourceState::Off };
    const infrastructure::SourceSwitches on { SourceState::On, SourceState::On };
    // The first value switches REPD and the second the offshore wind source.
    const infrastructure::SourceSwitches only_wind { SourceState::Off, SourceState::On };
    auto hidden = revisions.catalogue(off, editions);
    auto shown = revisions.catalogue(on, editions);
    auto wind_only = revisions.catalogue(only_wind, editions);
    using Ids = std::vector<std::string_view>;
    // The catalogue is a sorted map, so the ids come out in text order and the expected lists must
    // be written in that order.
    auto ids = [](const infrastructure::Catalogue& catalogue) {
        Ids out;
        for (const auto& [id, asset] : catalogue)
            out.push_back(id);
        return out;
    };
    // With both sources off, the three WRI rows remain, and the accepted REPD edit is hidden
    // although it is in `changes`.
    EXPECT_EQ(ids(hidden),
        (Ids {
            "jrc-hydro:H1", "wri-gppd:AMPORA1", "wri-gppd:GBR0002511", "wri-gppd:WRI1002273", "wri-gppd:WRI1002274" }));
    // With wind on, the two farm records replace three WRI rows. The REPD edit is still hidden.
    EXPECT_EQ(ids(wind_only),
        (Ids { "emodnet-wind:20260710:pg:540", "emodnet-wind:20260710:pt:1", "jrc-hydro:H1", "wri-gppd:AMPORA1" }));
    // The edited REPD record appears once, because the change takes the place of the edition's
    // entry under the same id.
    EXPECT_EQ(ids(shown),
        (Ids { "emodnet-wind:20260710:pg:540", "emodnet-wind:20260710:pt:1", "jrc-hydro:H1", "repd:2026q3:1",
            "repd:2026q3:2", "wri-gppd:AMPORA1" }));
    // References, never copies: the accepted change shadows its edition record.
    EXPECT_EQ(&hidden.at("wri-gppd:AMPORA1").get(), &revisions.changes[1].asset);
    EXPECT_EQ(&shown.at("repd:2026q3:1").get(), &revisions.changes[0].asset);
    EXPECT_EQ(&shown.at("repd:2026q3:2").get(), &repd.at("repd:2026q3:2"));
    EXPECT_EQ(&shown.at("jrc-hydro:H1").get(), &main.at("jrc-hydro:H1"));

    // The built-in editions.
    EXPECT_EQ(revisions.catalogue(off).size(), infrastructure::main_edition().size() + 1);
    EXPECT_EQ(&revisions.catalogue(off).at("jrc-hydro:H1").get(), infrastructure::original("jrc-hydro:H1"));
}

// Writes a history, reads it back and expects the same text, then takes `before` out of the file
// text to see it restored.
TEST(InfrastructureRevisions, FileRoundTripsAndFillsBefore)
{
    quillon_lib::library::testing::TempFolder temp;
    auto nightly = files::Dir::root(temp.path(), files::Create::No);
    ASSERT_TRUE(nightly && *nightly);
    // The folder is still empty, so this checks that a missing file reads as no changes.
    auto empty = infrastructure::read(**nightly);
    ASSERT_TRUE(empty) << empty.error().message;
    EXPECT_TRUE(empty->changes.empty());

    infrastructure::Revisions revisions;
    infrastructure::Asset plant = new_plant();
    // The plant is accepted first, so the renamed one below has to expect revision 1.
    ASSERT_TRUE(revisions.review(*revisions.propose(plant, 0, "one", "s"), Review::Accept));
    plant.name = "Renamed";
    ASSERT_TRUE(revisions.propose(plant, 1, "two", "s"));
    ASSERT_TRUE(infrastructure::write(**nightly, revisions));
    std::string text = quillon_lib::library::testing::read_file(temp.path() / "infrastructure-revisions.json");
    EXPECT_TRUE(text.starts_with(R"({"changes":[{"id":")"));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Compares the whole text, so a field lost or reordered in reading or writing would show here.
    EXPECT_EQ(infrastructure::revisions_text(*infrastructure::read(**nightly)), text);

    // A `before` left out of the file is filled from the accepted change that made the revision.
    std::string without_before = text;
    // The first match belongs to the second change. The first change is for an id the editions
    // lack and has no `before` to write.
    size_t before = without_before.find(R"("before":)");
    ASSERT_NE(before, std::string::npos);
    size_t reviewed = without_before.find(R"("expected":1)");
    // Cuts from `before` up to `expected`. They are neighbours here because a pending change has
    // no `reviewedAt` between them.
    without_before.erase(before, reviewed - before);
    auto filled = infrastructure::parse_revisions(without_before);
    ASSERT_TRUE(filled) << filled.error().message;
    // The second change expects revision 1, which the first one made, so it receives the first
    // one's record.
    EXPECT_EQ(filled->changes[1].before, revisions.changes[0].asset);

    // An edition record fills a change on revision 0; a new id stays without.
    auto from_edition = infrastructure::parse_revisions(R"({"changes":[{"id":"x","asset":)"
        + infrastructure::asset_text(edition_record("jrc-hydro:H1"))
        + R"(,"expected":0,"reason":"r","session":"s","proposedAt":"t","state":"pending","later":1}],"more":2})");
    ASSERT_TRUE(from_edition) << from_edition.error().message;
    EXPECT_EQ(from_edition->changes[0].before, edition_record("jrc-hydro:H1"));
}

// Feeds read a cut-off file, one without its required field and one over the limit, then checks
// that a refused write leaves the file as it was.
TEST(InfrastructureRevisions, BadFilesAreReportedAndKept)
{
    quillon_lib::library::testing::TempFolder temp;
    auto nightly = *files::Dir::root(temp.path(), files::Create::No);
    const auto path = temp.path() / "infrastructure-revisions.json";
    quillon_lib::library::testing::write_file(path, "{\"changes\":[");
    EXPECT_NE(message(infrastructure::read(*nightly)), "");
    quillon_lib::library::testing::write_file(path, "{}");
    // Only the first 25 characters are compared, so the rest of the parser's message may change
    // without failing the test.
    EXPECT_EQ(message(infrastructure::read(*nightly)).substr(0, 25), "missing field `changes` a");
    // One byte over the limit, the smallest size that must be refused.
    quillon_lib::library::testing::write_file(path, std::string(16 * 1024 * 1024 + 1, ' '));
    EXPECT_NE(message(infrastructure::read(*nightly)), "");

    infrastructure::Revisions huge;
    infrastructure::Change change;
    change.asset = new_plant();
    // The change is put together by hand, because propose would refuse a reason this long before
    // the file limit came into play.
    change.reason = std::string(17 * 1024 * 1024, 'r');
    huge.changes.push_back(change);
    EXPECT_EQ(message(infrastructure::write(*nightly, huge)), "Inventory revision history exceeds 16 MiB.");
    // The size is still that of the file written above, so the refusal came before anything was
    // replaced.
    EXPECT_EQ(std::filesystem::file_size(path), 16u * 1024 * 1024 + 1);
}
