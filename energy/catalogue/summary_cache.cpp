// The process's cache of catalogue entries.
#include "energy/catalogue/summary_cache.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace quillon_lib::library::energy {

// Keeps catalogue entries in memory by library root and item id, and mirrors them in one JSON file
// so a later process can start with them. A caller takes a file's fingerprint, asks find for the
// entry, and on a miss hands a newly made one to keep; retain then drops ids that are no longer
// listed. use_folder has to come before save, which does nothing without a folder. The public
// methods that touch the maps take m_mutex, and load runs inside use_folder's lock, so it must not
// lock again. Stored JSON is turned back into entries by entry_from_value, which answers none for
// a value it cannot use.
Fingerprint fingerprint_of(const files::Status& status)
{
    return Fingerprint { static_cast<int64_t>(status.device), static_cast<int64_t>(status.inode),
        static_cast<int64_t>(status.size), status.modified.seconds, status.modified.nanoseconds, status.changed.seconds,
        status.changed.nanoseconds };
}

std::optional<Fingerprint> file_fingerprint(const files::Parent& parent)
{
    auto status = parent.folder.entry_status(parent.leaf);
    if (!status || !status->is_regular())
        return std::nullopt;
    return fingerprint_of(*status);
}

SummaryCache& SummaryCache::shared()
{
    // Made on the first call; the language guarantees that threads arriving together still get one
    // instance.
    static SummaryCache cache;
    return cache;
}

std::optional<SnapshotEntry> SummaryCache::find(
    const std::string& root, const std::string& id, const Fingerprint& print) const
{
    std::lock_guard lock(m_mutex);
    auto entries = m_roots.find(root);
    if (entries == m_roots.end())
        return std::nullopt;
    auto found = entries->second.find(id);
    // An outdated entry counts as a miss but stays in the map until keep overwrites it or retain
    // drops it.
    if (found == entries->second.end() || found->second.first != print)
        return std::nullopt;
    // Returned as a copy, so the caller can go on using it after the lock is released, even if
    // another thread replaces the kept one.
    return found->second.second;
}

void SummaryCache::keep(const std::string& root, const std::string& id, const Fingerprint& print, SnapshotEntry entry)
{
    std::lock_guard lock(m_mutex);
    // Creates the root and the id when they are new and otherwise overwrites, so an id has one
    // fingerprint at a time.
    m_roots[root][id] = { print, std::move(entry) };
    m_changed = true;
}

// Takes the full list of ids still present, not the ones to remove: with a and b kept and b and c
// listed, a goes, b stays and c is ignored. An empty list empties the root, and other roots are
// left alone.
void SummaryCache::retain(const std::string& root, const std::vector<std::string>& ids)
{
    std::lock_guard lock(m_mutex);
    auto entries = m_roots.find(root);
    if (entries == m_roots.end())
        return;
    // Looked up in a set: a search of the list for every kept entry grows with the square of the captures.
    std::unordered_set<std::string_view> listed(ids.begin(), ids.end());
    size_t before = entries->second.size();
    std::erase_if(entries->second, [&](const auto& kept) { return !listed.contains(kept.first); });
    // Joined with the old value, so a retain that removes nothing does not cancel a change still
    // waiting to be saved.
    m_changed = m_changed || entries->second.size() != before;
}

static constexpr std::string_view cache_name = "energy-snapshot-summaries-v1.json";
static constexpr uint64_t cache_limit = 268'435'456;

void SummaryCache::use_folder(const std::filesystem::path& folder)
{
    std::lock_guard lock(m_mutex);
    // Naming the same folder again costs one comparison and does not read the file a second time.
    if (m_folder == folder)
        return;
    // Set before load, which dereferences it.
    m_folder = folder;
    load();
}

// A cache file that cannot be read is only a slower first listing.
void SummaryCache::load()
{
    // Reading does not create the folder; that is left to save.
    auto dir = files::Dir::root(*m_folder, files::Create::No);
    if (!dir || !*dir)
        return;
    auto bytes = (*dir)->bytes(cache_name, cache_limit);
    if (!bytes)
        return;
    auto value = ampora::json::read(*bytes);
    if (!value || !value->is_object() || !value->contains("roots") || !(*value)["roots"].is_object())
        return;
    for (const auto& [root, entries] : (*value)["roots"].items()) {
        if (!entries.is_object())
            continue;
        // Entries are judged one at a time, so a malformed one is skipped and its neighbours are
        // still used.
        for (const auto& [id, kept] : entries.items()) {
            if (!kept.is_object() || !kept.contains("fingerprint") || !kept.contains("entry"))
                continue;
            const auto& numbers = kept["fingerprint"];
            auto entry = entry_from_value(kept["entry"]);
            if (!numbers.is_array() || numbers.size() != 7 || !entry)
                continue;
            Fingerprint print {};
            bool whole = true;
            for (size_t at = 0; at < 7; ++at) {
                // Once one number is not an integer, whole stays false for the rest of the loop,
                // and the zeros filled in are never stored because the print is then discarded.
                whole = whole && numbers[at].is_number_integer();
                print[at] = whole ? numbers[at].get<int64_t>() : 0;
            }
            // An entry already in memory wins over the one from the file, since try_emplace leaves
            // an existing id as it is. m_changed is not touched, so loading alone does not cause a
            // write.
            if (whole)
                m_roots[root].try_emplace(id, print, std::move(*entry));
        }
    }
}

// Does nothing until a folder is named and something has changed. m_changed is cleared only after
// the write succeeds, so a failed write is tried again by the next save. The lock is held
// throughout, which keeps the maps still while they are written.
void SummaryCache::save()
{
    std::lock_guard lock(m_mutex);
    if (!m_folder || !m_changed)
        return;
    ampora::json::TextWriter out(ampora::json::Layout::Compact);
    out.begin_object();
    out.key("version");
    out.unsigned_number(1);
    out.key("roots");
    out.begin_object();
    for (const auto& [root, entries] : m_roots) {
        out.key(root);
        out.begin_object();
        for (const auto& [id, kept] : entries) {
            out.key(id);
            out.begin_object();
            out.key("fingerprint");
            // The seven numbers are written by position, without names. Changing their order in
            // fingerprint_of would make the prints in existing cache files stop matching.
            out.begin_array();
            for (int64_t number : kept.first)
                out.value(number);
            out.end_array();
            out.key("entry");
            write(out, kept.second, ampora::json::KeyOrder::ByName);
            out.end_object();
        }
        out.end_object();
    }
    out.end_object();
    out.end_object();
    auto dir = files::Dir::root(*m_folder, files::Create::Yes);
    if (!dir || !*dir)
        return;
    // Not flushed: the listing answers after this, and a flush of years of entries kept it waiting
    // on the disk for as long as reading them; a file a crash left cut short reads as no cache.
    if ((*dir)->atomic(cache_name, out.text(), files::Flush::No))
        m_changed = false;
}

// Compares with the names coverage_name gives, so reading follows any change in those names. A
// value that is not a string, or an unknown name, gives none.
static std::optional<SnapshotCoverage> coverage_named(const ampora::json::Value& value)
{
    for (auto coverage : { SnapshotCoverage::Full, SnapshotCoverage::Partial, SnapshotCoverage::None }) {
        if (value.is_string() && value.get<std::string>() == coverage_name(coverage))
            return coverage;
    }
    return std::nullopt;
}

// A null, or anything else that is not text, reads as none. Callers fetch the value with at, so
// the key itself must be present.
static std::optional<std::string> text_or_none(const ampora::json::Value& value)
{
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// Fails in two ways: unknown coverage or outcome names return none, while a missing key or wrong
// type throws and is caught in entry_from_value. Only week and sourceUrl may be absent.
static std::optional<FeedSummary> feed_from_value(const ampora::json::Value& value)
{
    FeedSummary feed;
    feed.key = value.at("key").get<std::string>();
    feed.detail = value.at("detail").get<std::string>();
    if (value.contains("week")) {
        const auto& week = value["week"];
        feed.week = FeedWeek { week.at("start").get<std::string>(), week.at("end").get<std::string>(),
            week.at("observedDays").get<uint64_t>(), text_or_none(week.at("latestReadingDay")),
            week.at("countriesWithTotal").get<uint64_t>() };
    }
    if (value.contains("sourceUrl"))
        feed.sourceUrl = value["sourceUrl"].get<std::string>();
    feed.reportedDate = text_or_none(value.at("reportedDate"));
    feed.attempted = value.at("attempted").get<bool>();
    auto reported = coverage_named(value.at("reportedCoverage"));
    auto status = coverage_named(value.at("status"));
    auto outcome = std::ranges::find(energy_snapshot::feed_outcome_names, value.at("outcome").get<std::string>());
    if (!reported || !status || outcome == energy_snapshot::feed_outcome_names.end())
        return std::nullopt;
    feed.reportedCoverage = *reported;
    feed.status = *status;
    // The position in the name table is the enum value: the third name, at index 2, becomes the
    // outcome with value 2. The table and the enum therefore have to keep the same order.
    feed.outcome = static_cast<energy_snapshot::FeedOutcome>(outcome - energy_snapshot::feed_outcome_names.begin());
    return feed;
}

std::optional<SnapshotEntry> entry_from_value(const ampora::json::Value& value)
{
    // The at and get calls throw on a missing key or a wrong type. Catching that here lets load
    // skip this one entry and carry on.
    try {
        SnapshotEntry entry;
        entry.id = value.at("id").get<std::string>();
        entry.capturedAt = value.at("capturedAt").get<std::string>();
        entry.requestedDate = text_or_none(value.at("requestedDate"));
        entry.boardDay = text_or_none(value.at("boardDay"));
        entry.archived = value.at("archived").get<bool>();
        entry.bundled = value.at("bundled").get<bool>();
        auto coverage = coverage_named(value.at("coverage"));
        if (!coverage)
            return std::nullopt;
        entry.coverage = *coverage;
        const auto& feeds = value.at("feeds");
        // Entries are kept by the thousand: no room beyond their feeds.
        entry.feeds.reserve(feeds.size());
        for (const auto& feed : feeds) {
            auto read = feed_from_value(feed);
            // One unreadable feed rejects the whole entry, so a summary is never served with a
            // feed silently left out.
            if (!read)
                return std::nullopt;
            entry.feeds.push_back(std::move(*read));
        }
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}
