// The stored, reply and value forms of a snapshot and its parts.
#include "energy/records/snapshot_json.h"

#include <array>
#include <cmath>

namespace quillon_lib::energy_snapshot {

namespace json = ampora::json;

namespace {

// The call to write is resolved by the element's type, so days, readings and trades use the
// overloads in their own namespaces. An empty vector still gives the key and an empty array;
// callers that want it left out must test for that first.
template<typename T>
void write_list(json::TextWriter& out, std::string_view key, const std::vector<T>& items)
{
    out.key(key);
    out.begin_array();
    for (const auto& item : items)
        write(out, item);
    out.end_array();
}

}

// Indexes the names without a range check, as outcome_name does, so the argument must be a real
// enumerator.
std::string_view status_name(FeedStatus status) { return feed_status_names[static_cast<size_t>(status)]; }
std::string_view outcome_name(FeedOutcome outcome) { return feed_outcome_names[static_cast<size_t>(outcome)]; }

// The order of the calls is the order in the text, here and in the overloads below, so moving a
// key changes the stored files and the golden files.
void write(json::TextWriter& out, const Metric& metric)
{
    out.begin_object();
    out.key("key");
    out.string(metric.key);
    out.key("label");
    out.string(metric.label);
    out.key("value");
    // A non-finite figure would become null here, which read_metric refuses. Country::record keeps
    // such figures out, so code that fills metrics directly must do the same.
    out.number(metric.value);
    out.key("unit");
    out.string(metric.unit);
    out.key("source");
    out.string(metric.source);
    out.end_object();
}

void write(json::TextWriter& out, const Country& country)
{
    out.begin_object();
    out.key("code");
    out.string(country.code);
    out.key("name");
    out.string(country.name);
    out.key("region");
    out.string(country.region);
    // An empty optional leaves the key out entirely. A coverage that is present but infinite is
    // written as null, which reads back as absent.
    if (country.loadCoverage) {
        out.key("loadCoverage");
        out.number(*country.loadCoverage);
    }
    // Tests for presence and not for content, so a week with no days is written as an empty array
    // and reads back as present.
    if (country.generationWeek)
        write_list(out, "generationWeek", *country.generationWeek);
    write_list(out, "metrics", country.metrics);
    // Notes are plain strings, so they go straight to the text writer and not through write_list,
    // which needs a write overload for its element type.
    out.key("notes");
    out.begin_array();
    for (const auto& note : country.notes)
        out.string(note);
    out.end_array();
    out.end_object();
}

void write(json::TextWriter& out, const EnergySource& source)
{
    out.begin_object();
    out.key("key");
    out.string(source.key);
    out.key("name");
    out.string(source.name);
    out.key("date");
    out.string(source.date);
    out.key("url");
    out.string(source.url);
    out.key("sample");
    out.boolean(source.sample);
    out.key("attribution");
    out.string(source.attribution);
    out.end_object();
}

void write(json::TextWriter& out, const FeedResult& result)
{
    out.begin_object();
    // The three optional members come first and are skipped when empty, so the smallest result
    // starts with its key.
    if (result.sourceUrl) {
        out.key("sourceUrl");
        out.string(*result.sourceUrl);
    }
    if (result.reportedDate) {
        out.key("reportedDate");
        out.string(*result.reportedDate);
    }
    if (result.outcome) {
        out.key("outcome");
        out.string(outcome_name(*result.outcome));
    }
    out.key("key");
    out.string(result.key);
    out.key("status");
    out.string(status_name(result.status));
    out.key("detail");
    out.string(result.detail);
    out.end_object();
}

void write(json::TextWriter& out, const EnergySnapshot& snapshot)
{
    out.begin_object();
    out.key("capturedAt");
    out.string(snapshot.capturedAt);
    if (snapshot.requestedDay) {
        out.key("requestedDay");
        out.string(*snapshot.requestedDay);
    }
    // An empty list is left out here and for the readings and trades below. Nothing is lost,
    // because the reader leaves a missing list empty.
    if (!snapshot.feedResults.empty())
        write_list(out, "feedResults", snapshot.feedResults);
    // A board set to a null value in memory is treated like no board, matching what the reader
    // does with null.
    if (snapshot.marketBoard && !snapshot.marketBoard->is_null()) {
        out.key("marketBoard");
        // Sorts keys inside the board at every level, so two boards that differ only in key order
        // give the same text.
        out.value(*snapshot.marketBoard, json::KeyOrder::ByName);
    }
    if (!snapshot.supplementalReadings.empty())
        write_list(out, "supplementalReadings", snapshot.supplementalReadings);
    if (!snapshot.eexTrades.empty())
        write_list(out, "eexTrades", snapshot.eexTrades);
    // These two are written even when empty, because read_snapshot reports a missing field without
    // them.
    write_list(out, "countries", snapshot.countries);
    write_list(out, "sources", snapshot.sources);
    out.end_object();
}

// The same calls produce both forms and only the layout differs. The text ends at the closing
// brace, with no newline.
std::string write_snapshot(const EnergySnapshot& snapshot, json::Layout layout)
{
    json::TextWriter out(layout);
    write(out, snapshot);
    return out.take();
}

// Values are built with their keys already in name order, so they write out sorted as they are.

json::Value to_value(FeedStatus status) { return std::string(status_name(status)); }
json::Value to_value(FeedOutcome outcome) { return std::string(outcome_name(outcome)); }

json::Value to_value(const Metric& metric)
{
    json::Value value = json::Value::object();
    value["key"] = metric.key;
    value["label"] = metric.label;
    value["source"] = metric.source;
    value["unit"] = metric.unit;
    // The value form also gives null for a non-finite figure, so it agrees with the text form.
    value["value"] = json::number_or_null(metric.value);
    return value;
}

json::Value to_value(const Country& country)
{
    json::Value value = json::Value::object();
    value["code"] = country.code;
    // Follows the same rule as the text form: an absent week is left out and an empty one becomes
    // an empty array. Its place between code and loadCoverage keeps the keys in name order.
    if (country.generationWeek) {
        json::Value week = json::Value::array();
        for (const auto& day : *country.generationWeek)
            week.push_back(generation::to_value(day));
        value["generationWeek"] = std::move(week);
    }
    if (country.loadCoverage)
        value["loadCoverage"] = json::number_or_null(*country.loadCoverage);
    // Built even when there are no metrics, so the value form has the member as an empty array,
    // just like the text.
    json::Value metrics = json::Value::array();
    for (const auto& metric : country.metrics)
        metrics.push_back(to_value(metric));
    value["metrics"] = std::move(metrics);
    value["name"] = country.name;
    value["notes"] = country.notes;
    value["region"] = country.region;
    return value;
}

// The order differs from the text form: attribution comes first here but last there. A new member
// therefore needs its place by name here and its declared place in write.
json::Value to_value(const EnergySource& source)
{
    json::Value value = json::Value::object();
    value["attribution"] = source.attribution;
    value["date"] = source.date;
    value["key"] = source.key;
    value["name"] = source.name;
    value["sample"] = source.sample;
    value["url"] = source.url;
    return value;
}

json::Value to_value(const FeedResult& result)
{
    json::Value value = json::Value::object();
    value["detail"] = result.detail;
    value["key"] = result.key;
    // The optional members are tested where their names fall between key and status, not together
    // at the front as in write, so the order holds whichever of them are present.
    if (result.outcome)
        value["outcome"] = to_value(*result.outcome);
    if (result.reportedDate)
        value["reportedDate"] = *result.reportedDate;
    if (result.sourceUrl)
        value["sourceUrl"] = *result.sourceUrl;
    value["status"] = to_value(result.status);
    return value;
}

}
