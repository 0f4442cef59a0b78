// The catalogue: feed summaries, entry coverage, the order of the list, unreadable captures, and
// archiving and deleting through it.
#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/catalogue_operations.h"
#include "platform/json/node_allocator.h"

#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/workspace.h"
#include "tests/support/energy_library.h"
#include "tests/support/opened_names.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy {
namespace {

namespace fs = std::filesystem;
namespace snap = energy_snapshot;
using library::testing::write_file;
using snap::FeedOutcome;
using snap::FeedStatus;
using testing::capture;
using testing::EnergyLibrary;

// A capture with one country and no metrics, sources or feed results, so each case adds just what
// it examines. The default day is the one before the capture time; std::nullopt makes a capture
// without a requested day.
snap::EnergySnapshot bare(std::optional<std::string> day = "2026-03-01")
{
    snap::EnergySnapshot out;
    out.capturedAt = "2026-03-02T06:00:00Z";
    out.requestedDay = std::move(day);
    out.countries.push_back({ "DE", "Germany", "Central-West", std::nullopt, std::nullopt, {}, {} });
    return out;
}

// The three leading optionals stay empty, so no date or value expected of a summary can come from
// them.
snap::FeedResult result(std::string key, FeedStatus status, std::string detail)
{
    return { std::nullopt, std::nullopt, std::nullopt, std::move(key), status, std::move(detail) };
}

// One capture and the summary expected for the feed under `key`. `status` and `reported` are
// separate because readings of another day count toward the reported coverage but not toward the
// requested day.
struct FeedCase {
    std::string name;
    snap::EnergySnapshot capture;
    std::string key;
    SnapshotCoverage status;
    SnapshotCoverage reported;
    FeedOutcome outcome;
    std::optional<std::string> date;
    std::string detail;
};

std::vector<FeedCase> feed_cases()
{
    std::vector<FeedCase> cases;
    // With neither a result nor a source for the key, the summary supplies its own text.
    cases.push_back({ "nothing", bare(), "storage", SnapshotCoverage::None, SnapshotCoverage::None, FeedOutcome::NoData,
        std::nullopt, "No readings saved." });

    // A result alone is enough for Full, without a source or a metric. It carries no date, so the
    // summary takes the requested day, 2026-03-01.
    auto available = bare();
    available.feedResults.push_back(result("storage", FeedStatus::Available, "Storage readings."));
    cases.push_back({ "reported takes the requested day", available, "storage", SnapshotCoverage::Full,
        SnapshotCoverage::Full, FeedOutcome::Reported, "2026-03-01", "Storage readings." });

    // The status says only Unavailable; 2026-02-28 stands nowhere but in the detail text, so both
    // the OtherDay outcome and the date have to be read from there. With no readings held, the
    // detail is reworded.
    auto other_day = bare();
    other_day.feedResults.push_back(
        result("lng", FeedStatus::Unavailable, "Source returned 2026-02-28 for the requested day 2026-03-01."));
    cases.push_back(
        { "other day", other_day, "lng", SnapshotCoverage::None, SnapshotCoverage::None, FeedOutcome::OtherDay,
            "2026-02-28", "The source returned 2026-02-28. This snapshot has no readings from this feed." });

    // The same failed result, now with a source and a metric that names it. The readings belong to
    // 2026-02-28, so `reported` rises to Full while `status` stays None for 2026-03-01, and the
    // detail passes through unchanged.
    auto other_day_with_readings = other_day;
    other_day_with_readings.sources.push_back({ "lng", "LNG", "2026-02-28", "https://x.test", false, "" });
    other_day_with_readings.countries[0].metrics.push_back({ "lngFill", "LNG fill", 5, "%", "lng" });
    cases.push_back(
        { "other day with readings", other_day_with_readings, "lng", SnapshotCoverage::None, SnapshotCoverage::Full,
            FeedOutcome::OtherDay, "2026-02-28", "Source returned 2026-02-28 for the requested day 2026-03-01." });

    // All four results are Unavailable, so the wording alone decides the outcome. "Nothing
    // published." matches none of the known phrases and ends as NoData.
    for (auto [detail, outcome] :
        std::vector<std::pair<std::string, FeedOutcome>> { { "Source returned sample data.", FeedOutcome::Sample },
            { "Could not reach the service.", FeedOutcome::Error },
            { "GIE request failed with 500", FeedOutcome::Error }, { "Nothing published.", FeedOutcome::NoData } }) {
        auto failed = bare();
        failed.feedResults.push_back(result("prices", FeedStatus::Unavailable, detail));
        cases.push_back({ "classified " + detail, failed, "prices", SnapshotCoverage::None, SnapshotCoverage::None,
            outcome, std::nullopt, detail });
    }

    // Without a feed result the summary falls back on the source and on the metric that names it
    // by key. The date is the source's own, since no day was requested.
    auto source_only = bare(std::nullopt);
    source_only.sources.push_back({ "electricity", "Electricity", "2026-03-01", "https://x.test", false, "" });
    source_only.countries[0].metrics.push_back({ "demand", "Demand", 5, "GWh", "electricity" });
    cases.push_back(
        { "source with readings", source_only, "electricity", SnapshotCoverage::Partial, SnapshotCoverage::Partial,
            FeedOutcome::Reported, "2026-03-01", "Readings for 2026-03-01. Coverage varies by country." });

    // This source has its flag set to true and no metric refers to it. The outcome is Sample and
    // the date is still reported, though neither coverage counts anything.
    auto sample = bare(std::nullopt);
    sample.sources.push_back({ "prices", "Prices", "2026-03-01", "https://x.test", true, "" });
    cases.push_back({ "sample source", sample, "prices", SnapshotCoverage::None, SnapshotCoverage::None,
        FeedOutcome::Sample, "2026-03-01", "The source returned sample data." });
    return cases;
}

TEST(SummarizeFeed, ReadsResultsSourcesAndCountries)
{
    // The checks are EXPECT and carry the case name, so one failing case is identified and the
    // rest still run.
    for (const auto& c : feed_cases()) {
        FeedSummary summary = summarize_feed(c.capture, c.key);
        EXPECT_EQ(summary.status, c.status) << c.name;
        EXPECT_EQ(summary.reportedCoverage, c.reported) << c.name;
        EXPECT_EQ(summary.outcome, c.outcome) << c.name;
        EXPECT_EQ(summary.reportedDate, c.date) << c.name;
        EXPECT_EQ(summary.detail, c.detail) << c.name;
    }
}

// A country's generation week ending on 2026-03-01 with readings on `days` of its seven days.
snap::EnergySnapshot week_capture(int days, bool total)
{
    auto out = bare();
    std::vector<snap::generation::GenerationDay> week;
    for (int day = 0; day < 7; ++day) {
        snap::generation::GenerationDay d;
        // The digit 3 + day runs from 3 to 8, giving 2026-02-23 to 2026-02-28; day 6 needs its own
        // text because the month changes there.
        d.date = day == 6 ? "2026-03-01" : "2026-02-2" + std::to_string(3 + day);
        // The last day has a reading whatever `days` is, so the week's latest reading stays on
        // 2026-03-01 and only the count varies.
        if (day < days || day == 6)
            d.gwh = 100;
        week.push_back(d);
    }
    // For days = 6 the loop fills indexes 0 to 5 and also 6, which is seven readings. Clearing
    // index 5, 2026-02-28, leaves six, with the gap inside the week and not at its end.
    if (days < 7)
        week[5].gwh.reset();
    out.countries[0].generationWeek = week;
    // The total is a fixed 700, seven days of 100, and is not summed from the days. That lets a
    // test break either condition for Full, the seven readings or the total, without the other.
    if (total)
        out.countries[0].metrics.push_back({ "weeklyGeneration", "Week", 700, "GWh", "generationWeek" });
    return out;
}

TEST(SummarizeFeed, TheGenerationWeekIsFullOnlyWithSevenDaysAndATotal)
{
    auto full = summarize_feed(week_capture(7, true), "generationWeek");
    ASSERT_TRUE(full.week);
    EXPECT_EQ(*full.week, (FeedWeek { "2026-02-23", "2026-03-01", 7, "2026-03-01", 1 }));
    EXPECT_EQ(full.status, SnapshotCoverage::Full);
    EXPECT_EQ(full.outcome, FeedOutcome::Reported);
    EXPECT_EQ(full.detail, "Coverage varies by country.");

    // One missing day lowers the status even though the total is present; the last check does the
    // reverse, with seven days and no total.
    auto six = summarize_feed(week_capture(6, true), "generationWeek");
    EXPECT_EQ(six.week->observedDays, 6u);
    EXPECT_EQ(six.status, SnapshotCoverage::Partial);
    EXPECT_EQ(summarize_feed(week_capture(7, false), "generationWeek").status, SnapshotCoverage::Partial);
}

TEST(Summary, CoverageAndFeedRowOrder)
{
    auto all = bare();
    // The keys are given out of display order on purpose: marketBoard goes in first and comes out
    // sixth, and unknownFeed gets no row at all.
    for (const char* key : { "marketBoard", "storage", "lng", "electricity", "prices", "generationWeek", "eex",
             "unknownFeed", "copernicusPecd" })
        all.feedResults.push_back(result(key, FeedStatus::Available, "ok"));
    // The last result is copernicusPecd. Its Partial status must not pull the entry below Full,
    // because the climate feed has no part in the entry's coverage.
    all.feedResults.back().status = FeedStatus::Partial;
    SnapshotEntry entry = summary("disk-item-energy-capture-x", all, false);
    std::vector<std::string> keys;
    for (const auto& feed : entry.feeds)
        keys.push_back(feed.key);
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "storage", "lng", "electricity", "prices", "generationWeek", "marketBoard", "eex", "copernicusPecd" }));
    EXPECT_EQ(entry.coverage, SnapshotCoverage::Full);

    // The other side of that rule: a climate feed that is fully available cannot raise the entry
    // above None on its own.
    auto only_climate = bare();
    only_climate.feedResults.push_back(result("copernicusPecd", FeedStatus::Available, "ok"));
    EXPECT_EQ(summary("x", only_climate, false).coverage, SnapshotCoverage::None);

    // A board of another day than the requested one.
    auto boarded = capture("2026-03-02T06:00:00Z", "2026-03-01", "2026-02-28");
    SnapshotEntry with_board = summary("x", boarded, true);
    EXPECT_EQ(with_board.boardDay, "2026-02-28");
    ASSERT_EQ(with_board.feeds.back().key, "marketBoard");
    EXPECT_EQ(with_board.feeds.back().status, SnapshotCoverage::None);
    EXPECT_EQ(with_board.feeds.back().outcome, FeedOutcome::OtherDay);
    // The compared prefix pins the member order of the page's form and ends just before the
    // coverage value, so it does not depend on which feeds the helper's capture holds.
    EXPECT_TRUE(json_text(with_board, ampora::json::KeyOrder::AsHeld)
                    .starts_with(R"({"id":"x","capturedAt":"2026-03-02T06:00:00Z","requestedDate":"2026-03-01",)"
                                 R"("boardDay":"2026-02-28","archived":true,"bundled":false,"coverage":")"));
}

TEST(CaptureId, ParsesBackTheTimeAndADayOfAnyDate)
{
    // The id writes its time with dashes where the clock has colons. Parsing puts the colons back,
    // cuts .182000000 to .182 and turns Z into +00:00.
    auto plain = parse_capture_id("disk-item-energy-capture-2026-12-02T17-00-18.182000000Z");
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(plain->capturedAt, "2026-12-02T17:00:18.182+00:00");
    EXPECT_FALSE(plain->requestedDay);
    // A fraction of nothing but zeros is dropped together with its point.
    EXPECT_EQ(parse_capture_id("disk-item-energy-capture-2026-12-02T17-00-18.000000000Z")->capturedAt,
        "2026-12-02T17:00:18+00:00");
    // A day after today, as when the clock was set back, still parses.
    auto dated = parse_capture_id("disk-item-energy-capture-day-2999-01-01-2026-12-02T17-00-18.000001Z");
    ASSERT_TRUE(dated) << dated.error().message;
    EXPECT_EQ(dated->requestedDay, "2999-01-01");
    EXPECT_EQ(dated->capturedAt, "2026-12-02T17:00:18.000001+00:00");

    // The "day-" part selects the dated form, so what is too short after it gets the dated message
    // and not the general one.
    EXPECT_EQ(parse_capture_id("disk-item-energy-capture-day-2026-12").error().message, "Invalid dated capture ID");
    // Colons are refused: the id form has dashes only, and no second spelling of the same capture
    // is accepted.
    EXPECT_EQ(
        parse_capture_id("disk-item-energy-capture-2026-12-02T17:00:18Z").error().message, "Invalid energy capture ID");
    // "2026-2-011" has ten characters, as many as a proper day, so the time after it starts in the
    // right place. Only a check of the day's own form can refuse it.
    EXPECT_FALSE(parse_capture_id("disk-item-energy-capture-day-2026-2-011-2026-12-02T17-00-18Z"));
}

// Each test gets a new fixture and so its own library. The helpers take a new snapshot on every
// call, which lets a test change files or marks between two calls and see the effect.
class Catalogue : public ::testing::Test {
protected:
    std::vector<SnapshotEntry> list()
    {
        auto entries = catalogue(m_energy.library(), m_energy.project(), m_energy.snapshot());
        // ASSERT cannot be used in a function that returns a value; the exception fails the
        // running test with the library's message instead.
        if (!entries)
            throw std::runtime_error(entries.error().message);
        return *entries;
    }

    void store(const snap::EnergySnapshot& capture)
    {
        // An ASSERT here leaves only this helper, so after a failed store the test itself goes on.
        auto stored
            = add_capture(m_energy.library(), m_energy.project(), m_energy.snapshot(), capture, ChatRow::Without, {});
        ASSERT_TRUE(stored) << stored.error().message;
    }

    static std::vector<std::string> ids(const std::vector<SnapshotEntry>& entries)
    {
        std::vector<std::string> out;
        // The 25 characters cut are "disk-item-energy-capture-". What stays is the capture's key,
        // with its "day-" part when it has one; a shorter id would make substr throw.
        for (const auto& entry : entries)
            out.push_back(entry.id.substr(25));
        return out;
    }

    EnergyLibrary m_energy;
};

TEST_F(Catalogue, ListsNewestInstantFirstAndKeepsUnreadableCaptures)
{
    // 08:00+02:00 is 06:00Z. Its text is the greatest of the three but its instant is the
    // earliest, so it has to come last; sorting the strings would put it first.
    store(capture("2026-03-02T08:00:00+02:00"));
    store(capture("2026-03-02T07:00:00Z"));
    // The clock a day back: a capture of a day "after today" is listed and read all the same.
    store(capture("2026-03-02T06:30:00Z", "2999-01-01"));
    // This listing has to come before the file is overwritten: it gives the catalogue the chance
    // to keep a summary of the good file, which the next listing must not use.
    ASSERT_EQ(list().size(), 3u);
    // Unreadable: still listed, by what its id says, and a summary kept from the listing before
    // is not served for the changed file.
    write_file(m_energy.folder() / "Sources/Captures/2026-03-02T07-00-00.000000000Z/Europe.json", "{");
    auto entries = list();
    EXPECT_EQ(ids(entries),
        (std::vector<std::string> { "2026-03-02T07-00-00.000000000Z", "day-2999-01-01-2026-03-02T06-30-00.000000000Z",
            "2026-03-02T06-00-00.000000000Z" }));
    // The capture was stored with "Z". The +00:00 form shows that this time was parsed from the
    // id.
    EXPECT_EQ(entries[0].capturedAt, "2026-03-02T07:00:00+00:00");
    EXPECT_EQ(entries[0].coverage, SnapshotCoverage::None);
    EXPECT_TRUE(entries[0].feeds[0].detail.starts_with("Cannot read this snapshot. "));
    EXPECT_EQ(entries[0].feeds.size(), 5u);
    EXPECT_EQ(entries[1].requestedDate, "2999-01-01");
}

TEST_F(Catalogue, EqualInstantsKeepTheLibraryOrder)
{
    // Both captures are of 06:00Z, one dated and one not, so the capture time cannot order them.
    store(capture("2026-03-02T06:00:00Z", "2026-03-01"));
    store(capture("2026-03-02T08:00:00+02:00"));
    // The expected order is read from live_captures and not spelled out, so the test holds for
    // whatever item order the store keeps.
    std::vector<std::string> library_order;
    // Named: the listed items point into it, and a range-for keeps only the list alive.
    const store::Snapshot snapshot = m_energy.snapshot();
    for (const auto* item : live_captures(snapshot, m_energy.project()))
        library_order.push_back(item->id.substr(25));
    EXPECT_EQ(ids(list()), library_order);
}

TEST_F(Catalogue, TheCaptureLibraryListsAndOpensAsAWholeSnapshotDoes)
{
    store(capture("2026-03-02T06:00:00Z", "2026-03-01"));
    store(capture("2026-03-02T08:00:00+02:00"));
    store(capture("2026-03-02T07:00:00Z"));
    std::string older = "disk-item-energy-capture-2026-03-02T07-00-00.000000000Z";
    // With one capture archived the comparison of marks has something to find; if all were
    // unmarked, a listing that lost the marks would still agree.
    ASSERT_TRUE(set_group_archived(m_energy.library(), { older }, true));
    // Compares the two ways to the same answer: capture_library, without an id for the list and
    // with one for an open, against a whole snapshot. `when` tells the two runs apart in a
    // failure.
    auto same = [&](const char* when) {
        auto [listing_project, listing] = capture_library(m_energy.library()).value();
        EXPECT_EQ(listing_project, m_energy.project()) << when;
        auto listed = catalogue(m_energy.library(), listing_project, listing).value();
        auto whole = list();
        // This has to stop the comparison on a mismatch, since the loop below indexes both lists
        // by the length of one.
        ASSERT_EQ(ids(listed), ids(whole)) << when;
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i].archived, whole[i].archived) << when;
        auto [project, picked] = capture_library(m_energy.library(), older).value();
        EXPECT_EQ(project, m_energy.project()) << when;
        auto opened = open_stored(m_energy.library(), project, std::move(picked), older);
        ASSERT_TRUE(opened) << opened.error().message;
        // The workspace text is compared whole, so a difference in any part that it writes shows
        // up.
        EXPECT_EQ(
            opened->json_text(), open_stored(m_energy.library(), project, m_energy.snapshot(), older)->json_text())
            << when;
        EXPECT_TRUE(opened->capture_summary().archived) << when;
    };
    same("from the indexes");
    // A capture file replaced behind the library's back: the whole snapshot decides.
    fs::path file = m_energy.folder() / "Sources/Captures/2026-03-02T07-00-00.000000000Z/Europe.json";
    // Copying and renaming puts another file with the same bytes at the path. The content is
    // unchanged, so both ways must still agree although the file is no longer the one the library
    // stored.
    fs::copy_file(file, file.string() + ".new");
    fs::rename(file.string() + ".new", file);
    same("after a replacement");
}

TEST_F(Catalogue, OpeningACaptureOpensThatCapturesFolderAlone)
{
    const std::vector<std::string> keys
        = { "2026-03-02T06-00-00.000000000Z", "2026-03-02T07-00-00.000000000Z", "2026-03-02T08-00-00.000000000Z" };
    for (const char* when : { "2026-03-02T06:00:00Z", "2026-03-02T07:00:00Z", "2026-03-02T08:00:00Z" })
        store(capture(when));
    // Taken before the recording of opened names starts, so the files this snapshot reads do not
    // count against the open.
    m_energy.snapshot();
    const std::string opened_key = keys[1];
    library::testing::OpenedNames opened;
    auto [project, picked] = capture_library(m_energy.library(), "disk-item-energy-capture-" + opened_key).value();
    auto workspace
        = open_stored(m_energy.library(), project, std::move(picked), "disk-item-energy-capture-" + opened_key);
    ASSERT_TRUE(workspace) << workspace.error().message;
    EXPECT_EQ(workspace->captureId, "disk-item-energy-capture-" + opened_key);
    // Checks both directions: the wanted folder was opened and the other two were not. A recorder
    // that saw nothing would fail here too.
    for (const auto& key : keys)
        EXPECT_EQ(opened.count(key) > 0, key == opened_key) << key;
}

TEST_F(Catalogue, OpeningACaptureKeepsNoneOfTheValuesItMade)
{
    for (const char* when : { "2026-03-02T06:00:00Z", "2026-03-02T07:00:00Z" })
        store(capture(when));
    // Whatever the library keeps from a snapshot is made before the count below is taken, so it is
    // not charged to the opens.
    m_energy.snapshot();
    const std::string id = "disk-item-energy-capture-2026-03-02T06-00-00.000000000Z";
    const size_t in_use = ampora::json::node_memory::chunk_counts().in_use;
    // Each workspace is destroyed at the end of its round, so nothing of it is alive at the final
    // count. The second round shows growth that repeats with every open.
    for (int open = 0; open < 2; ++open) {
        auto workspace = open_capture(m_energy.library(), id);
        ASSERT_TRUE(workspace) << workspace.error().message;
        EXPECT_EQ(workspace->captureId, id);
    }
    EXPECT_EQ(ampora::json::node_memory::chunk_counts().in_use, in_use);
}

TEST_F(Catalogue, ArchiveAndDeleteAnswerTheNewList)
{
    store(capture("2026-03-02T06:00:00Z"));
    store(capture("2026-03-02T07:00:00Z"));
    std::string older = "disk-item-energy-capture-2026-03-02T06-00-00.000000000Z";
    std::string newer = "disk-item-energy-capture-2026-03-02T07-00-00.000000000Z";

    auto archived_list = set_group_archived(m_energy.library(), { older }, true);
    ASSERT_TRUE(archived_list) << archived_list.error().message;
    // The list is newest first, which puts the older capture at index 1.
    EXPECT_TRUE((*archived_list)[1].archived);
    EXPECT_EQ(latest_id(m_energy.snapshot(), m_energy.project(), Archived::Leave), newer);
    EXPECT_EQ(set_group_archived(m_energy.library(), { "disk-item-energy-capture-x" }, true).error().message,
        "Unknown stored energy snapshot");
    // An empty list of ids is no error: nothing changes and both rows are answered.
    EXPECT_EQ(set_group_archived(m_energy.library(), {}, false)->size(), 2u);

    // The capture that is open cannot be deleted. The refusal changes nothing, as the list after
    // the next deletion still holds it.
    EXPECT_EQ(delete_snapshots(m_energy.library(), { newer }, newer).error().message,
        "Open a different snapshot before deleting this one.");
    auto remaining = delete_snapshots(m_energy.library(), { older }, newer);
    ASSERT_TRUE(remaining) << remaining.error().message;
    EXPECT_EQ(ids(*remaining), std::vector<std::string> { "2026-03-02T07-00-00.000000000Z" });
    // `older` was deleted just above, so as the active id it names no live capture. That is
    // refused with its own message before `newer` is touched.
    EXPECT_EQ(delete_snapshots(m_energy.library(), { newer }, older).error().message,
        "The open snapshot changed. Reopen Snapshots and try again.");
}

TEST_F(Catalogue, CapturesWhoseFolderWasAwayComeBackWithTheirIdsAndMarks)
{
    store(capture("2026-03-02T06:00:00Z"));
    store(capture("2026-03-02T07:00:00Z", "2026-03-01"));
    std::string older = "disk-item-energy-capture-2026-03-02T06-00-00.000000000Z";
    // The mark is set before the folder goes, so its return can show that the mark outlived the
    // absence.
    ASSERT_TRUE(set_group_archived(m_energy.library(), { older }, true));
    auto listed = ids(list());
    ASSERT_EQ(listed.size(), 2u);

    fs::path captures = m_energy.folder() / "Sources/Captures";
    fs::path away = m_energy.folder().parent_path().parent_path() / "Captures";
    fs::rename(captures, away);
    // The second listing starts from what the first one left behind; entries dropped by either
    // would be missing once the folder is back.
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(list().empty());
    fs::rename(away, captures);
    auto back = list();
    ASSERT_EQ(ids(back), listed);
    EXPECT_TRUE(back[1].archived);

    // Entries lost before, as a listing without the folder used to drop them: each capture file is
    // known again by its path.
    {
        auto project = m_energy.library().project(m_energy.project());
        ASSERT_TRUE(project) << project.error().message;
        // The shortened prefix matches both the "disk-item-energy-capture-" and the
        // "disk-item-energy-country-" ids, so captures and their countries are forgotten together.
        std::erase_if(
            project->index().entries, [](const auto& entry) { return entry.first.starts_with("disk-item-energy-c"); });
        ASSERT_TRUE(project->persist());
    }
    EXPECT_EQ(ids(list()), listed);
    auto opened = open_stored(m_energy.library(), m_energy.project(), m_energy.snapshot(), older);
    ASSERT_TRUE(opened) << opened.error().message;
    // The country's id is made from the capture's key and the country code, so it comes back the
    // same after its entry was erased.
    EXPECT_EQ(opened->countryItems.at("DE"), "disk-item-energy-country-2026-03-02T06-00-00.000000000Z-DE");
}
}
}
