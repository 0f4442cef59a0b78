// Reading, building and writing the day index of a saved capture.
#include "energy/catalogue/history/date_index.h"

#include "energy/catalogue/history/board_rows.h"
#include "energy/catalogue/kept_summary.h"
#include "platform/crypto/xxh64.h"
#include "platform/fs/flock.h"
#include "platform/json/record_reader.h"
#include "platform/json/text_writer.h"

#include <algorithm>

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;
namespace record = ampora::json::record;

// Turns a parsed capture into a small JSON index and reads such an index back. index_text gathers
// the days with capture_days and sets them beside the file's fingerprint, size and XXH64 digest;
// both readers go through index_record, which takes only the revision and the days. Size and
// digest are checked apart, on the raw JSON value, so a file can be recognised by its bytes when
// its fingerprint has moved. renamed_index_text then puts the new fingerprint in, and write_index
// stores a finished text under the folder's lock.
std::string date_index_name(std::string_view item_id) { return ".history-days-v1-" + std::string(item_id) + ".json"; }

// The colons keep neighbouring numbers apart, so that 1 and 23 never read like 12 and 3. Device
// 64, inode 81, size 5, modified 1700000000 s 12 ns and changed 1800000000 s 34 ns give
// "64:81:5:1700000000:12:1800000000:34".
std::string fingerprint(const files::Status& status)
{
    return std::to_string(status.device) + ":" + std::to_string(status.inode) + ":" + std::to_string(status.size) + ":"
        + std::to_string(status.modified.seconds) + ":" + std::to_string(status.modified.nanoseconds) + ":"
        + std::to_string(status.changed.seconds) + ":" + std::to_string(status.changed.nanoseconds);
}

namespace {

constexpr std::string_view size_member = "size";
constexpr std::string_view digest_member = "digest";

// "xxh64:<16 hexadecimal digits>"
std::string digest_text(uint64_t digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "xxh64:";
    // Sixteen steps from the highest four bits down keep the leading zeros: 255 becomes
    // "xxh64:00000000000000ff". made_for_content compares texts, so the width and the lower case
    // must stay fixed.
    for (int shift = 60; shift >= 0; shift -= 4)
        text += digits[(digest >> shift) & 0xf];
    return text;
}

record::Read<std::set<std::string>> day_set(const json::Value& value)
{
    if (!value.is_array())
        return record::invalid_type(value, "a sequence", {});
    std::set<std::string> days;
    // One element that is not text fails the whole set, with its position in the error. Repeated
    // days collapse into one.
    for (size_t at = 0; at < value.size(); ++at)
        days.insert(TRY(record::text(value[at], { at })));
    return days;
}

record::Read<DateIndex> index_record(const json::Value& value)
{
    DateIndex index;
    TRY(record::fields(value, "struct DateIndex", { "revision", "days" },
        [&](const std::string& key, const json::Value& member) -> record::Read<void> {
            // Any other key is accepted and dropped, so the size, digest and summary that
            // index_text adds do not spoil the reading.
            if (key == "revision")
                index.revision = TRY(record::text(member, {}));
            else if (key == "days")
                index.days = TRY(day_set(member));
            return {};
        }));
    return index;
}

}

ampora::Result<DateIndex> read_date_index(std::string_view bytes)
{
    json::Value value = TRY(json::read(bytes));
    auto index = index_record(value);
    if (!index)
        return ampora::fail(index.error().message);
    return std::move(*index);
}

std::optional<DateIndex> index_days(const json::Value& value)
{
    auto index = index_record(value);
    if (!index)
        return std::nullopt;
    return std::move(*index);
}

std::set<std::string> capture_days(const energy_snapshot::EnergySnapshot& snapshot)
{
    std::set<std::string> days;
    for (const auto& source : snapshot.sources)
        days.insert(source.date);
    if (snapshot.requestedDay)
        days.insert(*snapshot.requestedDay);
    for (const auto& result : snapshot.feedResults) {
        if (result.reportedDate)
            days.insert(*result.reportedDate);
    }
    for (const auto& country : snapshot.countries) {
        if (country.generationWeek) {
            for (const auto& day : *country.generationWeek)
                days.insert(day.date);
        }
    }
    // The board is held as raw JSON, so its shape is tested at each level; a missing array or a
    // row that is no object is passed over and the other days are still gathered.
    if (snapshot.marketBoard && snapshot.marketBoard->is_object()) {
        for (Scope scope : { Scope::Country, Scope::Zone, Scope::Border }) {
            auto rows = snapshot.marketBoard->find(std::string(board_rows(scope).array));
            if (rows == snapshot.marketBoard->end() || !rows->is_array())
                continue;
            for (const json::Value& row : *rows) {
                if (!row.is_object())
                    continue;
                // Walks the values of the row's members, whatever their keys; those for which
                // reading_day finds no day add nothing.
                for (const json::Value& member : row) {
                    if (auto day = reading_day(member))
                        days.emplace(*day);
                }
            }
        }
    }
    return days;
}

std::optional<uint64_t> made_for_size(const json::Value& index)
{
    if (!index.is_object())
        return std::nullopt;
    auto size = index.find(std::string(size_member));
    // A negative, fractional or textual size counts as no size at all.
    if (size == index.end() || !size->is_number_unsigned())
        return std::nullopt;
    return size->get<uint64_t>();
}

bool made_for_content(const json::Value& index, uint64_t size, uint64_t digest)
{
    // An empty optional never equals a number, so an index without a size ends here. Past this
    // line the index is known to be an object.
    if (made_for_size(index) != size)
        return false;
    auto named = index.find(std::string(digest_member));
    return named != index.end() && named->is_string() && named->get_ref<const std::string&>() == digest_text(digest);
}

// `snapshot` must have been parsed from `bytes`: the digest of the one later vouches for the days
// of the other.
std::string index_text(std::string_view item_id, const files::Status& status, std::string_view bytes,
    const energy_snapshot::EnergySnapshot& snapshot)
{
    json::TextWriter out(json::Layout::Compact);
    out.begin_object();
    // The revision has to come first, as renamed_index_text replaces it in place only in a text
    // that opens with it.
    out.key("revision");
    out.string(fingerprint(status));
    out.key(size_member);
    out.unsigned_number(bytes.size());
    out.key(digest_member);
    out.string(digest_text(ampora::crypto::xxh64(bytes)));
    out.key("days");
    out.begin_array();
    for (const std::string& day : capture_days(snapshot))
        out.string(day);
    out.end_array();
    // The catalogue's entry too, so a first listing need not read the capture (kept_summary.h).
    out.key(kept_summary_member);
    write(out, summary(item_id, snapshot, false), json::KeyOrder::ByName);
    out.end_object();
    return out.take();
}

// `index` must be the value parsed from `stored`, because the old revision is taken from the one
// and cut out of the other.
std::string renamed_index_text(std::string_view stored, const json::Value& index, const files::Status& status)
{
    std::string revision = fingerprint(status);
    // A revision of digits, signs and colons is written without escapes: the stored text's leading
    // member is that revision exactly when its bytes are.
    constexpr std::string_view opening = "{\"revision\":\"";
    auto named = index.find("revision");
    // The minus sign is allowed for times before the epoch, whose seconds are negative.
    auto plain = [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '-'; };
    if (stored.starts_with(opening) && named != index.end() && named->is_string()
        && std::ranges::all_of(named->get_ref<const std::string&>(), plain)) {
        const auto& old = named->get_ref<const std::string&>();
        // With "1:2:5:3:4:5:6" as the old revision, what is kept starts at its closing quote, as
        // in `","size":5`. That quote must follow at once, so an old value of 1:2 does not match a
        // stored 1:23.
        std::string_view rest = stored.substr(opening.size());
        if (rest.starts_with(old) && rest.substr(old.size()).starts_with('"'))
            return std::string(opening) + revision + std::string(rest.substr(old.size()));
    }
    // Any other layout is written anew from a copy, which leaves the caller's value as it was;
    // members keep their order, but the stored spacing is lost.
    json::Value renamed = index;
    renamed["revision"] = std::move(revision);
    json::TextWriter out(json::Layout::Compact);
    out.value(renamed, json::KeyOrder::AsHeld);
    return out.take();
}

void write_index(const files::Dir& folder, std::string_view item_id, std::string_view text, files::Flush flush)
{
    // A missing index only costs the next request a read of the capture. The folder's lock is held
    // from the temporary to the rename, so that the start-up sweep of another running copy leaves it.
    if (ampora::fs::lock_exclusive(folder.fd()) != 0)
        return;
    // The result is dropped rather than returned early, so the unlock below is reached after a
    // failed write too.
    ampora::discard(folder.atomic(date_index_name(item_id), text, flush));
    ampora::fs::unlock(folder.fd());
}

void index_capture(const files::Dir& folder, std::string_view item_id, const files::Status& status,
    std::string_view bytes, const energy_snapshot::EnergySnapshot& snapshot)
{
    write_index(folder, item_id, index_text(item_id, status, bytes, snapshot));
}

}
