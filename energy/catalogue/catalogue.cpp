// Building catalogue entries from stored captures, and the archive and delete operations.
#include "energy/catalogue/catalogue.h"

#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/captures_ahead.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/index_write_back.h"
#include "energy/catalogue/kept_summary.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/summary_cache.h"
#include "energy/snapshot/board_coverage.h"
#include "energy/sources/source_facts.h"
#include "library/store/removal_records.h"
#include "platform/json/member_table.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <array>

namespace quillon_lib::library::energy {

namespace snap = energy_snapshot;
using ampora::json::Value;

namespace {

using ampora::json::KeyOrder;
using ampora::json::TextWriter;

// The one place that fixes an entry's member names and how each value is written. The table's size
// is part of its type, so a new member needs the 8 raised too.
constexpr ampora::json::MemberTable<SnapshotEntry, 8> entry_members({ {
    { "id", [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.string(entry.id); } },
    { "capturedAt", [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.string(entry.capturedAt); } },
    { "requestedDate",
        [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.optional_string(entry.requestedDate); } },
    { "boardDay", [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.optional_string(entry.boardDay); } },
    { "archived", [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.boolean(entry.archived); } },
    { "bundled", [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.boolean(entry.bundled); } },
    { "coverage",
        [](TextWriter& out, const SnapshotEntry& entry, KeyOrder) { out.string(coverage_name(entry.coverage)); } },
    { "feeds",
        [](TextWriter& out, const SnapshotEntry& entry, KeyOrder order) {
            // Feeds are written one by one with the same key order as the entry around them.
            out.begin_array();
            for (const auto& feed : entry.feeds)
                write(out, feed, order);
            out.end_array();
        } },
} });

// About what one listed entry takes as text, so a long listing's text seldom grows and copies.
constexpr size_t entry_text_size = 2048;

}

void write(TextWriter& out, const SnapshotEntry& entry, KeyOrder order) { entry_members.write(out, entry, order); }

std::string json_text(const SnapshotEntry& entry, KeyOrder order)
{
    TextWriter out(ampora::json::Layout::Compact);
    write(out, entry, order);
    return out.take();
}

std::string json_text(const std::vector<SnapshotEntry>& entries, KeyOrder order)
{
    TextWriter out(ampora::json::Layout::Compact);
    // A year of daily captures, 365 entries, reserves 365 * 2048 = 747,520 characters up front. A
    // longer text still grows as needed.
    out.reserve(entries.size() * entry_text_size);
    out.begin_array();
    for (const auto& entry : entries)
        write(out, entry, order);
    out.end_array();
    return out.take();
}

// Recovers the capture time and requested day from an id alone, without opening the file, which is
// what lets a listing show a capture it cannot read. It undoes the key made by capture_key.
ampora::Result<ParsedCaptureId> parse_capture_id(std::string_view item_id)
{
    // Clamping to the id's length keeps substr from throwing when the id is shorter than the
    // prefix; the key is then empty.
    std::string_view key = item_id.substr(std::min(item_id.size(), capture_item_prefix.size()));
    ParsedCaptureId parsed;
    std::string_view time = key;
    if (key.starts_with("day-")) {
        // The prefix takes 25 characters, "day-" four and the day ten, so the hyphen before the
        // time stands at index 39 and the time begins at 40. The size test must come first, as it
        // guards the index.
        if (item_id.size() < 40 || item_id[39] != '-')
            return ampora::fail("Invalid dated capture ID");
        std::string_view day = key.substr(4, 10);
        TRY(ampora::utc::parse_day(day));
        parsed.requestedDay = std::string(day);
        time = item_id.substr(40);
    }
    // "%Y-%m-%dT%H-%M-%S%.fZ" read back as an instant, written with its fraction in groups of three.
    if (!store::capture_deletion::key_valid(time) || time.starts_with("day-"))
        return ampora::fail("Invalid energy capture ID");
    // The key writes the clock with hyphens. In "2026-03-14T17-00-00.000000000Z" the ones at 13
    // and 16 must become colons before the time can be parsed; those in the date stay.
    std::string text(time);
    text[13] = ':';
    text[16] = ':';
    auto moment = ampora::utc::parse_rfc3339(text);
    if (!moment)
        return ampora::fail("Invalid energy capture ID");
    // Only the part below one second is kept, to choose how many digits to write.
    auto nanos
        = std::chrono::duration_cast<std::chrono::nanoseconds>(moment->time_since_epoch()).count() % 1'000'000'000;
    // The shortest group that loses nothing: no fraction for 0, three digits for 120,000,000, six
    // for 123,456,000 and nine for 123,456,789.
    int digits = nanos == 0 ? 0 : nanos % 1'000'000 == 0 ? 3 : nanos % 1'000 == 0 ? 6 : 9;
    std::string written = ampora::utc::format_rfc3339(*moment, digits);
    // The closing Z gives way to a numeric offset, so 17:00:00Z is given as 17:00:00+00:00, the
    // same instant.
    written.pop_back();
    parsed.capturedAt = written + "+00:00";
    return parsed;
}

// Only a JSON true counts. A missing member, a string or a number reads as unmarked, and the type
// is tested before get so that a wrong type does not throw.
bool marked(const Value& edit, const char* mark)
{
    if (!edit.is_object())
        return false;
    auto found = edit.find(mark);
    return found != edit.end() && found->is_boolean() && found->get<bool>();
}

// An item without an edit is simply unmarked.
static bool marked(const std::unordered_map<std::string, Value>& edits, std::string_view id, const char* mark)
{
    auto edit = edits.find(std::string(id));
    return edit != edits.end() && marked(edit->second, mark);
}

bool archived(const std::unordered_map<std::string, Value>& edits, std::string_view id)
{
    return marked(edits, id, "energyArchived");
}

// A board of a valid day whose grid coverage is not unavailable stands as a feed of its own.
static std::optional<FeedSummary> board_feed(const snap::EnergySnapshot& capture)
{
    if (!capture.marketBoard || !capture.marketBoard->is_object())
        return std::nullopt;
    auto day = capture.marketBoard->find("day");
    // The day must be a string and parse as a day, since it is later compared with the requested
    // day and shown as the reported date.
    if (day == capture.marketBoard->end() || !day->is_string() || !ampora::utc::parse_day(day->get<std::string>()))
        return std::nullopt;
    auto coverage = snap::dated::grid_coverage(*capture.marketBoard);
    if (coverage.status == snap::FeedStatus::Unavailable)
        return std::nullopt;
    FeedSummary feed;
    feed.key = "marketBoard";
    feed.detail = coverage.text;
    // The address is filled in only when the capture lists a source under this key; otherwise it
    // keeps its default.
    auto source = std::ranges::find(capture.sources, "marketBoard", &snap::EnergySource::key);
    if (source != capture.sources.end())
        feed.sourceUrl = source->url;
    feed.reportedDate = day->get<std::string>();
    feed.attempted = true;
    feed.reportedCoverage = coverage_of(coverage.status);
    // A capture without a requested day takes the board's day as it is. If 2026-03-14 was
    // requested and the board is for 2026-03-13, status becomes None and the outcome OtherDay,
    // while reportedCoverage still says what the board held.
    bool same_day = !capture.requestedDay || *capture.requestedDay == *feed.reportedDate;
    feed.status = same_day ? feed.reportedCoverage : SnapshotCoverage::None;
    feed.outcome = same_day ? snap::FeedOutcome::Reported : snap::FeedOutcome::OtherDay;
    return feed;
}

// Needs the core feeds at the front of the list, at least as many as core_feeds() names, because
// the first test looks at that many entries and no further.
static SnapshotCoverage overall(const std::vector<FeedSummary>& feeds)
{
    bool full = std::all_of(feeds.begin(), feeds.begin() + snap::core_feeds().size(),
        [](const FeedSummary& f) { return f.status == SnapshotCoverage::Full; });
    if (full)
        return SnapshotCoverage::Full;
    // One feed with full or partial status is enough for Partial, save copernicusPecd, which does
    // not count here.
    bool any = std::ranges::any_of(
        feeds, [](const FeedSummary& f) { return f.key != "copernicusPecd" && f.status != SnapshotCoverage::None; });
    return any ? SnapshotCoverage::Partial : SnapshotCoverage::None;
}

// Builds the listed entry from a capture already read. The archive mark is passed in, as it lives
// in the library's edits and not in the capture.
SnapshotEntry summary(std::string_view id, const snap::EnergySnapshot& capture, bool archived)
{
    SnapshotEntry entry;
    entry.id = std::string(id);
    entry.capturedAt = capture.capturedAt;
    entry.requestedDate = capture.requestedDay;
    entry.archived = archived;
    entry.bundled = id == bundled_id::ID();
    // Core feeds go in first and without exception, even those the capture has no result for,
    // because overall judges Full by the front of the list.
    for (auto key : snap::core_feeds())
        entry.feeds.push_back(summarize_feed(capture, key));
    for (const auto& result : capture.feedResults) {
        // Results under keys that are not further feeds are passed over, which also keeps the core
        // feeds from being added again here.
        if (std::ranges::find(snap::further_feeds(), result.key) != snap::further_feeds().end())
            entry.feeds.push_back(summarize_feed(capture, result.key));
    }
    // The board is added only when no feed of that key is present yet, so the entry does not list
    // it twice.
    if (std::ranges::none_of(entry.feeds, [](const FeedSummary& f) { return f.key == "marketBoard"; })) {
        if (auto board = board_feed(capture))
            entry.feeds.push_back(std::move(*board));
    }
    // Worked out after the board joins, so a board alone can lift an entry from None to Partial.
    entry.coverage = overall(entry.feeds);
    if (capture.marketBoard && capture.marketBoard->is_object()) {
        auto day = capture.marketBoard->find("day");
        // Any string is taken as the board's day here, even when board_feed declined the board.
        if (day != capture.marketBoard->end() && day->is_string())
            entry.boardDay = day->get<std::string>();
    }
    return entry;
}

// An entry for a capture whose file cannot be read: what its id says, and the reason on every
// core feed.
static SnapshotEntry unreadable(std::string id, ParsedCaptureId parsed, bool archived, const std::string& reason)
{
    SnapshotEntry entry;
    // Compared before the id is moved into the entry on the next line, after which it can no
    // longer be relied on.
    entry.bundled = id == bundled_id::ID();
    entry.id = std::move(id);
    entry.capturedAt = std::move(parsed.capturedAt);
    entry.requestedDate = std::move(parsed.requestedDay);
    entry.archived = archived;
    for (auto key : snap::core_feeds()) {
        FeedSummary feed;
        feed.key = std::string(key);
        feed.detail = "Cannot read this snapshot. " + reason;
        feed.attempted = true;
        feed.outcome = snap::FeedOutcome::Error;
        // The feed's status is left at its default; the outcome and the detail carry the failure.
        entry.feeds.push_back(std::move(feed));
    }
    return entry;
}

// The pointers lead into snapshot.items, so the snapshot must outlive the result and its items
// must not be changed meanwhile. Items keep the library's order, which the listing later uses to
// settle ties.
std::vector<const store::SnapshotItem*> live_captures(const store::Snapshot& snapshot, std::string_view project_id)
{
    std::vector<const store::SnapshotItem*> items;
    for (const auto& item : snapshot.items) {
        if (item.project == project_id && item.kind == "source" && item.id.starts_with(capture_item_prefix)
            && !marked(snapshot.edits, item.id, "energyDeleted"))
            items.push_back(&item);
    }
    return items;
}

// Each capture's entry comes from the cache, from reading beside its file, or, when that fails,
// from its id alone. Entries are gathered in library order, those parked in index texts are read
// back, the cache is updated, the indexes are handed over for writing, and only then is the list
// sorted. The steps before the sort find entries by place, so they cannot move after it.
ampora::Result<std::vector<SnapshotEntry>> catalogue(
    const store::Library& library, std::string_view project_id, const store::Snapshot& snapshot)
{
    files::Dir folder = TRY(project_dir(library, project_id));
    // The instant is parsed once per entry and kept beside it, so the sort need not parse times at
    // each comparison.
    std::vector<std::pair<std::optional<std::chrono::system_clock::time_point>, SnapshotEntry>> keyed;
    SummaryCache& cache = SummaryCache::shared();
    std::string root = library.root().string();
    std::vector<std::string> listed;
    std::vector<PendingIndex> indexes;
    // The entries read from their files, by place in `keyed`, copied into the cache once every file
    // is read. Copies made as the files are read would lie between the blocks each read frees and
    // the entries freed once the listing is answered, and for years of captures tens of megabytes
    // of pages would stay resident for the little of them the cache holds.
    std::vector<std::pair<size_t, Fingerprint>> read_entries;
    // The entries that go into day indexes, by place in `keyed` and in `indexes`: each is held only in
    // its index text, which carries it in about half the room, and read back from it once every
    // capture is read. Held twice, years of captures lifted what the listing held while it parsed its
    // last capture by megabytes.
    std::vector<std::pair<size_t, size_t>> in_indexes;
    auto items = live_captures(snapshot, project_id);
    keyed.reserve(items.size());
    listed.reserve(items.size());
    // The captures' day folders share the folders above them, opened once for the listing.
    files::ParentFolders folders(folder);
    // This holds snapshot.paths and the cache by reference; both outlive the loop. The items are
    // moved in, so they must not be used below.
    CapturesAhead ahead(folders, snapshot.paths, std::move(items), cache, root);
    while (auto met = ahead.next()) {
        const store::SnapshotItem* item = met->item;
        // Exactly one id is added per capture, as is one entry to keyed, so listed[n] names the
        // capture at keyed[n].
        listed.push_back(item->id);
        bool marked = archived(snapshot.edits, item->id);
        SnapshotEntry entry;
        // Moves the opened files out of met, so it may run just once per capture. It runs only
        // when the cache held no entry.
        auto read_beside = [&]() -> ampora::Result<ListedCapture> {
            if (!met->parent)
                return std::unexpected(met->parent.error());
            return entry_beside(*met->parent, item->id, met->print, std::move(met->opened));
        };
        if (met->kept) {
            entry = std::move(*met->kept);
        } else if (auto beside = read_beside()) {
            // Tells the look-ahead whether to open the files of the captures waiting. A cache hit
            // reports nothing and leaves that choice as it was.
            ahead.bytes_read(beside->bytes_read);
            // Without a fingerprint there is nothing to match the entry against later, so it is
            // listed but neither cached nor given an index.
            if (beside->print) {
                // The current size is the place this capture's entry takes when it is added at the
                // end of the loop.
                read_entries.emplace_back(keyed.size(), *beside->print);
                if (beside->index_text) {
                    in_indexes.emplace_back(keyed.size(), indexes.size());
                    // The text is held until the whole listing is read, so its spare room is given
                    // back first.
                    beside->index_text->shrink_to_fit();
                    indexes.push_back(
                        { snapshot.paths.at(item->id), item->id, *beside->print, std::move(*beside->index_text) });
                }
            }
            entry = std::move(beside->entry);
        } else {
            // An unreadable file costs only its own entry its details, but an id that does not
            // parse ends the whole listing with an error.
            auto parsed = TRY(parse_capture_id(item->id));
            entry = unreadable(item->id, std::move(parsed), marked, beside.error().message);
        }
        // Must be taken before the entry may be emptied below, as the time would be lost with it.
        auto instant = ampora::utc::parse_rfc3339(entry.capturedAt);
        // The last pair names this place only if this very capture added an index; its entry is
        // then dropped and read back from the text later.
        if (!in_indexes.empty() && in_indexes.back().first == keyed.size())
            entry = SnapshotEntry {};
        // Set after the emptying so that the mark survives in the blank entry, where the later
        // loop picks it up. It comes from the library's edits, whatever a kept entry says.
        entry.archived = marked;
        keyed.emplace_back(instant ? std::optional(*instant) : std::nullopt, std::move(entry));
    }
    for (const auto& [at, index] : in_indexes) {
        SnapshotEntry& entry = keyed[at].second;
        const PendingIndex& pending = indexes[index];
        // Saved first, because either branch below replaces the whole entry.
        bool marked = entry.archived;
        if (auto kept = entry_in_index(pending.text, pending.item_id)) {
            entry = std::move(*kept);
        } else {
            auto parsed = TRY(parse_capture_id(pending.item_id));
            entry = unreadable(pending.item_id, std::move(parsed), marked, "Its summary did not read back.");
        }
        entry.archived = marked;
    }
    // Set afresh from the id for every entry, whichever way it was obtained.
    for (auto& [instant, entry] : keyed)
        entry.bundled = entry.id == bundled_id::ID();
    for (const auto& [at, print] : read_entries) {
        // A copy, so that clearing the archive mark for the cache leaves the listed entry alone.
        // The mark can change while the file and its fingerprint do not, so a cached one could go
        // stale.
        SnapshotEntry kept = keyed[at].second;
        kept.archived = false;
        cache.keep(root, listed[at], print, std::move(kept));
    }
    // Gets the ids of the whole listing, including captures answered by the cache or unreadable,
    // and comes before the save so that the saved cache reflects it.
    cache.retain(root, listed);
    cache.save();
    // The folder and the index texts are moved away here, so the read back above must be finished
    // by now.
    IndexWriteBack::shared().write(library.root(), std::move(folder), std::move(indexes));
    // Latest instant first; unparsable times last; ties keep the library's order.
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        // An entry with a time goes before one without, and two without compare as equal.
        // Returning true for both orders would break the ordering that the sort requires.
        if (!a.first || !b.first)
            return a.first.has_value() && !b.first.has_value();
        return *a.first > *b.first;
    });
    std::vector<SnapshotEntry> entries;
    entries.reserve(keyed.size());
    for (auto& [instant, entry] : keyed)
        entries.push_back(std::move(entry));
    return entries;
}

// Finds the newest undated capture from ids alone, opening no file. Returns none when no live
// capture qualifies.
std::optional<std::string> latest_id(const store::Snapshot& snapshot, std::string_view project_id, Archived include)
{
    std::optional<std::string> newest;
    for (const store::SnapshotItem* item : live_captures(snapshot, project_id)) {
        // Dated ids are left out. As text, "day-" would also sort above any year's digits and win
        // over every undated capture.
        if (std::string_view(item->id).substr(capture_item_prefix.size()).starts_with("day-"))
            continue;
        if (include == Archived::Leave && archived(snapshot.edits, item->id))
            continue;
        // Undated ids share a prefix and then give the UTC time from year down to fraction, so the
        // greater text is the later capture: T17-00 beats T09-30 on one day.
        if (!newest || item->id > *newest)
            newest = item->id;
    }
    return newest;
}

// Answers with a new listing made from a snapshot taken after the change, since the one in before
// does not have the new marks.
ampora::Result<std::vector<SnapshotEntry>> set_group_archived(
    store::Library& library, const std::vector<std::string>& ids, bool archived)
{
    auto [project_id, before] = TRY(project_library(library));
    TRY(library.archive_captures(project_id, ids, archived));
    store::Snapshot after = TRY(library.snapshot());
    return catalogue(library, project_id, after);
}

ampora::Result<std::vector<SnapshotEntry>> delete_snapshots(
    store::Library& library, const std::vector<std::string>& ids, std::string_view active_id)
{
    auto [project_id, before] = TRY(project_library(library));
    auto live = live_captures(before, project_id);
    // Checked before anything is deleted: if the capture the caller has open is no longer live,
    // the request stops with a Stale error and the library is left as it was.
    if (std::ranges::none_of(live, [&](const store::SnapshotItem* item) { return item->id == active_id; }))
        return ampora::fail("The open snapshot changed. Reopen Snapshots and try again.", ampora::ErrorKind::Stale);
    // The open capture and the bundled one are named to the library along with the ids to delete.
    TRY(library.delete_captures(project_id, ids, active_id, bundled_id::ID()));
    // Taken again so that the listing returned reflects the deletion; if either this or the
    // listing fails, the deletion has already been made.
    store::Snapshot after = TRY(library.snapshot());
    return catalogue(library, project_id, after);
}

}
