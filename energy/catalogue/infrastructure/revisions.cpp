// Proposing, reviewing and overlaying inventory changes, all in memory.
#include "energy/catalogue/infrastructure/revisions.h"

#include "energy/catalogue/infrastructure/edition.h"
#include "platform/text/text_fold.h"
#include "platform/time/utc.h"
#include "platform/uuid/uuid.h"

#include <algorithm>
#include <ranges>

namespace quillon_lib::library::infrastructure {

namespace {

// Keeps the history of proposed inventory changes and derives the current records from it. A
// record's revision is not stored but counted from its accepted changes. propose and review both
// compare that count with the revision a proposal was based on, so a stale proposal cannot be
// accepted. The catalogue lays accepted changes over the editions by reference. Nothing here
// touches the file, and the pointers and references handed out point into the editions or into
// `changes`, so adding a change can invalidate them.
constexpr size_t max_reason_bytes = 2000;

// The main edition's record an offshore wind farm's record stands for, when the WRI copy lists that farm too.
const std::string* stands_for(const Asset& asset)
{
    if (!asset.details)
        return nullptr;
    // The answer points into the asset's own details and is valid only as long as they are. A
    // value that is not a string counts as absent.
    auto found = asset.details->find("standsFor");
    return found != asset.details->end() && found->second.is_string() ? found->second.get_ptr<const std::string*>()
                                                                      : nullptr;
}

bool accepted_change_of(const Change& change, std::string_view id)
{
    return change.state == state_accepted && change.asset.id == id;
}

}

std::string change_time(std::chrono::system_clock::time_point moment)
{
    auto nanoseconds
        = std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count() % 1'000'000'000;
    // The remainder is negative for moments before 1970, so one second is added: -1 ns becomes
    // 999,999,999.
    if (nanoseconds < 0)
        nanoseconds += 1'000'000'000;
    // Picks the shortest exact form: 500,000,000 ns divides by a million and gets 3 digits, 1000
    // ns gets 6, and 7 ns gets 9.
    int digits = nanoseconds == 0 ? 0 : nanoseconds % 1'000'000 == 0 ? 3 : nanoseconds % 1000 == 0 ? 6 : 9;
    std::string text = ampora::utc::format_rfc3339(moment, digits);
    // Drops the one-letter UTC mark so that the numeric offset can take its place.
    text.pop_back();
    return text + "+00:00";
}

uint32_t Revisions::revision(std::string_view id) const
{
    return static_cast<uint32_t>(
        std::ranges::count_if(changes, [&](const Change& change) { return accepted_change_of(change, id); }));
}

const Asset* Revisions::current(std::string_view id) const
{
    // Searching from the back finds the newest revision. Accepted changes of one id stand in
    // revision order, because a proposal for revision 1 can only be added once revision 1 exists.
    auto last = std::ranges::find_if(
        changes.rbegin(), changes.rend(), [&](const Change& change) { return accepted_change_of(change, id); });
    return last != changes.rend() ? &last->asset : original(id);
}

ampora::Result<std::string> Revisions::propose(
    Asset asset, uint32_t expected, std::string_view reason, std::string_view session, const ampora::Clock& clock)
{
    const Asset* now = current(asset.id);
    // Omitted details are taken from the current record before validation and comparison, so
    // leaving them out does not count as a change.
    if (!asset.details && now && now->details)
        asset.details = now->details;
    TRY(asset.validate());
    // Trimming only decides whether the reason is blank. The length limit counts the bytes of the
    // untrimmed text.
    if (ampora::text::trim_white_space(reason).empty() || reason.size() > max_reason_bytes)
        return ampora::fail("Describe the change and its evidence.");
    if (revision(asset.id) != expected)
        return ampora::fail("The record changed. Read its latest revision.");
    if (now && *now == asset)
        return ampora::fail("The proposed record matches the saved record.");
    // Reason and session are not compared, so a repeat with another reason gets the old id and the
    // first reason stays.
    auto same = std::ranges::find_if(changes, [&](const Change& change) {
        return change.state == state_pending && change.expected == expected && change.asset == asset;
    });
    if (same != changes.end())
        return same->id;
    Change change;
    change.id = ampora::Uuid::v4().to_string();
    // `now` may point into `changes`, so the record is copied before push_back can move the
    // elements.
    change.before = now ? std::optional<Asset>(*now) : std::nullopt;
    change.asset = std::move(asset);
    change.expected = expected;
    change.reason = reason;
    change.session = session;
    change.proposedAt = change_time(clock.now());
    change.state = state_pending;
    changes.push_back(std::move(change));
    return changes.back().id;
}

ampora::Result<void> Revisions::review(std::string_view id, Review review, const ampora::Clock& clock)
{
    auto change = std::ranges::find(changes, id, &Change::id);
    if (change == changes.end())
        return ampora::fail("Unknown proposal.");
    if (change->state != state_pending)
        return ampora::fail("This proposal has already been reviewed.");
    // Of two proposals based on revision 0, accepting one makes the revision 1 and blocks the
    // other. Dismissing skips this check, so stale proposals can still be closed.
    if (review == Review::Accept && revision(change->asset.id) != change->expected)
        return ampora::fail("The record changed. Dismiss this proposal and request a new one.");
    change->reviewedAt = change_time(clock.now());
    change->state = review == Review::Accept ? state_accepted : state_dismissed;
    return {};
}

Catalogue Revisions::catalogue(const SourceSwitches& switches) const
{
    // Only the switched-on editions are built.
    const Edition none;
    return catalogue(switches,
        { main_edition(), switches.repd == SourceState::On ? repd() : none,
            switches.emodnet_wind == SourceState::On ? offshore_wind() : none });
}

Catalogue Revisions::catalogue(const SourceSwitches& switches, const EditionSet& editions) const
{
    Catalogue map;
    auto add = [&](const Edition& edition) {
        // The end hint affects speed only. An id that is already in the map keeps its first
        // record.
        for (const auto& [id, asset] : edition)
            map.emplace_hint(map.end(), id, std::cref(asset));
    };
    add(editions.main);
    if (switches.repd == SourceState::On)
        add(editions.repd);
    if (switches.emodnet_wind == SourceState::On) {
        add(editions.offshore_wind);
        // One farm shows once: with the offshore layer on, its record stands for the WRI rows of the same farm
        // (one id, or several joined by ", " where the WRI copy lists the farm in parts).
        for (const auto& [id, asset] : editions.offshore_wind)
            if (const std::string* rows = stands_for(asset))
                for (auto row : std::views::split(std::string_view(*rows), std::string_view(", ")))
                    map.erase(std::string_view(row.begin(), row.end()));
    }
    // Changes go on after the editions and in list order, so the last accepted one wins, as in
    // current.
    for (const Change& change : changes) {
        if (change.state != state_accepted || !check_source(change.asset.id, switches))
            continue;
        map.insert_or_assign(std::string_view(change.asset.id), std::cref(change.asset));
    }
    return map;
}

}
