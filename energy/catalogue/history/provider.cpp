// Provider ranges: the argument checks, the request slots, the saved ranges and their eviction.
#include "energy/catalogue/history/provider.h"

#include "platform/fs/flock.h"
#include "platform/time/utc.h"

#include <sodium.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;

namespace {

// Serves a provider's readings for an area and period from a folder of saved JSON files, or
// fetches and saves them. route checks the arguments and derives the file name and the proxy path
// from them; range_request takes that route, looks in cached_range, calls the fetch when the saved
// range will not do, checks the answer with answers_for and stores it with publish_range. Two
// locks are involved: the slot folder's around a whole request, the range folder's around each
// publication and its eviction.
struct ProviderRow {
    std::string_view name;
    std::string_view earliest;
};

ProviderRow row(Provider provider)
{
    switch (provider) {
    case Provider::Agsi:
        return { "agsi", "2011-01-01" };
    case Provider::Alsi:
        return { "alsi", "2012-01-01" };
    case Provider::ZonePower:
        return { "zone-power", "2015-01-01" };
    case Provider::CountryPower:
        return { "country-power", "2015-01-01" };
    case Provider::ZonePrice:
        return { "zone-price", "2015-01-01" };
    case Provider::CountryPrice:
        return { "country-price", "2015-01-01" };
    }
    // Reached only by a value outside the enumerators.
    return { "agsi", "2011-01-01" };
}

// The area goes unescaped into both a file name and a request path, so slashes, dots and query
// characters must be kept out.
bool valid_area(std::string_view area)
{
    return !area.empty() && area.size() <= 20 && std::ranges::all_of(area, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string proxy_path(Provider provider, std::string_view area, const Period& period, int64_t days)
{
    std::string place(area);
    // `days` counts both ends and runs up to `to`: 1 to 10 March 2026 gives
    // "?date=2026-03-10&days=10&resolution=day". The price paths name the last day alone.
    std::string daily = "?date=" + period.to + "&days=" + std::to_string(days) + "&resolution=day";
    switch (provider) {
    case Provider::Agsi:
        return "agsi/country/" + place + "?from=" + period.from + "&to=" + period.to;
    case Provider::Alsi:
        return "alsi/country/" + place + "?from=" + period.from + "&to=" + period.to;
    case Provider::ZonePower:
        return "entsoe/zone/" + place + daily;
    case Provider::CountryPower:
        return "entsoe/stack/" + place + daily;
    case Provider::ZonePrice:
        return "power/zone/" + place + "?date=" + period.to;
    case Provider::CountryPrice:
        return "power/country/" + place + "?date=" + period.to;
    }
    return {};
}

// The answer names the requested area where the provider puts it, and is no sample.
bool answers_for(Provider provider, const json::Value& answer, std::string_view place)
{
    if (!answer.is_object())
        return false;
    const json::Value* holder = &answer;
    // The power answers name the area in "place", the country price in "country" and the rest in
    // "code"; for the zone price that "code" sits inside a "zone" object.
    std::string member = provider == Provider::ZonePower || provider == Provider::CountryPower ? "place"
        : provider == Provider::CountryPrice                                                   ? "country"
                                                                                               : "code";
    if (provider == Provider::ZonePrice) {
        auto zone = answer.find("zone");
        if (zone == answer.end() || !zone->is_object())
            return false;
        holder = &*zone;
    }
    auto area = holder->find(member);
    if (area == holder->end() || !area->is_string() || area->get_ref<const std::string&>() != place)
        return false;
    // Only a boolean true marks a sample; a missing member or one of another type lets the answer
    // pass.
    auto sample = answer.find("sample");
    return sample == answer.end() || !sample->is_boolean() || !sample->get<bool>();
}

std::chrono::system_clock::time_point moment(const files::Timestamp& stamp)
{
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(stamp.seconds) + std::chrono::nanoseconds(stamp.nanoseconds)));
}

struct Noted {
    std::string name;
    files::Timestamp modified;
    uint64_t size = 0;
};

// Releases the range folder's lock however publishing ends.
struct Unlock {
    int fd;
    ~Unlock() { ampora::fs::unlock(fd); }
};

}

std::string_view provider_name(Provider provider) { return row(provider).name; }

ampora::Result<void> checked_area(std::string_view area)
{
    if (!valid_area(area))
        return ampora::fail("Invalid reporting area.");
    return {};
}

ampora::Result<Route> route(
    Provider provider, std::string_view area, std::string_view from, std::string_view to, const ampora::Clock& clock)
{
    auto [name, earliest] = row(provider);
    // The period is checked before the area, so when both are wrong the period's error is the one
    // returned.
    Period period = TRY(checked_period(from, to, clock, earliest));
    TRY(checked_area(area));
    auto first = TRY(ampora::utc::parse_day(period.from));
    auto last = TRY(ampora::utc::parse_day(period.to));
    int64_t days = (last - first).count() + 1;
    // For example "agsi-DE-2026-03-01-2026-03-10.json". publish_range counts and evicts files by
    // the ".json" ending.
    std::string file_name = std::string(name) + "-" + std::string(area) + "-" + period.from + "-" + period.to + ".json";
    return Route { std::move(file_name), proxy_path(provider, area, period, days) };
}

std::string cache_slot(std::string_view file_name)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(file_name.data()), file_name.size());
    // The low three bits of the first digest byte choose one of eight slots: 0xad gives
    // ".request-5". The same file name always meets the same slot, while different names may share
    // one.
    return ".request-" + std::to_string(digest[0] & 7);
}

std::optional<CachedRange> cached_range(
    const files::Dir& folder, std::string_view file_name, const ampora::Clock& clock)
{
    auto file = folder.file(file_name);
    if (!file || file->status().size > range_limit)
        return std::nullopt;
    auto written = moment(file->status().modified);
    auto now = clock.now();
    // A file dated in the future is not fresh. A stale range is still returned, marked so, because
    // range_request can fall back on it.
    bool fresh = written <= now && now - written < range_freshness;
    // Asking for one byte over the limit reveals a file that grew after its status was taken.
    auto bytes = file->read(range_limit + 1);
    if (!bytes || bytes->size() > range_limit)
        return std::nullopt;
    auto value = json::read(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    return CachedRange { std::move(*value), fresh };
}

ampora::Result<void> publish_range(const files::Dir& folder, std::string_view file_name, std::string_view bytes)
{
    if (bytes.size() > range_limit)
        return ampora::fail("The provider range exceeds the supported size.");
    if (int error = ampora::fs::lock_exclusive(folder.fd()))
        return ampora::fail(ampora::os_error(error));
    Unlock unlock { folder.fd() };

    std::vector<Noted> noted;
    // Starts from the new range, so the folder limit already covers the file about to be written.
    uint64_t total = bytes.size();
    for (const files::DirEntry& entry : TRY(folder.names())) {
        std::string_view name = entry.name;
        if (entry.kind == files::EntryKind::Folder && name.starts_with(".lock-")) {
            // A lock folder goes only when its own lock can be taken at once; one that is held
            // stays.
            files::Dir lock = TRY(folder.sub(name));
            if (TRY(ampora::fs::try_lock_exclusive(lock.fd())) == ampora::fs::LockAttempt::Locked)
                TRY(folder.remove_empty_dir(name));
        } else if (entry.kind == files::EntryKind::File && name == file_name) {
            // The older file of this name is about to be replaced, so it is neither counted nor
            // evicted.
            continue;
        } else if (entry.kind == files::EntryKind::File && name.ends_with(".json")) {
            files::File file = TRY(folder.file(name));
            const files::Status& status = file.status();
            noted.push_back({ entry.name, status.modified, status.size });
            // The sum stops at the largest value instead of wrapping round to a small one, which
            // would end the eviction early.
            total = status.size > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                               : total + status.size;
        } else if (entry.kind == files::EntryKind::File && name.starts_with(".write-")) {
            // The folder's lock is held, so no other publish_range is midway through its own write
            // when these are removed.
            TRY(folder.remove(name));
        }
    }
    // Newest first, so the oldest range is at the back; the name settles equal times and makes the
    // order definite.
    std::ranges::sort(noted, [](const Noted& a, const Noted& b) {
        if (a.modified.seconds != b.modified.seconds)
            return a.modified.seconds > b.modified.seconds;
        if (a.modified.nanoseconds != b.modified.nanoseconds)
            return a.modified.nanoseconds > b.modified.nanoseconds;
        return a.name > b.name;
    });
    // Both limits must hold before the write. The new range is not in the list and cannot evict
    // itself, and a removal that fails ends the call with nothing published.
    while (!noted.empty() && (noted.size() > other_ranges_kept || total > range_folder_limit)) {
        TRY(folder.remove(noted.back().name));
        // The total may have been capped above, so the subtraction stops at zero rather than
        // wrapping.
        total -= std::min(total, noted.back().size);
        noted.pop_back();
    }
    return folder.atomic(file_name, bytes);
}

ampora::Result<json::Value> range_request(const files::Dir& range_folder, const files::Dir& slot_folder,
    Provider provider, std::string_view place, const Route& route, bool refresh, const ampora::Clock& clock,
    const ProxyFetch& fetch)
{
    // Held through lookup, fetch and publication, so a second request on the slot waits and can
    // then find the range just saved. Nothing here releases it: the lock lasts as long as the
    // caller's hold on the folder.
    if (int error = ampora::fs::lock_exclusive(slot_folder.fd()))
        return ampora::fail(ampora::os_error(error));
    auto saved = cached_range(range_folder, route.file_name, clock);
    if (!refresh && saved && saved->fresh)
        return std::move(saved->value);
    auto answer = fetch(route.path);
    if (!answer) {
        // A failed fetch is covered by a saved range, however old, unless the caller asked for a
        // refresh. The added member tells the reader that the range is such a fallback.
        if (refresh || !saved)
            return std::unexpected(std::move(answer).error());
        saved->value["amporaCacheFallback"] = true;
        return std::move(saved->value);
    }
    // An answer for another area fails the request even when a saved range exists, and leaves that
    // range as it was.
    if (!answers_for(provider, *answer, place))
        return ampora::fail("The provider returned a different area or sample data.");
    // Saving is part of the request: if it fails, the answer just fetched is not returned.
    TRY(publish_range(range_folder, route.file_name, json::write(*answer)));
    return std::move(*answer);
}

}
