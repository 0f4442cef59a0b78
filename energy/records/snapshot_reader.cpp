// Reading a stored or built-in snapshot: members in any order, unknown ones skipped, the first
// fault named with its place.
#include "energy/records/snapshot_json.h"

namespace quillon_lib::energy_snapshot {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

// Arrays and objects nested this deep or deeper are refused.
constexpr size_t snapshot_depth_limit = 128;

// Returns the position of the matching name, which the caller casts to its enumeration. That is
// right only while the names stand in enumeration order: "partial" is at 1 in feed_status_names,
// and FeedStatus::Partial is 1.
template<size_t N>
record::Read<uint8_t> read_variant(const json::Value& value, const std::array<std::string_view, N>& names)
{
    auto text = TRY(record::text(value, {}));
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i])
            return static_cast<uint8_t>(i);
    }
    // Matching is exact, so "Partial" with a capital fails here and the message lists the accepted
    // names.
    return record::fail(json::unknown_variant(text, names), {});
}

record::Read<std::optional<std::string>> read_optional_text(const json::Value& value)
{
    return record::optional_text(value, {});
}

// Has the single-parameter shape that record::list calls for each element, so it serves for the
// notes as well as for single members.
record::Read<std::string> read_text(const json::Value& value) { return record::text(value, {}); }

record::Read<Metric> read_metric(const json::Value& value)
{
    Metric metric;
    // The listed names are the required ones. The callback handles one member at a time, and a TRY
    // inside it leaves only the callback; the outer TRY then passes the fault on, so a half-filled
    // metric is not returned. A key that matches no branch returns success and is thereby skipped.
    // The other readers below work in the same way.
    TRY(record::fields(value, "struct Metric", { "key", "label", "value", "unit", "source" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "key")
                metric.key = TRY(read_text(member));
            else if (key == "label")
                metric.label = TRY(read_text(member));
            else if (key == "value")
                metric.value = TRY(record::number(member, {}));
            else if (key == "unit")
                metric.unit = TRY(read_text(member));
            else if (key == "source")
                metric.source = TRY(read_text(member));
            return {};
        }));
    return metric;
}

record::Read<Country> read_country(const json::Value& value)
{
    Country country;
    // loadCoverage and generationWeek are not listed, so they may be missing and then stay empty.
    TRY(record::fields(value, "struct Country", { "code", "name", "region", "metrics", "notes" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "code") {
                country.code = TRY(read_text(member));
            } else if (key == "name") {
                country.name = TRY(read_text(member));
            } else if (key == "region") {
                country.region = TRY(read_text(member));
            } else if (key == "loadCoverage") {
                // Null is accepted here, unlike for a metric's value, so a coverage that was
                // written as null reads as absent.
                country.loadCoverage = TRY(record::optional_number(member, {}));
            } else if (key == "generationWeek") {
                // Null means the same as a missing week. An empty array is different: it gives a
                // week that is present with no days, and the writer keeps that difference.
                if (member.is_null())
                    country.generationWeek.reset();
                else
                    country.generationWeek
                        = TRY(record::list<generation::GenerationDay>(member, generation::read_generation_day));
            } else if (key == "metrics") {
                country.metrics = TRY(record::list<Metric>(member, read_metric));
            } else if (key == "notes") {
                country.notes = TRY(record::list<std::string>(member, read_text));
            }
            return {};
        }));
    return country;
}

record::Read<EnergySource> read_source(const json::Value& value)
{
    EnergySource source;
    // All six members are required, sample included, and it must be a JSON boolean: the text
    // "false" is refused.
    TRY(record::fields(value, "struct EnergySource", { "key", "name", "date", "url", "sample", "attribution" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "key")
                source.key = TRY(read_text(member));
            else if (key == "name")
                source.name = TRY(read_text(member));
            else if (key == "date")
                source.date = TRY(read_text(member));
            else if (key == "url")
                source.url = TRY(read_text(member));
            else if (key == "sample")
                source.sample = TRY(record::boolean(member, {}));
            else if (key == "attribution")
                source.attribution = TRY(read_text(member));
            return {};
        }));
    return source;
}

record::Read<FeedResult> read_feed_result(const json::Value& value)
{
    FeedResult result;
    // Only these three must be present; sourceUrl, reportedDate and outcome may be missing or
    // null.
    TRY(record::fields(value, "struct FeedResult", { "key", "status", "detail" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "sourceUrl") {
                result.sourceUrl = TRY(read_optional_text(member));
            } else if (key == "reportedDate") {
                result.reportedDate = TRY(read_optional_text(member));
            } else if (key == "outcome") {
                // Null has to be caught before read_variant, which accepts only text.
                if (member.is_null())
                    result.outcome.reset();
                else
                    result.outcome = static_cast<FeedOutcome>(TRY(read_variant(member, feed_outcome_names)));
            } else if (key == "key") {
                result.key = TRY(read_text(member));
            } else if (key == "status") {
                // Status is required and has no null branch, so a null status is a fault and not a
                // fall back to Unavailable.
                result.status = static_cast<FeedStatus>(TRY(read_variant(member, feed_status_names)));
            } else if (key == "detail") {
                result.detail = TRY(read_text(member));
            }
            return {};
        }));
    return result;
}

record::Read<EnergySnapshot> read_snapshot_value(const json::Value& value, const record::Path&)
{
    EnergySnapshot snapshot;
    // Only three members are required. The other lists stay empty when their member is missing,
    // but null in place of a list is a fault, as it is for sources.
    TRY(record::fields(value, "struct EnergySnapshot", { "capturedAt", "countries", "sources" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "capturedAt") {
                snapshot.capturedAt = TRY(read_text(member));
            } else if (key == "requestedDay") {
                snapshot.requestedDay = TRY(read_optional_text(member));
            } else if (key == "feedResults") {
                snapshot.feedResults = TRY(record::list<FeedResult>(member, read_feed_result));
            } else if (key == "marketBoard") {
                // The board is kept without looking at its contents. Turning null into an empty
                // optional keeps the rule that a held board is never null.
                if (member.is_null())
                    snapshot.marketBoard.reset();
                else
                    snapshot.marketBoard = member;
            } else if (key == "supplementalReadings") {
                // The readings, and the trades below, are read by functions from their own
                // namespaces, which fit record::list in the same way as the local readers.
                snapshot.supplementalReadings
                    = TRY(record::list<supplemental::Reading>(member, supplemental::read_reading));
            } else if (key == "eexTrades") {
                snapshot.eexTrades = TRY(record::list<eex::Trade>(member, eex::read_trade));
            } else if (key == "countries") {
                snapshot.countries = TRY(record::list<Country>(member, read_country));
            } else if (key == "sources") {
                snapshot.sources = TRY(record::list<EnergySource>(member, read_source));
            }
            return {};
        }));
    return snapshot;
}

}

ampora::Result<EnergySnapshot> read_snapshot(std::string_view text)
{
    // Parses the text and hands the root value to read_snapshot_value. The limit counts the
    // snapshot object itself, so 127 levels pass and 128 are refused. Text after the root object
    // is a fault too, and faults come back with their line and column added.
    return record::parse_document<EnergySnapshot>(text, snapshot_depth_limit, read_snapshot_value);
}

}
